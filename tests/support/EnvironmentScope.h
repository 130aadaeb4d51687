#pragma once
// Sets an environment variable, or unsets it, while it lives and restores it.

#include <cstdlib>
#include <optional>
#include <string>

class EnvironmentScope {
public:
  // No value unsets the variable.
  EnvironmentScope(const std::string& name, const std::optional<std::string>& value) : name_(name) {
    if (const char* saved = std::getenv(name.c_str())) saved_ = saved;
    Set(value);
  }
  ~EnvironmentScope() { Set(saved_); }
  EnvironmentScope(const EnvironmentScope&) = delete;
  EnvironmentScope& operator=(const EnvironmentScope&) = delete;

private:
  void Set(const std::optional<std::string>& value) {
    if (value)
      ::setenv(name_.c_str(), value->c_str(), 1);
    else
      ::unsetenv(name_.c_str());
  }

  std::string name_;
  std::optional<std::string> saved_;
};
