#pragma once
// The progress window of a long operation: a tool window in the middle of
// the screen whose caption names the operation, with one percent gauge.

#include "vcl/CGauges.h"
#include "vcl/Forms.h"

#include <memory>
#include <string>

class TProcessFrm : public TForm {
public:
  TProcessFrm(QWidget* owner, const std::string& caption);

  // Advances the gauge and lets the pending messages be handled.
  void SetProgress(int step);

  TCGauge* progressGauge;
};

// Creates, shows and starts a progress window without owner: the gauge's
// maximum set to steps and the progress at 1. The window lives as long as
// the returned pointer, whichever way the operation ends.
std::unique_ptr<TProcessFrm> ShowProgressWindow(const std::string& caption, int steps);
