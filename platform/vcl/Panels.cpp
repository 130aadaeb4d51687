/*
 * Paints a captioned panel and a horizontal splitter bar that resizes the control docked below it.
 * A press stores the grip point, and each move with the left button down turns the distance from
 * it into a new height.
 */
#include "vcl/ExtCtrls.h"
#include "vcl/QtText.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

TPanel::TPanel(TWinControl* parent) : TQtControl(parent) { SetBevelOuter(bvRaised); }

void TPanel::SetCaption(const std::string& caption) {
  caption_ = ToQString(caption);
  update();
}

void TPanel::SetBevelOuter(TPanelBevel bevel) {
  setFrameStyle(bevel == bvNone ? QFrame::NoFrame : (QFrame::Panel | QFrame::Raised));
}

void TPanel::paintEvent(QPaintEvent* event) {
  QFrame::paintEvent(event);
  if (caption_.isEmpty()) return;
  QPainter painter(this);
  painter.drawText(rect(), Qt::AlignCenter, caption_);
}

TSplitter::TSplitter(TWinControl* parent) : TQtControl(parent) {
  setCursor(Qt::SizeVerCursor);
  SetColor(clActiveBorder);
}

void TSplitter::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), palette().color(QPalette::Window));
  painter.setPen(palette().color(QPalette::Light));
  painter.drawLine(0, 0, width() - 1, 0);
  painter.setPen(palette().color(QPalette::Dark));
  painter.drawLine(0, height() - 1, width() - 1, height() - 1);
}

void TSplitter::mousePressEvent(QMouseEvent* event) { dragY_ = event->position().toPoint().y(); }

void TSplitter::mouseMoveEvent(QMouseEvent* event) {
  TControl* below = ControlBelow();
  if (below == nullptr || !(event->buttons() & Qt::LeftButton)) return;
  // Positions are relative to the splitter; moving up gives a negative distance and a taller
  // control.
  const int moved = event->position().toPoint().y() - dragY_;
  // With a height of 100 and 60 to spare above, the limit is 160. The max keeps the upper bound
  // from falling below MinSize, which std::clamp requires.
  const int most = std::max(MinSize, below->Height() + RoomAbove());
  const int height = std::clamp(below->Height() - moved, MinSize, most);
  below->SetHeight(height);
}

TControl* TSplitter::ControlBelow() const {
  if (Parent() == nullptr) return nullptr;
  for (int i = 0; i < Parent()->ControlCount(); ++i) {
    TControl* control = Parent()->Controls(i);
    // Several controls may be docked at the bottom; the right one starts exactly at the splitter's
    // lower edge.
    if (control != this && control->Align() == alBottom && control->Visible() &&
        control->Top() == Top() + Height())
      return control;
  }
  return nullptr;
}

// Needs a parent, which ControlBelow has already established. Without a visible alClient control
// the result is 0 and the control below cannot grow.
int TSplitter::RoomAbove() const {
  for (int i = 0; i < Parent()->ControlCount(); ++i) {
    TControl* control = Parent()->Controls(i);
    if (control->Align() == alClient && control->Visible()) return std::max(control->Height() - MinSize, 0);
  }
  return 0;
}
