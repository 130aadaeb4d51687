#include "vcl/Application.h"

#include "rtl/Files.h"
#include "vcl/Dialogs.h"
#include "vcl/Forms.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QFont>
#include <QScrollBar>
#include <QTabBar>
#include <QWheelEvent>

namespace {

TApplication theApplication;

// Widgets whose own wheel handling changes a value; scroll bars only scroll.
bool WheelChangesValue(const QWidget* widget) {
  if (qobject_cast<const QScrollBar*>(widget) != nullptr) return false;
  return qobject_cast<const QAbstractSlider*>(widget) != nullptr ||
         qobject_cast<const QAbstractSpinBox*>(widget) != nullptr ||
         qobject_cast<const QComboBox*>(widget) != nullptr || qobject_cast<const QTabBar*>(widget) != nullptr;
}

// The wheel as the class library's controls take it: a control changes its
// value by the wheel only while it has the keyboard focus; otherwise the
// wheel goes on to the parents under the pointer, and the first one that
// scrolls takes it. A wheel gives no widget the focus.
class WheelRule : public QObject {
public:
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget == nullptr) return false;
    if (event->type() == QEvent::Polish && (widget->focusPolicy() & Qt::WheelFocus) == Qt::WheelFocus)
      widget->setFocusPolicy(Qt::StrongFocus);
    if (event->type() != QEvent::Wheel || !WheelChangesValue(widget) || widget->hasFocus()) return false;
    // Unused, the application passes it on to the parent.
    event->ignore();
    return true;
  }
};

}  // namespace

TApplication* Application = &theApplication;

void TApplication::Initialize() {
  if (QCoreApplication::instance() != nullptr) return;
  static int argc = 1;
  static char name[] = "garvel";
  static char* argv[] = {name, nullptr};
  new QApplication(argc, argv);
  static WheelRule wheelRule;
  QCoreApplication::instance()->installEventFilter(&wheelRule);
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
