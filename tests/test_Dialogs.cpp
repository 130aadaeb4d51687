/*
 * Checks the message box functions against real Qt boxes and against the recorder that can take
 * their place. A real box blocks its caller, so PressOnRealBox starts a timer first; the box's own
 * event loop then fires it, and the callback notes what the box shows and presses a button, which
 * lets the call return. With a DialogRecorder alive, the same functions leave a record of the box
 * and return the recorder's answer without a user.
 */
#include "rtl/Exceptions.h"
#include "support/DialogRecorder.h"
#include "vcl/Application.h"
#include "vcl/Dialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QMessageBox>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <set>

namespace {

struct ShownBox {
  std::string text;
  std::set<std::string> buttons;  // their labels without accelerator marks
};

// Qt marks a shortcut letter with &, so a label may read &Yes; without the mark it can be compared
// with plain text.
std::string LabelOf(const QAbstractButton& button) { return button.text().remove('&').toStdString(); }

// Shows a real box through show and presses the button labelled press, as
// the user would, once the box is on the screen.
int PressOnRealBox(const std::function<int()>& show, const std::string& press, ShownBox& shown) {
  Application->Initialize();
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    // The timer may fire before the box is up; such a tick does nothing and the next one looks
    // again.
    if (box == nullptr || !box->isVisible()) return;
    // Stopped before the click, so that no later tick handles the box a second time.
    poll.stop();
    shown.text = box->text().toStdString();
    for (const QAbstractButton* button : box->buttons()) shown.buttons.insert(LabelOf(*button));
    for (QAbstractButton* button : box->buttons()) {
      if (LabelOf(*button) != press) continue;
      button->click();
      return;
    }
    // Without closing the box here, show would go on waiting and the test would hang instead of
    // failing.
    ADD_FAILURE() << "no button " << press;
    box->done(QMessageBox::Cancel);
  });
  poll.start(1);
  return show();
}

TEST(Dialogs, RealBoxAnswersWithTheButtonPressed) {
  const std::set<std::string> yesNoCancel = {"Yes", "No", "Cancel"};
  const auto confirm = [] { return MessageDlg("Remove the last paintjob?", mtConfirmation, mbYesNoCancel, 0); };
  const auto inform = [] { return MessageDlg("Saved.", mtInformation, mbOK, 0); };
  // ShowMessage gives no answer, so mrOk is returned for it to fit the table.
  const auto plain = [] { ShowMessage("Cannot extract geometry file."); return static_cast<int>(mrOk); };
  struct Case {
    std::function<int()> show;
    const char* press;
    int result;
    const char* text;
    std::set<std::string> buttons;
  };
  const Case cases[] = {
      {confirm, "Yes", mrYes, "Remove the last paintjob?", yesNoCancel},
      {confirm, "No", mrNo, "Remove the last paintjob?", yesNoCancel},
      {confirm, "Cancel", mrCancel, "Remove the last paintjob?", yesNoCancel},
      {inform, "OK", mrOk, "Saved.", {"OK"}},
      {plain, "OK", mrOk, "Cannot extract geometry file.", {"OK"}},
  };
  for (const Case& c : cases) {
    ShownBox shown;
    EXPECT_EQ(PressOnRealBox(c.show, c.press, shown), c.result) << c.text << ", " << c.press;
    EXPECT_EQ(shown.text, c.text) << c.press;
    EXPECT_EQ(shown.buttons, c.buttons) << c.text;
  }
}

TEST(Dialogs, RecorderSeesEveryBoxAndAnswers) {
  DialogRecorder recorder(mrYes);
  ShowMessage("Cannot extract geometry file.");
  EXPECT_EQ(MessageDlg("Remove?", mtConfirmation, mbYesNoCancel, 0), mrYes);
  ASSERT_EQ(recorder.Boxes().size(), 2u);
  EXPECT_TRUE(recorder.Boxes()[0].plain);
  EXPECT_EQ(recorder.Boxes()[0].text, "Cannot extract geometry file.");
  EXPECT_EQ(recorder.Boxes()[1].type, mtConfirmation);
  EXPECT_EQ(recorder.Boxes()[1].buttons, mbYesNoCancel);
}

TEST(Dialogs, ShowExceptionShowsAnErrorBox) {
  DialogRecorder recorder;
  Application->ShowException(EConvertError("'x' is not a valid floating point value"));
  ASSERT_EQ(recorder.Boxes().size(), 1u);
  EXPECT_EQ(recorder.Boxes()[0].type, mtError);
  // The box text ends in a full stop that the exception's message lacks.
  EXPECT_EQ(recorder.Boxes()[0].text, "'x' is not a valid floating point value.");
}

TEST(Application, TitleAndProcessMessagesRunsPendingEvents) {
  Application->Initialize();
  Application->SetTitle("Garvel");
  EXPECT_EQ(Application->Title(), "Garvel");
  bool ran = false;
  // A queued call waits in the event queue, so ran can become true only once the pending events
  // are run.
  QMetaObject::invokeMethod(QCoreApplication::instance(), [&ran] { ran = true; }, Qt::QueuedConnection);
  Application->ProcessMessages();
  EXPECT_TRUE(ran);
}

}  // namespace
