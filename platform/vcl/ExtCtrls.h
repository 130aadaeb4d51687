#pragma once
// The custom panel: a control with a native window of its own, a child of its
// Qt parent, that draws itself (Qt paints nothing on it). When the window's
// extended style holds WS_EX_CLIENTEDGE, the panel shows the sunken client
// edge around it; the edge follows the style at the panel's next resize.

#include "vcl/Controls.h"

#include <QPointer>

class QWidget;
class PanelFrame;
class PanelWindow;

class TCustomPanel : public TObject {
public:
  explicit TCustomPanel(QWidget* Owner);
  ~TCustomPanel() override;
  TCustomPanel(const TCustomPanel&) = delete;
  TCustomPanel& operator=(const TCustomPanel&) = delete;

  // The window; created on first use (or when the panel is first shown).
  HWND Handle();
  bool HandleAllocated() const { return handle_ != 0; }
  // Sends WM_DESTROY, then the window goes.
  void DestroyHandle();

  // The outer size, the edge included.
  int Width() const;
  int Height() const;
  // The size of the window inside the edge.
  int ClientWidth() const;
  int ClientHeight() const;
  // The sizes above are in logical pixels, which Qt's scale factors may give
  // more pixels of the screen each; GL draws in the screen's pixels. A logical
  // length in those, rounded as Qt rounds the size of the window.
  int DevicePixels(int logical) const;
  void SetWidth(int width);
  void SetHeight(int height);
  void SetBounds(int left, int top, int width, int height);
  TAlign Align() const { return align_; }
  void SetAlign(TAlign align);
  bool Visible() const;
  void SetVisible(bool visible);
  // Asks for a paint; Repaint paints at once.
  void Invalidate();
  void Repaint();
  // The Qt widget, for placing the panel among other widgets.
  QWidget* Widget() const;

  // The normal dispatch of the messages a subclass does not handle.
  virtual void Dispatch(TMessage& Message);

  TMouseEvent OnMouseDown;
  TMouseMoveEvent OnMouseMove;
  TMouseEvent OnMouseUp;

protected:
  virtual void CreateParams(TCreateParams& Params);
  virtual void Paint() {}
  virtual void Resize() {}

private:
  friend class PanelFrame;
  friend class PanelWindow;
  void CreateHandle();
  void WindowGone();
  void FollowParent();
  // Places the window inside the edge that its style asks for.
  void PlaceWindow();

  QPointer<PanelFrame> frame_;
  QPointer<PanelWindow> window_;
  HWND handle_ = 0;
  TAlign align_ = alNone;
  int edge_ = 0;  // the client edge's width in pixels
};

#include <QFrame>
#include <QWidget>
#include <string>

enum TPanelBevel { bvNone, bvRaised };

// A control that holds controls, with a bevel and a caption in its middle.
class TPanel : public TQtControl<QFrame, TWinControl> {
public:
  explicit TPanel(TWinControl* parent);

  void SetCaption(const std::string& caption);
  void SetBevelOuter(TPanelBevel bevel);

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  QString caption_;
};

// A bar between a bottom-aligned control and the control above it; dragging
// it gives the control under it more or less height.
class TSplitter : public TQtControl<QWidget> {
public:
  explicit TSplitter(TWinControl* parent);

  int MinSize = 30;

protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

private:
  // The control the bar resizes: the bottom-aligned one right under it.
  TControl* ControlBelow() const;
  // The room the client-aligned control above can give.
  int RoomAbove() const;

  int dragY_ = 0;
};
