#include "ui/schedule/snooze_form.h"

#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>

#include "ui/schedule/new_task_form.h"
#include "ui/schedule/schedule_texts.h"
#include "ui_test.h"

namespace zorvat {
namespace {

// A shutdown every day at 22:00, warned 30 seconds ahead; today is 1403/05/10.
class SnoozeFormTest : public test::UiTest {
 protected:
  SnoozeFormTest() {
    Dataset& config = module->tblConfig();
    config.Edit();
    config.SetFieldValue("Snooze", 30);
    config.Post();
    scheduler.SetWarning(&warning);
    AddTask("1403/05/10", "22:00", ttShutdown, stDaily);
    task = Runner();
  }
  ~SnoozeFormTest() override { scheduler.SetWarning(nullptr); }

  std::shared_ptr<TTask> Runner() const {
    auto* runner = dynamic_cast<ScheduledTaskRunner*>(module->FindTask(1));
    return runner == nullptr ? nullptr : runner->Task();
  }

  void At(int hour, int minute, int second) { clock.Set(test::LocalTime(2024, 7, 31, hour, minute, second)); }

  // The warning as the runner gives it: 30 seconds before 22:00.
  void Warn() {
    At(21, 59, 30);
    Pass();
    ASSERT_TRUE(warning.isVisible());
    Focus(warning, warning.btnContinue);
  }

  QString Countdown(int seconds) const {
    return QString::fromUtf8(texts::kSnoozeMessage)
        .replace("%d", QString::number(seconds))
        .replace("%s", QString::fromStdString(task->GetDescription()));
  }

  int ShutdownsAt(int hour, int minute) {
    int count = 0;
    for (const test::Performed& p : PerformedActions()) {
      count += p.taskType == ttShutdown && p.at == test::LocalTime(2024, 7, 31, hour, minute);
    }
    return count;
  }

  Value Stored(const std::string& sql) { return module->ExecuteStatement(sql).First(); }

  // Cancel while the task row cannot be written. The write fails after the data module's rules
  // have paused the runner, and their undo of the failed write makes it active again.
  void CancelUnsaved() {
    Warn();
    QTest::mouseClick(warning.btnCancel, Qt::LeftButton);
    EXPECT_FALSE(warning.isVisible());
    ASSERT_EQ(dialogs.shown.size(), 1u);  // the user is told the change was not saved
    EXPECT_EQ(dialogs.shown[0].type, DialogType::Error);
    EXPECT_EQ(module->tblTasks().State(), DatasetState::Browse);
    EXPECT_EQ(module->tblTasks().FieldByName("Active"), Value(1));
    EXPECT_TRUE(task->Paused());
    At(22, 0, 0);
    Pass();
    EXPECT_EQ(ShutdownsAt(22, 0), 0);
  }

