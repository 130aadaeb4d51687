/*
 * Checks the progress window and its gauge on real widgets: the fixed geometry and window flags,
 * the clamping and rounding of the gauge, and when it repaints. SetProgress on the window both
 * moves the gauge and handles pending events, so the tests see paints and queued calls without
 * running an event loop of their own. The last test follows a window from ShowProgressWindow to
 * the end of its scope, with a recorder noting each step.
 */
#include "progress/ProcessForm.h"
#include "support/ProgressRecorder.h"
#include "vcl/Application.h"

#include <QApplication>
#include <QEvent>
#include <QScreen>
#include <gtest/gtest.h>

namespace {

class ProcessForm : public ::testing::Test {
protected:
  void SetUp() override { Application->Initialize(); }
};

// Counts the paints of one widget.
class PaintCounter : public QObject {
public:
  // The filter sees the widget's events from here on, so paints before construction are not
  // counted.
  explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
  int count = 0;

protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++count;
    // False passes the event on, so the widget still paints as usual.
    return false;
  }
};

TEST_F(ProcessForm, WindowAsTheResourceGivesIt) {
  TProcessFrm window(nullptr, "Extracting the car...");
  window.Show();
  Application->ProcessMessages();

  EXPECT_EQ(window.Caption(), "Extracting the car...");
  EXPECT_EQ(window.size(), QSize(447, 44));
  EXPECT_EQ(window.minimumSize(), window.maximumSize());  // not resizable
  EXPECT_TRUE(window.isVisible());
  const Qt::WindowFlags flags = window.windowFlags();
  EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Tool);
  EXPECT_FALSE(flags & Qt::WindowCloseButtonHint);
  EXPECT_FALSE(flags & Qt::WindowSystemMenuHint);
  EXPECT_FALSE(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
  const QPoint centre = window.screen()->geometry().center();
  // Integer centres of odd and even sizes can differ by a pixel, hence the tolerance of 1.
  EXPECT_LE((window.frameGeometry().center() - centre).manhattanLength(), 1);

  EXPECT_EQ(window.progressGauge->geometry(), QRect(8, 8, 433, 25));
  EXPECT_EQ(window.progressGauge->MinValue(), 0);
  EXPECT_EQ(window.progressGauge->MaxValue(), 100);
  EXPECT_EQ(window.progressGauge->Progress(), 0);
}

TEST_F(ProcessForm, GaugeClampsAndShowsWholePercent) {
  struct Case {
    int maxValue;
    int step;
    int progress;
    int percent;
  };
  // Percentages round down: 6 of 7 is 85.7, shown as 85. Steps outside the range are clamped, 8 of
  // 7 to 7 and -3 to 0, and a maximum of 0 gives 0 percent.
  const Case cases[] = {
      {7, 1, 1, 14}, {7, 6, 6, 85}, {3, 2, 2, 66}, {2, 1, 1, 50},
      {7, 8, 7, 100}, {5, -3, 0, 0}, {0, 1, 0, 0},
  };
  for (const Case& c : cases) {
    TCGauge gauge(nullptr);
    gauge.SetMaxValue(c.maxValue);
    gauge.SetProgress(c.step);
    EXPECT_EQ(gauge.Progress(), c.progress) << c.maxValue << " " << c.step;
    EXPECT_EQ(gauge.PercentDone(), c.percent) << c.maxValue << " " << c.step;
  }
}

TEST_F(ProcessForm, MaximumBelowProgressPullsItDown) {
  TCGauge gauge(nullptr);
  gauge.SetProgress(60);
  gauge.SetMaxValue(10);
  EXPECT_EQ(gauge.Progress(), 10);
  EXPECT_EQ(gauge.PercentDone(), 100);
}

TEST_F(ProcessForm, GaugeRepaintsOnlyWhenThePercentChanges) {
  TProcessFrm window(nullptr, "Analyzing the AR file...");
  window.progressGauge->SetMaxValue(1000);
  window.Show();
  // Gets the window's first paint done before the counter is installed; otherwise it would be
  // added to the counts below.
  window.SetProgress(1);
  PaintCounter paints(window.progressGauge);

  window.SetProgress(5);  // still 0%
  window.SetProgress(5);
  EXPECT_EQ(paints.count, 0);
  window.SetProgress(10);  // 1%
  EXPECT_EQ(paints.count, 1);
  // 2000 is clamped to 1000, which is 100%, and repaints once; 3000 leaves the percentage there,
  // so the total stays at 2.
  window.SetProgress(2000);  // 100%
  window.SetProgress(3000);
  EXPECT_EQ(paints.count, 2);
  EXPECT_EQ(window.progressGauge->PercentDone(), 100);
}

TEST_F(ProcessForm, SetProgressHandlesPendingMessages) {
  TProcessFrm window(nullptr, "Saving camera settings...");
  bool handled = false;
  // A queued call waits for event processing, so the flag can turn true only if SetProgress
  // handles events before it returns.
  QMetaObject::invokeMethod(qApp, [&handled] { handled = true; }, Qt::QueuedConnection);
  window.SetProgress(1);
  EXPECT_TRUE(handled);
}

TEST_F(ProcessForm, ShownWindowLivesAsLongAsItsPointer) {
  ProgressRecorder recorder;
  {
    const auto window = ShowProgressWindow("Saving optical tuning settings...", 3);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(GaugeWindowsLeft(), 1);
    window->SetProgress(2);
  }
  EXPECT_EQ(GaugeWindowsLeft(), 0);
  // Step 1 is recorded although the test only sets 2: ShowProgressWindow reports the first step
  // itself.
  const std::vector<ProgressStep> expected = {{"Saving optical tuning settings...", 3, 1},
                                              {"Saving optical tuning settings...", 3, 2}};
  EXPECT_EQ(recorder.Steps(), expected);
}

}  // namespace
