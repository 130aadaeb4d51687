#pragma once
// Sets the decimal separator of number texts while it lives and restores it.

#include "rtl/Text.h"

class SeparatorScope {
public:
  explicit SeparatorScope(char separator) : saved_(DecimalSeparator) { DecimalSeparator = separator; }
  ~SeparatorScope() { DecimalSeparator = saved_; }
  SeparatorScope(const SeparatorScope&) = delete;
  SeparatorScope& operator=(const SeparatorScope&) = delete;

private:
  char saved_;
};
