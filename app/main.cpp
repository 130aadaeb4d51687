// The program entry: the application object, the main form and the progress
// form, then the message loop until the main window closes. Qt's xcb platform
// aborts without an X server, so the entry first makes sure that one answers.

#include "app/GVMainWindow.h"
#include "app/NoDisplayMessage.h"
#include "progress/ProcessForm.h"
#include "vcl/Application.h"
#include "win32/XServer.h"

#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>

namespace {

// The 3D view is an X window: Qt runs on its xcb platform unless
// QT_QPA_PLATFORM names another one (an offscreen run, for example).
void ChooseXcbUnlessNamed() {
  const char* named = std::getenv("QT_QPA_PLATFORM");
  if (named == nullptr || *named == '\0') setenv("QT_QPA_PLATFORM", "xcb", 1);
}

// Whether the first platform that QT_QPA_PLATFORM names, without its options, is xcb.
bool RunsOnX() {
  const char* named = std::getenv("QT_QPA_PLATFORM");
  const std::string platforms = named != nullptr ? named : "";
  return platforms.substr(0, platforms.find_first_of(";:")) == "xcb";
}

// What keeps the X display from being reached.
std::string DisplayProblem() {
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr) return "DISPLAY is not set";
  if (*display == '\0') return "DISPLAY is empty";
  return std::string("no X server answers at DISPLAY=") + display;
}

std::string NoDisplayLine() {
  std::string line = kNoDisplayMessage;
  return line.replace(line.find("%s"), 2, DisplayProblem());
}

}  // namespace

int main() {
  ChooseXcbUnlessNamed();
  if (RunsOnX() && win32::XDisplay() == nullptr) {
    std::cerr << NoDisplayLine() << std::endl;
    return 1;
  }
  std::unique_ptr<TFormGVMain> mainForm;
  std::unique_ptr<TProcessFrm> processForm;
  CallHandler([&] {
    Application->Initialize();
    Application->SetTitle("Garvel");
    mainForm = std::make_unique<TFormGVMain>(nullptr);
    FormGVMain = mainForm.get();
    Application->SetMainForm(FormGVMain);
    processForm = std::make_unique<TProcessFrm>(nullptr, "");
    ProcessFrm = processForm.get();
    Application->Run();
  });
  return 0;
}