  TfrmNewTask editor{*module, services};
  TfrmSnooze warning{*module, editor, services};
  std::shared_ptr<TTask> task;
};

TEST_F(SnoozeFormTest, CountsDownAndClosesWhenTheMomentComes) {
  Warn();
  EXPECT_TRUE(warning.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_EQ(warning.windowTitle(), QString::fromUtf8(texts::kSnoozeCaption));
  EXPECT_TRUE(warning.lblMessage->text().isEmpty());  // the first text comes a second later
  for (const int second : {31, 32, 45}) {
    At(21, 59, second);
    warning.timTimer();
    EXPECT_EQ(warning.lblMessage->text(), Countdown(60 - second));
  }
  At(22, 0, 0);
  warning.timTimer();
  EXPECT_FALSE(warning.isVisible());
  Pass();
  EXPECT_EQ(ShutdownsAt(22, 0), 1);
}

// The countdown redraws every second; asking the system whether shutdown is permitted each time
// would hold the UI thread on D-Bus. The window shows the description it was given.
TEST_F(SnoozeFormTest, TheCountdownNeverAsksTheSystem) {
  Warn();
  const int before = permissionQueriesOnUiThread;
  for (int second = 31; second < 36; ++second) {
    At(21, 59, second);
    warning.timTimer();
  }
  EXPECT_EQ(permissionQueriesOnUiThread, before);
  EXPECT_EQ(warning.lblMessage->text(), Countdown(25));
}

TEST_F(SnoozeFormTest, ContinueLetsTheActionHappenWithoutASecondWarning) {
  Warn();
  QTest::mouseClick(warning.btnContinue, Qt::LeftButton);
  EXPECT_FALSE(warning.isVisible());
  EXPECT_EQ(warning.result(), mrIgnore);
  At(21, 59, 45);
  Pass();
  EXPECT_FALSE(warning.isVisible());
  At(22, 0, 0);
  Pass();
  EXPECT_EQ(ShutdownsAt(22, 0), 1);
}

TEST_F(SnoozeFormTest, CancelMakesTheTaskInactiveAndNothingHappens) {
  Warn();
  QTest::mouseClick(warning.btnCancel, Qt::LeftButton);
  EXPECT_FALSE(warning.isVisible());
  EXPECT_EQ(warning.result(), mrCancel);
  EXPECT_EQ(Stored("SELECT Active FROM Tasks WHERE TaskID = 1"), Value(0));
  EXPECT_TRUE(task->Paused());
  At(22, 0, 0);
  Pass();
  EXPECT_EQ(ShutdownsAt(22, 0), 0);
}

TEST_F(SnoozeFormTest, CancelStopsTheActionWhenTheFileRefusesTheChange) {
  module->ExecuteStatement(
      "CREATE TRIGGER refuse BEFORE UPDATE ON Tasks BEGIN SELECT RAISE(ABORT, 'refused by the test'); END");
  CancelUnsaved();
  EXPECT_NE(dialogs.shown.at(0).text.indexOf("refused by the test"), -1);
  EXPECT_EQ(Stored("SELECT Active FROM Tasks WHERE TaskID = 1"), Value(1));
}

TEST_F(SnoozeFormTest, CancelStopsTheActionWhenAnotherProgramHoldsTheFileBeyondTheTimeOut) {
  module->ExecuteStatement("PRAGMA busy_timeout = 10");
  const Connection other = Connection::OpenExisting(FDatabase.string());
  other.Execute("BEGIN IMMEDIATE");
  CancelUnsaved();
  other.Execute("ROLLBACK");
  EXPECT_EQ(Stored("SELECT Active FROM Tasks WHERE TaskID = 1"), Value(1));
}

// Edit first saves the task inactive; when that cannot be written the editor does not open,
// the row is not left in edit state and the action does not come while the window stays.
TEST_F(SnoozeFormTest, EditStopsTheActionWhenTheFileRefusesTheChange) {
  module->ExecuteStatement(
      "CREATE TRIGGER refuse BEFORE UPDATE ON Tasks BEGIN SELECT RAISE(ABORT, 'refused by the test'); END");
  Warn();
  QTest::mouseClick(warning.btnEdit, Qt::LeftButton);
  EXPECT_FALSE(editor.isVisible());
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(dialogs.shown[0].type, DialogType::Error);
  EXPECT_EQ(module->tblTasks().State(), DatasetState::Browse);
  EXPECT_TRUE(task->Paused());
  At(22, 0, 0);
  Pass();
  EXPECT_EQ(ShutdownsAt(22, 0), 0);
}

// Where a button's label is drawn: the columns of its picture and of its caption's letters.
struct LabelInk {
  int iconLeft = -1, iconRight = -1;
  int captionLeft = -1, captionRight = -1;
};

// The button drawn as it is on the screen, with a plain blue square for its picture so the
// picture's pixels tell themselves from the caption's dark letters. The frame is left out.
LabelInk InkOf(QPushButton& button) {
  QPixmap square(button.iconSize());
  square.fill(Qt::blue);
  button.setIcon(QIcon(square));
  const QImage image = button.grab().toImage();
  LabelInk ink;
  const auto widen = [](int& left, int& right, int x) {
    left = left < 0 ? x : std::min(left, x);
    right = std::max(right, x);
  };
  constexpr int kFrame = 3;
  for (int y = kFrame; y < image.height() - kFrame; ++y) {
    for (int x = kFrame; x < image.width() - kFrame; ++x) {
      const QColor pixel = image.pixelColor(x, y);
      if (pixel.blue() > 200 && pixel.red() < 60 && pixel.green() < 60) {
        widen(ink.iconLeft, ink.iconRight, x);
      } else if (qGray(pixel.rgb()) < 110) {
        widen(ink.captionLeft, ink.captionRight, x);
      }
    }
  }
  return ink;
}

// As a right-to-left desktop draws them: the picture on the right, the caption just left of
// it, the two together in the middle of the button.
TEST_F(SnoozeFormTest, EachCaptionSitsBesideItsPictureInTheMiddleOfItsButton) {
  Warn();
  for (QPushButton* button : {warning.btnContinue, warning.btnEdit, warning.btnCancel}) {
    SCOPED_TRACE(button->text().toStdString());
    const LabelInk ink = InkOf(*button);
    ASSERT_GE(ink.iconLeft, 0) << "no picture drawn";
    ASSERT_GE(ink.captionLeft, 0) << "no caption drawn";
    EXPECT_EQ(ink.iconRight - ink.iconLeft + 1, button->iconSize().width());
    EXPECT_LT(ink.captionRight, ink.iconLeft) << "the caption is not left of its picture";
    const int gap = ink.iconLeft - ink.captionRight - 1;
    EXPECT_LE(gap, 8) << "the caption stands apart from its picture";
    const int leftMargin = ink.captionLeft;
    const int rightMargin = button->width() - 1 - ink.iconRight;
    EXPECT_LE(std::abs(leftMargin - rightMargin), 4)
        << leftMargin << " on the left, " << rightMargin << " on the right";
  }
}

TEST_F(SnoozeFormTest, EscIsCancel) {
  Warn();
  QTest::keyClick(warning.btnContinue, Qt::Key_Escape);
  EXPECT_FALSE(warning.isVisible());
  EXPECT_EQ(Stored("SELECT Active FROM Tasks WHERE TaskID = 1"), Value(0));
}

TEST_F(SnoozeFormTest, EditSavedAnHourLaterClosesAndWarnsAgainBeforeTheNewTime) {
  Warn();
  QTest::mouseClick(warning.btnEdit, Qt::LeftButton);
  ASSERT_TRUE(editor.isVisible());
  EXPECT_TRUE(warning.isVisible());
  EXPECT_TRUE(task->Paused());  // saved inactive while the editor is open
  EXPECT_EQ(module->tblTasks().State(), DatasetState::Edit);
  EXPECT_EQ(module->tblTasks().FieldByName("Active"), Value(true));  // pending: active again

  editor.edtDueTime->setFocus();
  editor.edtDueTime->selectAll();
  QTest::keyClicks(editor.edtDueTime, "23:00");
  QTest::mouseClick(editor.btnOK, Qt::LeftButton);
  EXPECT_FALSE(editor.isVisible());
  EXPECT_FALSE(warning.isVisible());
  EXPECT_FALSE(task->Paused());
  EXPECT_EQ(Stored("SELECT DueTime || ' ' || Active FROM Tasks WHERE TaskID = 1"), Value("23:00 1"));

  At(22, 0, 0);
  Pass();
  EXPECT_EQ(ShutdownsAt(22, 0), 0);
  At(22, 59, 30);
  Pass();
  EXPECT_TRUE(warning.isVisible());
}

TEST_F(SnoozeFormTest, EditThenCancelLeavesTheTaskInactiveAndTheWindowOpen) {
  Warn();
  At(21, 59, 40);
  warning.timTimer();
  const QString last = warning.lblMessage->text();
  QTest::mouseClick(warning.btnEdit, Qt::LeftButton);
  ASSERT_TRUE(editor.isVisible());
  QTest::mouseClick(editor.btnCancel, Qt::LeftButton);
  EXPECT_FALSE(editor.isVisible());
  EXPECT_TRUE(warning.isVisible());
  EXPECT_EQ(Stored("SELECT Active FROM Tasks WHERE TaskID = 1"), Value(0));
  EXPECT_TRUE(task->Paused());

  At(22, 0, 0);  // the paused countdown stands still
  warning.timTimer();
  EXPECT_TRUE(warning.isVisible());
  EXPECT_EQ(warning.lblMessage->text(), last);
  Pass();
  EXPECT_EQ(ShutdownsAt(22, 0), 0);
  QTest::mouseClick(warning.btnContinue, Qt::LeftButton);
  EXPECT_FALSE(warning.isVisible());
}

}  // namespace
}  // namespace zorvat
