#pragma once
// Records every message box shown while it lives and answers each one.

#include "vcl/Dialogs.h"

#include <vector>

class DialogRecorder {
public:
  explicit DialogRecorder(int answer = mrOk);
  ~DialogRecorder();
  DialogRecorder(const DialogRecorder&) = delete;
  DialogRecorder& operator=(const DialogRecorder&) = delete;

  void SetAnswer(int answer) { answer_ = answer; }
  const std::vector<DialogRecord>& Boxes() const { return boxes_; }
  // The texts of the boxes shown, in order.
  std::vector<std::string> Texts() const;
  void Clear() { boxes_.clear(); }

private:
  int answer_;
  std::vector<DialogRecord> boxes_;
};
