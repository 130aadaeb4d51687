#pragma once
// The application object: start-up, title, message processing and the
// default display of an exception.

#include <exception>
#include <string>

class TApplication {
public:
  // Creates the Qt application when none exists yet.
  void Initialize();
  const std::string& Title() const { return title_; }
  void SetTitle(const std::string& title) { title_ = title; }
  // Handles pending paints; user input waits until the running operation ends.
  void ProcessMessages();
  // Shows the exception's message in an error box.
  void ShowException(const std::exception& error);
  std::string ExeName() const;
  // Runs the message loop until the main window closes.
  int Run();

private:
  std::string title_;
};

extern TApplication* Application;
