/*
 * Wraps Qt's basic controls, converting captions and items between the program's text and Qt's
 * strings. Clicks and picks reach the handlers through CallHandler, and only when one is set.
 */
#include "vcl/StdCtrls.h"

#include "vcl/Application.h"
#include "vcl/QtText.h"

#include <QEvent>

TLabel::TLabel(TWinControl* parent) : TQtControl(parent) { FitCaption(); }

std::string TLabel::Caption() const { return FromQString(text()); }

void TLabel::SetCaption(const std::string& caption) {
  setText(ToQString(caption));
  if (autoSize_) FitCaption();
}

void TLabel::SetAlignment(TAlignment alignment) {
  const Qt::Alignment horizontal = alignment == taCenter        ? Qt::AlignHCenter
                                   : alignment == taRightJustify ? Qt::AlignRight
                                                                 : Qt::AlignLeft;
  // Qt replaces both directions at once, so the top alignment is given again each time.
  setAlignment(horizontal | Qt::AlignTop);
}

void TLabel::SetAutoSize(bool autoSize) {
  // Switching it off leaves the label at its present size.
  autoSize_ = autoSize;
  if (autoSize_) FitCaption();
}

void TLabel::changeEvent(QEvent* event) {
  // The base class handles the new font first, so that FitCaption measures with it.
  QLabel::changeEvent(event);
  if (event->type() == QEvent::FontChange && autoSize_) FitCaption();
}

void TLabel::FitCaption() {
  // An empty caption gets no width but keeps the height of one text line.
  const QSize size = text().isEmpty() ? QSize(0, fontMetrics().height()) : sizeHint();
  SetBounds(Left(), Top(), size.width(), size.height());
}

TButton::TButton(TWinControl* parent) : TQtControl(parent) {
  connect(this, &QPushButton::clicked, [this] {
    if (OnClick) CallHandler([this] { OnClick(this); });
  });
}

std::string TButton::Caption() const { return FromQString(text()); }
void TButton::SetCaption(const std::string& caption) { setText(ToQString(caption)); }

TComboBox::TComboBox(TWinControl* parent) : TQtControl(parent) {
  // The signal also comes when the user picks the current item again, so OnChange can run without
  // a new index.
  connect(this, &QComboBox::activated, [this] {
    if (OnChange) CallHandler([this] { OnChange(this); });
  });
}

void TComboBox::AddItem(const std::string& text) { addItem(ToQString(text)); }
std::string TComboBox::Item(int index) const { return FromQString(itemText(index)); }

TGroupBox::TGroupBox(TWinControl* parent) : TQtControl(parent) {}

void TGroupBox::SetCaption(const std::string& caption) { setTitle(ToQString(caption)); }
