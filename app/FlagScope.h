#pragma once
// Sets a flag while it lives and gives it back its value afterwards, also
// when an exception passes.

class FlagScope {
public:
  explicit FlagScope(bool& flag) : flag_(flag), before_(flag) { flag_ = true; }
  ~FlagScope() { flag_ = before_; }
  FlagScope(const FlagScope&) = delete;
  FlagScope& operator=(const FlagScope&) = delete;

private:
  bool& flag_;
  bool before_;
};
