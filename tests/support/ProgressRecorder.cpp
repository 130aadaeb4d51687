/*
 * Filters the events of the whole application and notes what each gauge shows when a paint event
 * is on its way to it. The filter returns false, so watching never keeps an event from its target.
 */
#include "support/ProgressRecorder.h"

#include "vcl/Application.h"
#include "vcl/CGauges.h"
#include "vcl/QtText.h"

#include <QApplication>
#include <QEvent>

ProgressRecorder::ProgressRecorder() {
  // Comes first because the filter is installed on qApp, which must exist by then.
  Application->Initialize();
  qApp->installEventFilter(this);
}

ProgressRecorder::~ProgressRecorder() { qApp->removeEventFilter(this); }

bool ProgressRecorder::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::Paint) return false;
  if (const auto* gauge = dynamic_cast<const TCGauge*>(watched)) {
    const ProgressStep step{FromQString(gauge->window()->windowTitle()), gauge->MaxValue(),
                            gauge->Progress()};
    // Only the last step is compared: progress 10, 10, 20, 10 is recorded as 10, 20, 10.
    if (steps_.empty() || !(steps_.back() == step)) steps_.push_back(step);
  }
  return false;
}

std::vector<int> ProgressRecorder::Progress() const {
  std::vector<int> values;
  for (const ProgressStep& step : steps_) values.push_back(step.progress);
  return values;
}

int GaugeWindowsLeft() {
  int count = 0;
  for (const QWidget* window : QApplication::topLevelWidgets()) {
    for (const QObject* child : window->children())
      if (dynamic_cast<const TCGauge*>(child) != nullptr) {
        ++count;
        break;
      }
  }
  return count;
}
