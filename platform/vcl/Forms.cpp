#include "vcl/Forms.h"

#include "vcl/QtText.h"

#include <QScreen>

TForm::TForm(QWidget* owner) : QWidget(owner, Qt::Window) {}

std::string TForm::Caption() const { return FromQString(windowTitle()); }

void TForm::SetCaption(const std::string& caption) { setWindowTitle(ToQString(caption)); }

void TForm::ApplyBorder() {
  Qt::WindowFlags flags = borderStyle_ == bsToolWindow ? Qt::Tool : Qt::Window;
  flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
  if (borderIcons_ & biSystemMenu) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  if (borderIcons_ & biMinimize) flags |= Qt::WindowMinimizeButtonHint;
  if (borderIcons_ & biMaximize) flags |= Qt::WindowMaximizeButtonHint;
  setWindowFlags(flags);
  if (borderStyle_ == bsToolWindow)
    setFixedSize(size());
}

void TForm::Show() {
  ApplyBorder();
  if (position_ == poScreenCenter && screen() != nullptr) {
    winId();  // the native window knows its frame
    const QRect frame = frameGeometry();
    move(screen()->geometry().center() - frame.center() + frame.topLeft());
  }
  show();
}
