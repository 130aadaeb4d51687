/*
 * Turns both kinds of message box into one record and answers it either through the installed
 * handler or with a modal Qt box. The handler starts out empty and is looked up for each box, so a
 * change counts from the next box on.
 */
#include "vcl/Dialogs.h"

#include "vcl/Application.h"
#include "vcl/QtText.h"

#include <QApplication>
#include <QMessageBox>

namespace {

DialogHandler& InstalledHandler() {
  static DialogHandler handler;
  return handler;
}

QString CaptionOf(TMsgDlgType type) {
  switch (type) {
    case mtWarning: return "Warning";
    case mtError: return "Error";
    case mtInformation: return "Information";
    case mtConfirmation: return "Confirm";
    case mtCustom: break;
  }
  return ToQString(Application->Title());
}

QMessageBox::Icon IconOf(TMsgDlgType type) {
  switch (type) {
    case mtWarning: return QMessageBox::Warning;
    case mtError: return QMessageBox::Critical;
    case mtInformation: return QMessageBox::Information;
    case mtConfirmation: return QMessageBox::Question;
    case mtCustom: break;
  }
  return QMessageBox::NoIcon;
}

int ShowQtBox(const DialogRecord& box) {
  // Qt widgets need the application object, so this comes before the box is built; a box answered
  // by a handler skips it.
  Application->Initialize();
  // The plain box is of type mtCustom: no icon, the application's title.
  QMessageBox dialog(IconOf(box.type), CaptionOf(box.type), ToQString(box.text));
  const struct {
    TMsgDlgBtn bit;
    QMessageBox::StandardButton button;
    int result;
  } buttons[] = {{mbYes, QMessageBox::Yes, mrYes},
                 {mbNo, QMessageBox::No, mrNo},
                 {mbOK, QMessageBox::Ok, mrOk},
                 {mbCancel, QMessageBox::Cancel, mrCancel}};
  for (const auto& b : buttons)
    if (box.buttons & b.bit) dialog.addButton(b.button);
  const int pressed = dialog.exec();
  // exec returns Qt's button value, which the table turns back into a modal result.
  for (const auto& b : buttons)
    if (pressed == b.button) return b.result;
  // Reached when exec returns none of the table's buttons: a box that offers Cancel then counts as
  // cancelled.
  return (box.buttons & mbCancel) ? mrCancel : mrOk;
}

int Show(const DialogRecord& box) {
  const DialogHandler& handler = InstalledHandler();
  return handler ? handler(box) : ShowQtBox(box);
}

}  // namespace

void ShowMessage(const std::string& text) { Show({true, mtCustom, text, mbOK}); }

int MessageDlg(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons, int) {
  // An empty set becomes OK before the handler is chosen, so an installed handler sees mbOK too.
  return Show({false, type, text, buttons == 0 ? static_cast<TMsgDlgButtons>(mbOK) : buttons});
}

void SetDialogHandler(DialogHandler handler) { InstalledHandler() = std::move(handler); }
