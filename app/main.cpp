// The program entry: the application object, the main form and the progress
// form, then the message loop until the main window closes.

#include "app/GVMainWindow.h"
#include "progress/ProcessForm.h"
#include "vcl/Application.h"

#include <memory>

int main() {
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
