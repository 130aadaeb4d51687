#include "rtl/Exceptions.h"
#include "support/DialogRecorder.h"
#include "vcl/Application.h"
#include "vcl/Dialogs.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace {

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
  EXPECT_EQ(recorder.Boxes()[0].text, "'x' is not a valid floating point value.");
}

TEST(Application, TitleAndProcessMessagesRunsPendingEvents) {
  Application->Initialize();
  Application->SetTitle("Garvel");
  EXPECT_EQ(Application->Title(), "Garvel");
  bool ran = false;
  QMetaObject::invokeMethod(QCoreApplication::instance(), [&ran] { ran = true; }, Qt::QueuedConnection);
  Application->ProcessMessages();
  EXPECT_TRUE(ran);
}

}  // namespace
