#pragma once
// Watches the percent gauges while it lives: every time a gauge paints, the
// caption of its window, its maximum and its progress are recorded (a paint
// that shows what the last one showed is recorded once).

#include <QObject>
#include <string>
#include <vector>

struct ProgressStep {
  std::string caption;
  int maxValue = 0;
  int progress = 0;
  bool operator==(const ProgressStep&) const = default;
};

class ProgressRecorder : public QObject {
public:
  ProgressRecorder();
  ~ProgressRecorder() override;

  const std::vector<ProgressStep>& Steps() const { return steps_; }
  // The progress values recorded, in order.
  std::vector<int> Progress() const;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  std::vector<ProgressStep> steps_;
};

// The number of windows on the screen that hold a percent gauge.
int GaugeWindowsLeft();
