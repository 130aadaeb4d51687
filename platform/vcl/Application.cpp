#include "vcl/Application.h"

#include "rtl/Files.h"
#include "vcl/Dialogs.h"
#include "vcl/Forms.h"

#include <QApplication>
#include <QFont>

namespace {

TApplication theApplication;

}  // namespace

TApplication* Application = &theApplication;

void TApplication::Initialize() {
  if (QCoreApplication::instance() != nullptr) return;
  static int argc = 1;
  static char name[] = "garvel";
  static char* argv[] = {name, nullptr};
  new QApplication(argc, argv);
  // The class library's standard font does not exist here; this one has
  // nearly its widths, so captions and notes fit where they were placed.
  QFont::insertSubstitution("MS Sans Serif", "Liberation Sans");
}

void TApplication::ProcessMessages() {
  if (QCoreApplication::instance() != nullptr)
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TApplication::ShowException(const std::exception& error) {
  std::string text = error.what();
  if (!text.empty() && text.back() != '.') text += '.';
  MessageDlg(text, mtError, mbOK, 0);
}

std::string TApplication::ExeName() const { return ExecutablePath(); }

int TApplication::Run() {
  Initialize();
  if (mainForm_ != nullptr) mainForm_->Show();
  return QApplication::exec();
}
