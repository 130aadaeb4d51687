#pragma once
// The percent gauge: a horizontal black bar on white with the whole
// percentage written on it.

#include <QWidget>

class TCGauge : public QWidget {
public:
  explicit TCGauge(QWidget* parent);

  int MinValue() const { return minValue_; }
  int MaxValue() const { return maxValue_; }
  // A maximum below the progress pulls the progress down to it.
  void SetMaxValue(int value);
  int Progress() const { return progress_; }
  // Clamps into MinValue..MaxValue; repaints only when the percentage changes.
  void SetProgress(int value);
  // (Progress - MinValue) * 100 / (MaxValue - MinValue), truncated.
  int PercentDone() const;

  void SetBounds(int left, int top, int width, int height) { setGeometry(left, top, width, height); }

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  int minValue_ = 0;
  int maxValue_ = 100;
  int progress_ = 0;
};
