#pragma once
// Base object, events and window-creation records of the class library's controls.

#include "win32/Windows.h"

#include <cstdint>
#include <functional>

class TObject {
public:
  virtual ~TObject() = default;
};

using TNotifyEvent = std::function<void(TObject* Sender)>;

enum TMouseButton { mbLeft, mbRight, mbMiddle };

// A set of keys and buttons, as bits.
enum TShiftStateElement : unsigned {
  ssShift = 1,
  ssAlt = 2,
  ssCtrl = 4,
  ssLeft = 8,
  ssRight = 16,
  ssMiddle = 32,
  ssDouble = 64,
};
using TShiftState = unsigned;

using TMouseEvent =
    std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
using TMouseMoveEvent = std::function<void(TObject* Sender, TShiftState Shift, int X, int Y)>;

enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };

// The styles a control's window is created with.
struct TCreateParams {
  LONG Style = 0;
  LONG ExStyle = 0;
  struct {
    UINT style = 0;
  } WindowClass;
};

// A window message as the control's dispatch sees it.
struct TMessage {
  UINT Msg = 0;
  uintptr_t WParam = 0;
  intptr_t LParam = 0;
  intptr_t Result = 0;
};

// Colours: RGB as 0x00BBGGRR, or a system colour with the high byte set.
using TColor = int32_t;
constexpr TColor clScrollBar = static_cast<TColor>(0xFF000000);
constexpr TColor clWindowText = static_cast<TColor>(0xFF000008);
constexpr TColor clActiveBorder = static_cast<TColor>(0xFF00000A);
constexpr TColor clBtnFace = static_cast<TColor>(0xFF00000F);
constexpr TColor clBtnShadow = static_cast<TColor>(0xFF000010);
constexpr TColor clBtnHighlight = static_cast<TColor>(0xFF000014);
constexpr TColor cl3DDkShadow = static_cast<TColor>(0xFF000015);
constexpr TColor cl3DLight = static_cast<TColor>(0xFF000016);
constexpr TColor clGreen = 0x008000;
constexpr TColor clGray = 0x808080;

class QColor;
// The colour on the screen: a system colour is a role of the application's
// palette, whatever colours a widget holds now.
QColor ColorOf(TColor color);

enum TFontStyle : unsigned { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
using TFontStyles = unsigned;

// A set of the parent's edges a control keeps its distance to, as bits.
enum TAnchorKind : unsigned { akLeft = 1, akTop = 2, akRight = 4, akBottom = 8 };
using TAnchors = unsigned;

class QResizeEvent;
class QWidget;
class TWinControl;

// A control over a Qt widget. Its parent is also its owner: deleting the
// parent deletes it, and deleting it takes it out of the parent's controls.
class TControl : public TObject {
public:
  TControl(const TControl&) = delete;
  TControl& operator=(const TControl&) = delete;

  QWidget* Widget() const { return widget_; }
  TWinControl* Parent() const { return parent_; }
  void SetParent(TWinControl* parent);

  int Left() const;
  int Top() const;
  int Width() const;
  int Height() const;
  void SetLeft(int left) { SetBounds(left, Top(), Width(), Height()); }
  void SetTop(int top) { SetBounds(Left(), top, Width(), Height()); }
  void SetWidth(int width) { SetBounds(Left(), Top(), width, Height()); }
  void SetHeight(int height) { SetBounds(Left(), Top(), Width(), height); }
  // Also records the distances to the parent's anchored edges.
  void SetBounds(int left, int top, int width, int height);
  void SetAnchors(TAnchors anchors);
  TAlign Align() const { return align_; }
  void SetAlign(TAlign align);

  bool Enabled() const;
  void SetEnabled(bool enabled);
  bool Visible() const { return visible_; }
  void SetVisible(bool visible);

  void SetColor(TColor color);
  void SetFontStyle(TFontStyles style);
  void SetFontColor(TColor color);

  int Tag = 0;

protected:
  explicit TControl(QWidget* widget) : widget_(widget) {}
  // The widget's size changed.
  virtual void Resized() {}

private:
  friend class TWinControl;
  // Placement by the parent's alignment or anchors; the distances stay.
  void Place(int left, int top, int width, int height);
  void RecordDistances();
  void FollowParent(int parentWidth, int parentHeight);

  QWidget* widget_;
  TWinControl* parent_ = nullptr;
  TAnchors anchors_ = akLeft | akTop;
  TAlign align_ = alNone;
  bool visible_ = true;
  int rightDistance_ = 0;
  int bottomDistance_ = 0;
};

// A control that holds controls.
class TWinControl : public TControl {
public:
  // The child controls, in the order they got this parent.
  int ControlCount() const;
  TControl* Controls(int index) const;
  int ClientWidth() const;
  int ClientHeight() const;
  // The widget the child controls are placed in.
  virtual QWidget* ClientWidget() const { return Widget(); }
  // Gives the aligned children their places and moves the anchored ones.
  virtual void Realign();

protected:
  using TControl::TControl;
  void Resized() override { Realign(); }
};

// A control of the class library built on the Qt widget class QtWidget.
template <class QtWidget, class Base = TControl>
class TQtControl : public QtWidget, public Base {
public:
  explicit TQtControl(TWinControl* parent) : QtWidget(nullptr), Base(static_cast<QWidget*>(this)) {
    Base::SetParent(parent);
  }

protected:
  void resizeEvent(QResizeEvent* event) override {
    QtWidget::resizeEvent(event);
    Base::Resized();
  }
};
