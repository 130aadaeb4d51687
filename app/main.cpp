// The program entry: the application object, the main form and the progress
// form, then the message loop until the main window closes. The 3D view is an
// X window, so the entry puts Qt on its xcb platform, which aborts without an
// X server: it first makes sure that one answers.

#include "app/GVMainWindow.h"
#include "app/NoDisplayMessage.h"
#include "progress/ProcessForm.h"
#include "rtl/Text.h"
#include "vcl/Application.h"
#include "win32/XServer.h"

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// One entry of Qt's platform list: a name and the options after it.
struct Platform {
  std::string name;
  std::string options;  // from the ":" on, as written; empty for none

  std::string Entry() const { return name + options; }
};

// An entry "name:options" of the list. The name counts in lower case, as Qt
// takes it, and without the blanks around it, which Qt would keep.
Platform ReadEntry(const std::string& entry) {
  const std::size_t colon = std::min(entry.find(':'), entry.size());
  return {LowerCase(Trim(entry.substr(0, colon))), entry.substr(colon)};
}

// The platforms that QT_QPA_PLATFORM names: entries separated by ";", the
// empty ones left out.
std::vector<Platform> NamedPlatforms() {
  const char* variable = std::getenv("QT_QPA_PLATFORM");
  std::istringstream list(variable != nullptr ? variable : "");
  std::vector<Platform> platforms;
  for (std::string entry; std::getline(list, entry, ';');) {
    const Platform platform = ReadEntry(entry);
    if (!platform.name.empty()) platforms.push_back(platform);
  }
  return platforms;
}

// The platform the editor runs on: a headless one named first (a run
// without a display, as tests make) as named; any other run on xcb, with the
// options that the list gives xcb.
Platform ChosenPlatform(const std::vector<Platform>& named) {
  const auto headless = [](const Platform& p) { return p.name == "offscreen" || p.name == "minimal"; };
  if (!named.empty() && headless(named.front())) return named.front();
  const auto xcb = std::find_if(named.begin(), named.end(), [](const Platform& p) { return p.name == "xcb"; });
  return xcb != named.end() ? *xcb : Platform{"xcb", ""};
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
  const Platform platform = ChosenPlatform(NamedPlatforms());
  setenv("QT_QPA_PLATFORM", platform.Entry().c_str(), 1);
  if (platform.name == "xcb" && win32::XDisplay() == nullptr) {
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
