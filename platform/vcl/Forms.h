#pragma once
// The class library's form: a top-level window over a Qt widget. A form with
// an owner widget is deleted with it; one without is deleted by its creator.
// Also the scroll box, a control whose children scroll.

#include "vcl/Controls.h"

#include <QScrollArea>
#include <QWidget>
#include <functional>
#include <string>

enum TFormBorderStyle { bsSizeable, bsToolWindow };

enum TBorderIcon : unsigned { biSystemMenu = 1, biMinimize = 2, biMaximize = 4 };
using TBorderIcons = unsigned;

enum TPosition { poDesigned, poScreenCenter };

enum TCloseAction { caNone, caHide, caFree, caMinimize };
using TCloseEvent = std::function<void(TObject* Sender, TCloseAction& Action)>;

class TForm : public QWidget, public TWinControl {
public:
  explicit TForm(QWidget* owner);

  std::string Caption() const;
  void SetCaption(const std::string& caption);
  void SetBorderStyle(TFormBorderStyle style) { borderStyle_ = style; }
  void SetBorderIcons(TBorderIcons icons) { borderIcons_ = icons; }
  void SetPosition(TPosition position) { position_ = position; }
  void SetClientSize(int width, int height) { resize(width, height); }

  // Shows the window, not modal, with its border and position applied.
  void Show();

  // Runs when the window is asked to close; caNone keeps it open.
  TCloseEvent OnClose;

protected:
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

private:
  void ApplyBorder();

  TFormBorderStyle borderStyle_ = bsSizeable;
  TBorderIcons borderIcons_ = biSystemMenu | biMinimize | biMaximize;
  TPosition position_ = poDesigned;
};

// The children stand on an area as wide as the visible part and as high as
// the lowest child reaches; the area scrolls up and down.
class TScrollBox : public TQtControl<QScrollArea, TWinControl> {
public:
  explicit TScrollBox(TWinControl* parent);

  QWidget* ClientWidget() const override { return area_; }
  void Realign() override;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  QWidget* area_;
};
