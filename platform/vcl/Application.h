#pragma once
// The application object: start-up, title, main form, message processing and
// the default display of an exception.

#include "rtl/Exceptions.h"

#include <exception>
#include <string>

class TForm;

class TApplication {
public:
  // Creates the Qt application when none exists yet.
  void Initialize();
  const std::string& Title() const { return title_; }
  void SetTitle(const std::string& title) { title_ = title; }
  // The form Run shows; the loop ends when it closes.
  void SetMainForm(TForm* form) { mainForm_ = form; }
  // Handles pending paints; user input waits until the running operation ends.
  void ProcessMessages();
  // Shows the exception's message in an error box.
  void ShowException(const std::exception& error);
  std::string ExeName() const;
  // Shows the main form and runs the message loop until the main window closes.
  int Run();

private:
  std::string title_;
  TForm* mainForm_ = nullptr;
};

extern TApplication* Application;

// Runs an event handler; an exception that leaves it is shown the way the
// application shows every exception, one of another type with an empty message.
template <typename Handler>
void CallHandler(Handler&& handler) {
  try {
    handler();
  } catch (const std::exception& error) {
    Application->ShowException(error);
  } catch (...) {
    Application->ShowException(Exception(""));
  }
}
