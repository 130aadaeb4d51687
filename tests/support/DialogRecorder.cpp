/*
 * Stores each message box handed to its handler and returns the current answer.
 */
#include "support/DialogRecorder.h"

DialogRecorder::DialogRecorder(int answer) : answer_(answer) {
  SetDialogHandler([this](const DialogRecord& box) {
    boxes_.push_back(box);
    return answer_;
  });
}

// The handler points at this object and must not outlive it.
DialogRecorder::~DialogRecorder() { SetDialogHandler(nullptr); }

std::vector<std::string> DialogRecorder::Texts() const {
  std::vector<std::string> texts;
  for (const DialogRecord& box : boxes_) texts.push_back(box.text);
  return texts;
}
