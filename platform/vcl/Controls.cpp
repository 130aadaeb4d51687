/*
 * Maps colours to the Qt palette and places controls within their parents. Setting bounds records
 * how far a control's right and bottom edges lie from the parent's. When a container changes size,
 * its Realign lays out the aligned children and moves the others by those distances. That layout
 * uses Place, which records nothing, so the distances survive any number of resizes; a child
 * container whose size changes realigns its own children in turn.
 */
#include "vcl/Controls.h"

#include <QGuiApplication>
#include <QPalette>
#include <QWidget>

#include <algorithm>

QColor ColorOf(TColor color) {
  const QPalette palette = QGuiApplication::palette();
  switch (static_cast<uint32_t>(color)) {
    case static_cast<uint32_t>(clScrollBar): return palette.color(QPalette::Midlight);
    case static_cast<uint32_t>(clWindowText): return palette.color(QPalette::WindowText);
    case static_cast<uint32_t>(clActiveBorder): return palette.color(QPalette::Mid);
    case static_cast<uint32_t>(clBtnFace): return palette.color(QPalette::Window);
    case static_cast<uint32_t>(clBtnShadow): return palette.color(QPalette::Dark);
    case static_cast<uint32_t>(clBtnHighlight): return palette.color(QPalette::Light);
    case static_cast<uint32_t>(cl3DDkShadow): return palette.color(QPalette::Shadow);
    case static_cast<uint32_t>(cl3DLight): return palette.color(QPalette::Midlight);
    // The lowest byte is red: clGreen, 0x008000, gives red 0, green 128, blue 0.
    default: return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
  }
}

void TControl::SetParent(TWinControl* parent) {
  parent_ = parent;
  widget_->setParent(parent != nullptr ? parent->ClientWidget() : nullptr);
  // Qt hides a widget when its parent changes, so the wish kept in visible_ is applied again.
  // Without a parent the widget stays hidden, or it would open as a window of its own.
  widget_->setVisible(visible_ && parent != nullptr);
  if (parent == nullptr) return;
  // This must come before Realign, which moves anchored children by these distances and would
  // otherwise use those of the former parent.
  RecordDistances();
  parent->Realign();
}

int TControl::Left() const { return widget_->x(); }
int TControl::Top() const { return widget_->y(); }
int TControl::Width() const { return widget_->width(); }
int TControl::Height() const { return widget_->height(); }

void TControl::SetBounds(int left, int top, int width, int height) {
  Place(left, top, width, height);
  // Recorded after Place, so that the distances match the size the widget really took.
  RecordDistances();
  if (parent_ != nullptr && align_ != alNone) parent_->Realign();
}

void TControl::SetAnchors(TAnchors anchors) {
  anchors_ = anchors;
  // The new anchors hold the control where it stands now, not where it was last placed by
  // SetBounds.
  RecordDistances();
}

void TControl::SetAlign(TAlign align) {
  align_ = align;
  if (parent_ != nullptr) parent_->Realign();
}

void TControl::Place(int left, int top, int width, int height) {
  const QSize before = widget_->size();
  widget_->setGeometry(left, top, std::max(width, 0), std::max(height, 0));
  // Qt holds back the resize event of a hidden widget until it is shown, so Resized is called here
  // to lay out the children at once. A mere move does not call it.
  if (widget_->size() != before) Resized();
}

void TControl::RecordDistances() {
  if (parent_ == nullptr) return;
  // In a parent 400 wide, a control at 300 with width 80 has a right distance of 20.
  rightDistance_ = parent_->ClientWidth() - (Left() + Width());
  bottomDistance_ = parent_->ClientHeight() - (Top() + Height());
}

