#include "ui/schedule/snooze_form.h"

#include <QLabel>
#include <QLineEdit>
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
