#pragma once
// Modal message boxes. A test installs a dialog handler that records every
// box and answers it, so that no test waits on a dialog.

#include <functional>
#include <string>

enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

// A set of buttons, as bits.
enum TMsgDlgBtn : unsigned { mbYes = 1, mbNo = 2, mbOK = 4, mbCancel = 8 };
using TMsgDlgButtons = unsigned;
constexpr TMsgDlgButtons mbYesNoCancel = mbYes | mbNo | mbCancel;

enum TModalResult : int { mrNone = 0, mrOk = 1, mrCancel = 2, mrYes = 6, mrNo = 7 };

// The plain message box: the text and an OK button.
void ShowMessage(const std::string& text);
// Returns the modal result of the button pressed.
int MessageDlg(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons, int helpContext);

struct DialogRecord {
  bool plain = false;  // ShowMessage rather than MessageDlg
  TMsgDlgType type = mtCustom;
  std::string text;
  TMsgDlgButtons buttons = mbOK;
};
using DialogHandler = std::function<int(const DialogRecord&)>;

// Replaces the real boxes by the handler; an empty handler restores them.
void SetDialogHandler(DialogHandler handler);