void TControl::FollowParent(int parentWidth, int parentHeight) {
  int left = Left(), top = Top(), width = Width(), height = Height();
  // If that parent grows to 500, akRight alone moves the control to 500 - 20 - 80 = 400, while
  // akLeft with akRight keeps it at 300 and widens it to 180. Without akRight nothing changes
  // across.
  if (anchors_ & akRight) {
    if (anchors_ & akLeft)
      width = parentWidth - left - rightDistance_;
    else
      left = parentWidth - rightDistance_ - width;
  }
  if (anchors_ & akBottom) {
    if (anchors_ & akTop)
      height = parentHeight - top - bottomDistance_;
    else
      top = parentHeight - bottomDistance_ - height;
  }
  Place(left, top, width, height);
}

bool TControl::Enabled() const { return widget_->isEnabled(); }
void TControl::SetEnabled(bool enabled) { widget_->setEnabled(enabled); }

void TControl::SetVisible(bool visible) {
  visible_ = visible;
  widget_->setVisible(visible && parent_ != nullptr);
  // An aligned control that is hidden gives its room to its siblings, and takes it back when
  // shown.
  if (parent_ != nullptr && align_ != alNone) parent_->Realign();
}

void TControl::SetColor(TColor color) {
  QPalette palette = widget_->palette();
  palette.setColor(QPalette::Window, ColorOf(color));
  widget_->setPalette(palette);
  // Without this Qt does not fill a child widget with its Window colour.
  widget_->setAutoFillBackground(true);
}

void TControl::SetFontStyle(TFontStyles style) {
  QFont font = widget_->font();
  font.setBold(style & fsBold);
  font.setItalic(style & fsItalic);
  font.setUnderline(style & fsUnderline);
  font.setStrikeOut(style & fsStrikeOut);
  widget_->setFont(font);
}

void TControl::SetFontColor(TColor color) {
  QPalette palette = widget_->palette();
  const QColor shown = ColorOf(color);
  // Labels draw with WindowText, entry fields and lists with Text, so both are set.
  palette.setColor(QPalette::WindowText, shown);
  palette.setColor(QPalette::Text, shown);
  widget_->setPalette(palette);
}

int TWinControl::ControlCount() const {
  int count = 0;
  for (QObject* child : ClientWidget()->children())
    if (dynamic_cast<TControl*>(child) != nullptr) ++count;
  return count;
}

TControl* TWinControl::Controls(int index) const {
  // The index counts down at controls alone, since other children, such as a layout, fail the test
  // before it. An index out of range ends in null.
  for (QObject* child : ClientWidget()->children())
    if (auto* control = dynamic_cast<TControl*>(child); control != nullptr && index-- == 0) return control;
  return nullptr;
}

int TWinControl::ClientWidth() const { return ClientWidget()->width(); }
int TWinControl::ClientHeight() const { return ClientWidget()->height(); }

// Top, bottom, left and right controls take their edge of what is left, in
// the order they got this parent (so the first bottom control is the lowest);
// client controls fill the rest.
void TWinControl::Realign() {
  // These four hold the room still free. In 200 x 100, a top control 20 high and a bottom one 10
  // high leave 20 to 90; a left one 50 wide then gets 50 x 70, and a client control 150 x 70 at
  // (50, 20). Once the room is used up the differences turn negative, and Place makes them 0.
  int left = 0, top = 0, right = ClientWidth(), bottom = ClientHeight();
  const int count = ControlCount();
  for (const TAlign align : {alTop, alBottom, alLeft, alRight, alClient}) {
    for (int i = 0; i < count; ++i) {
      TControl* control = Controls(i);
      if (control->Align() != align || !control->Visible()) continue;
      const int width = control->Width(), height = control->Height();
      switch (align) {
        case alTop: control->Place(left, top, right - left, height); top += height; break;
        case alBottom: control->Place(left, bottom - height, right - left, height); bottom -= height; break;
        case alLeft: control->Place(left, top, width, bottom - top); left += width; break;
        case alRight: control->Place(right - width, top, width, bottom - top); right -= width; break;
        default: control->Place(left, top, right - left, bottom - top); break;
      }
    }
  }
  // Hidden controls are moved too, so they are in the right place when shown.
  for (int i = 0; i < count; ++i)
    if (Controls(i)->Align() == alNone) Controls(i)->FollowParent(ClientWidth(), ClientHeight());
}
