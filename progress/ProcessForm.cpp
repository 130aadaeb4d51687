/*
 * Shows a small tool window with a gauge and handles pending messages after each step, so that it
 * can repaint while a long operation runs.
 */
#include "progress/ProcessForm.h"

#include "vcl/Application.h"

TProcessFrm::TProcessFrm(QWidget* owner, const std::string& caption)
    : TForm(owner), progressGauge(new TCGauge(this)) {
  SetClientSize(447, 44);
  SetBorderStyle(bsToolWindow);
  SetBorderIcons(0);
  SetPosition(poScreenCenter);
  progressGauge->SetBounds(8, 8, 433, 25);
  SetCaption(caption);
}

void TProcessFrm::SetProgress(int step) {
  progressGauge->SetProgress(step);
  Application->ProcessMessages();
}

std::unique_ptr<TProcessFrm> ShowProgressWindow(const std::string& caption, int steps) {
  auto window = std::make_unique<TProcessFrm>(nullptr, caption);
  window->progressGauge->SetMaxValue(steps);
  window->Show();
  // Comes after Show, so that the messages handled here can paint the window.
  window->SetProgress(1);
  return window;
}
