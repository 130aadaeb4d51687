/*
 * Paints a progress bar with its percentage in the middle. For a given widget size the picture
 * depends on PercentDone alone, which lets SetProgress skip the repaint while the percentage stays
 * the same.
 */
#include "vcl/CGauges.h"

#include <QPainter>

TCGauge::TCGauge(QWidget* parent) : QWidget(parent) {}

void TCGauge::SetMaxValue(int value) {
  if (value == maxValue_) return;
  maxValue_ = value;
  if (progress_ > value) progress_ = value;
  update();
}

void TCGauge::SetProgress(int value) {
  // Must be taken before progress_ changes. In a range of 0 to 1000, going from 500 to 509 stays
  // at 50 and repaints nothing.
  const int percentBefore = PercentDone();
  if (value > maxValue_) value = maxValue_;
  if (value < minValue_) value = minValue_;
  if (value == progress_) return;
  progress_ = value;
  if (PercentDone() != percentBefore) update();
}

int TCGauge::PercentDone() const {
  const int64_t range = static_cast<int64_t>(maxValue_) - minValue_;
  if (range <= 0) return 0;
  // The 64-bit product cannot overflow when multiplied by 100. Division truncates, so 999 of 1000
  // shows 99.
  return static_cast<int>((static_cast<int64_t>(progress_) - minValue_) * 100 / range);
}

void TCGauge::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QRect inner = rect().adjusted(1, 1, -1, -1);
  painter.fillRect(rect(), Qt::black);
  painter.fillRect(inner, Qt::white);
  QRect bar = inner;
  bar.setWidth(inner.width() * PercentDone() / 100);
  painter.fillRect(bar, Qt::black);

  // The text is black over the white part and white over the bar.
  const QString text = QString::number(PercentDone()) + '%';
  painter.setClipRect(inner);
  painter.setPen(Qt::black);
  painter.drawText(inner, Qt::AlignCenter, text);
  // Same text at the same place, clipped to the bar, so a digit across its edge changes colour
  // there.
  painter.setClipRect(bar);
  painter.setPen(Qt::white);
  painter.drawText(inner, Qt::AlignCenter, text);
}
