/*
 * Applies a form's stored border, icons and position when it is shown, and lays children out again
 * when a form or a scroll box's visible part changes size. The border and position setters only
 * store values, so a change takes effect at the next Show.
 */
#include "vcl/Forms.h"

#include "vcl/Application.h"
#include "vcl/QtText.h"

#include <QCloseEvent>
#include <QScreen>

#include <algorithm>

TForm::TForm(QWidget* owner) : QWidget(owner, Qt::Window), TWinControl(this) {}

std::string TForm::Caption() const { return FromQString(windowTitle()); }

void TForm::SetCaption(const std::string& caption) { setWindowTitle(ToQString(caption)); }

void TForm::ApplyBorder() {
  Qt::WindowFlags flags = borderStyle_ == bsToolWindow ? Qt::Tool : Qt::Window;
  flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
  if (borderIcons_ & biSystemMenu) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  if (borderIcons_ & biMinimize) flags |= Qt::WindowMinimizeButtonHint;
  if (borderIcons_ & biMaximize) flags |= Qt::WindowMaximizeButtonHint;
  // Changing the flags hides the window, so this has to come before show().
  setWindowFlags(flags);
  // A tool window is fixed at its present size, so set the size before Show.
  if (borderStyle_ == bsToolWindow)
    setFixedSize(size());
}

void TForm::Show() {
  ApplyBorder();
  if (position_ == poScreenCenter && screen() != nullptr) {
    winId();  // the native window knows its frame
    const QRect frame = frameGeometry();
    // Shifts the frame's top left by the distance between the centres: screen centre (960, 540)
    // and frame centre (200, 150) move (0, 0) to (760, 390).
    move(screen()->geometry().center() - frame.center() + frame.topLeft());
  }
  show();
}

void TForm::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  Realign();
}

void TForm::closeEvent(QCloseEvent* event) {
  // Without a handler the form closes, as only caNone refuses.
  TCloseAction action = caHide;
  if (OnClose) CallHandler([&] { OnClose(this, action); });
  if (action == caNone)
    event->ignore();
  else
    event->accept();
}

TScrollBox::TScrollBox(TWinControl* parent) : TQtControl(parent), area_(new QWidget) {
  setWidget(area_);
  setWidgetResizable(false);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  viewport()->installEventFilter(this);
}

void TScrollBox::Realign() {
  int bottom = 0;
  for (int i = 0; i < ControlCount(); ++i) bottom = std::max(bottom, Controls(i)->Top() + Controls(i)->Height());
  // Until the box is shown the viewport has no laid-out size, so the box's own size less both
  // frame edges stands in.
  const bool laidOut = isVisible();
  const int width = laidOut ? viewport()->width() : Width() - 2 * frameWidth();
  const int height = laidOut ? viewport()->height() : Height() - 2 * frameWidth();
  area_->resize(std::max(width, 0), std::max(bottom, height));
  TWinControl::Realign();
}

bool TScrollBox::eventFilter(QObject* watched, QEvent* event) {
  if (watched == viewport() && event->type() == QEvent::Resize) Realign();
  return QScrollArea::eventFilter(watched, event);
}
