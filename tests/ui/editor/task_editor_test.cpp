/*
 * Drives the task editor as a user would, through the fixture's Open and Type, and checks three
 * things: the editor's controls, the Tasks dataset's state and fields, and the Tasks table read
 * back by SQL through Stored. OK, Apply and Enter save; Cancel, Esc and the title bar discard.
 * Saves are refused for an unreadable date, a one-time moment already past, or a full disk, and
 * only the last two keep the editor open. The date and time fields step the part under the caret
 * by keys and by the wheel, and accept Persian and Arabic digits as Latin ones. Raised messages
 * are read from dialogs.shown, and closedWith holds the result given to ShowModal's callback.
 */
#include "ui/editor/task_editor.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QAbstractProxyModel>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QWheelEvent>
#include <fstream>

#include "core/calendar/date_strings.h"
#include "core/task/occurrence.h"
#include "core/store/store_texts.h"
#include "support/child_process.h"
#include "support/small_disk.h"
#include "ui/editor/editor_texts.h"
#include "ui/framework/radio_group.h"
#include "ui/editor/task_editor_fixture.h"

namespace zorvat {
namespace {

// The text of the error shown when a typed date or time cannot be read.
const QString kInvalidDateTime = QString::fromUtf8("تاريخ يا ساعت وارد شده معتبر نمي باشد");

class TaskEditorTest : public test::TaskEditorFixture {
 protected:
  // Runs a statement on the fixture's module and returns its first value. It is used for counts
  // and for texts joined into one value.
  Value Stored(const std::string& sql) { return module->ExecuteStatement(sql).First(); }

};

TEST_F(TaskEditorTest, InsertSavedWithOkApplyOrEnter) {
  // Each way saves a new row, so the three ways together leave three rows.
  enum class Way { OK, Apply, Enter };
  for (const Way way : {Way::OK, Way::Apply, Way::Enter}) {
    SCOPED_TRACE(static_cast<int>(way));
    Tasks().Append();
    Open();
    EXPECT_EQ(editor.edtDueDate->text(), "1403/05/10");  // the new row's defaults
    EXPECT_EQ(editor.edtDueTime->text(), "10:16");
    // Buttons count from 0 and codes from 1, so Button(1) stores SchType 2 and Button(2) stores
    // TaskType 3, as the stored "22:00 2 3" shows.
    Click(editor.chkSchType->Button(1));   // every day
    Click(editor.chkTaskType->Button(2));  // shut down
    Type(editor.edtDueTime, "22:00");
    if (way == Way::OK) QTest::mouseClick(editor.btnOK, Qt::LeftButton);
    if (way == Way::Apply) QTest::mouseClick(editor.btnApply, Qt::LeftButton);
    // Return in the time field acts as OK.
    if (way == Way::Enter) QTest::keyClick(editor.edtDueTime, Qt::Key_Return);

    EXPECT_FALSE(editor.isVisible());
    // Every way ends with mrOk through the callback given to ShowModal.
    EXPECT_EQ(closedWith, mrOk);
    EXPECT_EQ(Tasks().State(), DatasetState::Browse);
    const Value id = Tasks().FieldByName("TaskID");
    EXPECT_EQ(Stored("SELECT DueTime || ' ' || SchType || ' ' || TaskType FROM Tasks WHERE TaskID = " + id.AsString()),
              Value("22:00 2 3"));
    // The saved row gets a runner at once, and the stored Des equals the runner's own description.
    ASSERT_NE(module->FindTask(id.AsInt32()), nullptr);
    EXPECT_EQ(Stored("SELECT Des FROM Tasks WHERE TaskID = " + id.AsString()),
              Value(module->FindTask(id.AsInt32())->GetDescription()));
    EXPECT_TRUE(dialogs.shown.empty());
  }
  // Three saves give three rows, so the module began with no task rows.
  EXPECT_EQ(Stored("SELECT count(*) FROM Tasks"), Value(3));
}

TEST_F(TaskEditorTest, EditDiscardedWithCancelEscOrTheTitleBar) {
  AddTask("1403/05/20", "08:00", Action::Lock, Repeat::Once);
  enum class Way { Cancel, Esc, Close };
  for (const Way way : {Way::Cancel, Way::Esc, Way::Close}) {
    SCOPED_TRACE(static_cast<int>(way));
    Tasks().Edit();
    Open();
    Type(editor.edtDueTime, "09:30");
    // Button(2) is type 3. The row takes it at once, but the table keeps Lock's 4.
    Click(editor.chkTaskType->Button(3 - 1));
    EXPECT_EQ(Tasks().FieldByName("DueTime"), Value("09:30"));  // the row follows the controls
    if (way == Way::Cancel) QTest::mouseClick(editor.btnCancel, Qt::LeftButton);
    // Escape in a field, and close() as the title bar would call it, end the same way as Cancel.
    if (way == Way::Esc) QTest::keyClick(editor.edtDueTime, Qt::Key_Escape);
    if (way == Way::Close) editor.close();

    EXPECT_FALSE(editor.isVisible());
    EXPECT_EQ(closedWith, mrCancel);
    EXPECT_EQ(Tasks().State(), DatasetState::Browse);
    // Stored reads the table, which the discarded edit never reached.
    EXPECT_EQ(Stored("SELECT DueTime || ' ' || TaskType FROM Tasks"), Value("08:00 4"));
    EXPECT_TRUE(dialogs.shown.empty());  // nothing is asked: the change is gone
  }
}

TEST_F(TaskEditorTest, ARefusedSaveIsShownAndTheChangeDiscarded) {
  AddTask("1403/05/20", "08:00", Action::Lock, Repeat::Once);
  Tasks().Edit();
  Open();
  // Month 13 makes the date unreadable, yet OK still closes the editor.
  Type(editor.edtDueDate, "1390/13/01");
  QTest::mouseClick(editor.btnOK, Qt::LeftButton);

  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(dialogs.shown[0].type, DialogType::Error);
  EXPECT_EQ(dialogs.shown[0].caption, QString::fromUtf8("خطا"));
  EXPECT_EQ(dialogs.shown[0].text, kInvalidDateTime);
  // The error's only button is Ignore.
  EXPECT_EQ(dialogs.shown[0].buttons, std::vector<DialogButton>{DialogButton::Ignore});
  EXPECT_FALSE(editor.isVisible());
  // Unlike the past one-time moment below, this refusal closes the editor with mrOk and drops the
  // change, so the row shows the stored date again.
  EXPECT_EQ(closedWith, mrOk);
  EXPECT_EQ(Tasks().State(), DatasetState::Browse);
  EXPECT_EQ(Tasks().FieldByName("DueDate"), Value("1403/05/20"));
  EXPECT_EQ(Stored("SELECT DueDate FROM Tasks"), Value("1403/05/20"));
}

// A date ahead typed into the editor is the first day of a repeating task: its runner waits
// for it, as the list shows.
TEST_F(TaskEditorTest, ARepeatingTaskSavedForADateAheadFirstRunsOnIt) {
  Tasks().Append();
  Open();
  Click(editor.chkSchType->Button(1));   // every day
  Click(editor.chkTaskType->Button(3));  // lock
  Type(editor.edtDueDate, "1403/06/20");
  Type(editor.edtDueTime, "09:05");
  QTest::mouseClick(editor.btnOK, Qt::LeftButton);
  ASSERT_EQ(closedWith, mrOk);
  const TaskRunner* runner = module->FindTask(Tasks().FieldByName("TaskID").AsInt32());
  ASSERT_NE(runner, nullptr);
  // NextRun equals the typed date and time, not the current day's, even though the rule is daily.
  EXPECT_EQ(runner->NextRun(), FromSolarMoment({"1403/06/20", "09:05"}));
}

// A one-time moment that has come is refused where it is typed: the window stays open with
// everything typed, and saves once the moment is put right.
TEST_F(TaskEditorTest, AOneTimeMomentGoneIsRefusedAndTheEditorKeepsWhatWasTyped) {
  for (const bool editing : {false, true}) {
    SCOPED_TRACE(editing ? "edit" : "insert");
    // Cleared so that each pass counts only its own message.
    dialogs.shown.clear();
    if (editing) {
      AddTask("1403/05/20", "08:00", Action::Lock, Repeat::Once);
      Tasks().Edit();
    } else {
      Tasks().Append();
    }
    Open();
    Click(editor.chkSchType->Button(0));   // once
    Click(editor.chkTaskType->Button(2));  // shut down
    // 09:00 on 1403/05/10 lies before the new row's default of 10:16 that day, and 11:00 lies
    // after it.
    Type(editor.edtDueDate, "1403/05/10");
    Type(editor.edtDueTime, "09:00");
    QTest::mouseClick(editor.btnOK, Qt::LeftButton);

    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].type, DialogType::Error);
    EXPECT_EQ(dialogs.shown[0].text, QString::fromUtf8(texts::kPastOnceMoment));
    EXPECT_TRUE(editor.isVisible());
    EXPECT_FALSE(closedWith.has_value());
    // The row keeps its insert or edit state, so a second OK can still save it.
    EXPECT_EQ(Tasks().State(), editing ? DatasetState::Edit : DatasetState::Insert);
    EXPECT_EQ(editor.edtDueDate->text(), "1403/05/10");
    EXPECT_EQ(editor.edtDueTime->text(), "09:00");
    EXPECT_EQ(editor.chkTaskType->ItemIndex(), 2);

    Type(editor.edtDueTime, "11:00");
    QTest::mouseClick(editor.btnOK, Qt::LeftButton);
    EXPECT_FALSE(editor.isVisible());
    EXPECT_EQ(closedWith, mrOk);
    // Still one message: the second OK raised none.
    EXPECT_EQ(dialogs.shown.size(), 1u);
    // In the edit pass, the task added for that pass is moved onto the moment the insert pass
    // saved, so two rows match and the 1403/05/20 row is gone.
    EXPECT_EQ(Stored("SELECT count(*) FROM Tasks WHERE DueDate = '1403/05/10' AND DueTime = '11:00' AND TaskType = 3"),
              Value(editing ? 2 : 1));
    if (editing) {
      EXPECT_EQ(Stored("SELECT count(*) FROM Tasks WHERE DueDate = '1403/05/20'"), Value(0));
    }
  }
}

// The disk is full when OK saves: the user reads so in the windows' words, and the editor stays
// open with every value typed, to be saved with OK once there is room again.
TEST_F(TaskEditorTest, AFullDiskKeepsTheEditorOpenWithItsValuesAndSaysSo) {
  test::SmallDisk disk(dir_ / "disk");
  // Mounting the small file system needs root. Without it the test is skipped, not failed.
  if (!disk.Mounted()) GTEST_SKIP() << "mounting a small file system needs root";
  const std::filesystem::path database = disk.Path() / "Zorvat.dat";
  test::CopyDeliveredDatabase(database);
  // A second data module on the small disk, with its own editor, leaves the fixture's module
  // untouched.
  DataModule onDisk(DataModuleServices{clock, runners, database.string(), {}, {}});
  const auto stored = [&](const std::string& sql) { return onDisk.ExecuteStatement(sql).First(); };
  TaskEditor small(onDisk, services);
  // The disk is filled after the module opens, so only the save meets the full disk.
  disk.Fill();

  onDisk.TaskTable().Append();
  small.ShowModal([this](int result) { closedWith = result; });
  Click(small.chkSchType->Button(1));   // every day
  Click(small.chkTaskType->Button(2));  // shut down
  Type(small.edtDueTime, "22:00");
  QTest::mouseClick(small.btnOK, Qt::LeftButton);

  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(dialogs.shown[0].type, DialogType::Error);
  EXPECT_EQ(dialogs.shown[0].text, QString::fromUtf8("فضاي ديسك پر است و اطلاعات ذخيره نشد"));
  EXPECT_TRUE(small.isVisible());
  EXPECT_EQ(closedWith, std::nullopt);
  // The row stays in Insert with its values, so OK can try the save again.
  EXPECT_EQ(onDisk.TaskTable().State(), DatasetState::Insert);
  EXPECT_EQ(small.edtDueTime->text(), "22:00");
  // Nothing reached the table.
  EXPECT_EQ(stored("SELECT count(*) FROM Tasks"), Value(0));

  disk.Free();
  // After Free, the same OK saves without any further message.
  QTest::mouseClick(small.btnOK, Qt::LeftButton);
  EXPECT_FALSE(small.isVisible());
  EXPECT_EQ(closedWith, mrOk);
  EXPECT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(stored("SELECT DueTime || ' ' || SchType || ' ' || TaskType FROM Tasks"), Value("22:00 2 3"));
}

TEST_F(TaskEditorTest, UpAndDownStepThePartUnderTheCaret) {
  struct Case {
    bool date;
    const char* text;
    int caret;
    Qt::Key key;
    const char* expected;
    int selectionStart;
    int selectionLength;
  };
  // The caret picks the part. Caret 9 of "1390/12/29" is in the day, and Up carries past the
  // year's last day into 1391/01/01. A caret right after a part's last digit still counts as that
  // part, so caret 2 of "00:30" steps the hour. After a step, the stepped part is selected, which
  // the selection start and length check.
  const Case cases[] = {
      {true, "1390/12/29", 9, Qt::Key_Up, "1391/01/01", 8, 2},    // day: into the next year
      {true, "1391/01/01", 2, Qt::Key_Up, "1392/01/01", 0, 4},    // year, in the solar calendar
      {true, "1391/12/30", 1, Qt::Key_Up, "1392/12/30", 0, 4},    // the typed day is kept
      {true, "1390/01/31", 6, Qt::Key_Down, "1389/12/31", 5, 2},  // month: the typed day is kept
      {true, "1390/06/31", 5, Qt::Key_Up, "1390/07/31", 5, 2},
      {true, "1390/01/01", 8, Qt::Key_Down, "1389/12/29", 8, 2},
      {false, "23:30", 1, Qt::Key_Up, "00:30", 0, 2},  // hours wrap, minutes stay
      {false, "09:59", 4, Qt::Key_Up, "10:00", 3, 2},  // minutes carry into the hour
      {false, "00:00", 0, Qt::Key_Down, "23:00", 0, 2},
      {false, "00:00", 3, Qt::Key_Down, "23:59", 3, 2},
      {false, "00:30", 2, Qt::Key_Down, "23:30", 0, 2},
  };
  AddTask("1403/05/20", "08:00", Action::Lock, Repeat::Once);
  Tasks().Edit();
  Open();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    QLineEdit* edit = c.date ? editor.edtDueDate : editor.edtDueTime;
    // Each case types over the whole field, so the cases share only the open row.
    Type(edit, c.text);
    edit->setCursorPosition(c.caret);
    QTest::keyClick(edit, c.key);
    EXPECT_EQ(edit->text(), c.expected);
    EXPECT_EQ(edit->selectionStart(), c.selectionStart);
    EXPECT_EQ(edit->selectedText().size(), c.selectionLength);
    // Every step also writes the field into the row.
    EXPECT_EQ(Tasks().FieldByName(c.date ? "DueDate" : "DueTime"), Value(c.expected));
  }
}

TEST_F(TaskEditorTest, UpAndDownStepAPartTypedWithoutItsLeadingZero) {
  struct Case {
    bool date;
    int retypeStart;  // the part typed again over the fixed form, without its leading zero
    int retypeLength;
    const char* keys;
    const char* typed;
    int caret;
    Qt::Key key;
    const char* expected;
    int selectionStart;
  };
  // In each case the retyped part drops its zero, e.g. minutes "5" give "09:5". Up on the hour
  // then writes the whole text back in fixed form, "10:05". The caret is read against the short
  // text, so caret 4 of "9:05" is in the minutes, while the selection start 3 refers to the fixed
  // text after the step.
  const Case cases[] = {
      {false, 3, 2, "5", "09:5", 1, Qt::Key_Up, "10:05", 0},
      {false, 0, 2, "9", "9:05", 1, Qt::Key_Up, "10:05", 0},
      {false, 0, 2, "9", "9:05", 4, Qt::Key_Down, "09:04", 3},
      {true, 8, 2, "1", "1403/06/1", 2, Qt::Key_Up, "1404/06/01", 0},
      {true, 8, 2, "1", "1403/06/1", 9, Qt::Key_Up, "1403/06/02", 8},
      {true, 5, 2, "6", "1403/6/01", 6, Qt::Key_Up, "1403/07/01", 5},
  };
  AddTask("1403/05/20", "08:00", Action::Lock, Repeat::Once);
  Tasks().Edit();
  Open();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.typed) + " at " + std::to_string(c.caret));
    QLineEdit* edit = c.date ? editor.edtDueDate : editor.edtDueTime;
    Type(edit, c.date ? "1403/06/01" : "09:05");
    edit->setSelection(c.retypeStart, c.retypeLength);
    QTest::keyClicks(edit, c.keys);
    // Stops the case when the shortened text is not the one its caret position was chosen for.
    ASSERT_EQ(edit->text(), c.typed);
    edit->setCursorPosition(c.caret);
    QTest::keyClick(edit, c.key);
    EXPECT_EQ(edit->text(), c.expected);
    EXPECT_EQ(edit->selectionStart(), c.selectionStart);
    EXPECT_EQ(Tasks().FieldByName(c.date ? "DueDate" : "DueTime"), Value(c.expected));
  }
}

TEST_F(TaskEditorTest, ATaskTypedWithoutLeadingZerosIsSavedFixedAndRunsAtItsMinute) {
  Tasks().Append();
  Open();
  Type(editor.edtDueDate, "1403/06/01");
  // The day and the hour are retyped without their leading zeros, so the fields hold "1403/06/1"
  // and "9:05".
  editor.edtDueDate->setSelection(8, 2);
  QTest::keyClicks(editor.edtDueDate, "1");
  Type(editor.edtDueTime, "09:05");
  editor.edtDueTime->setSelection(0, 2);
  QTest::keyClicks(editor.edtDueTime, "9");
  ASSERT_EQ(editor.edtDueDate->text() + " " + editor.edtDueTime->text(), "1403/06/1 9:05");
  Click(editor.chkSchType->Button(CodeOf(Repeat::Once) - 1));
  Click(editor.chkTaskType->Button(CodeOf(Action::Lock) - 1));
  QTest::mouseClick(editor.btnOK, Qt::LeftButton);
  ASSERT_TRUE(dialogs.shown.empty());
  // The save writes both in fixed form.
  EXPECT_EQ(Stored("SELECT DueDate || ' ' || DueTime FROM Tasks"), Value("1403/06/01 09:05"));

  // A one-time task of a later day stays until its minute comes, and acts then (warnings off:
  // no window here to show one).
  Pass();
  // After one Pass the task is still stored, because its minute has not come yet.
  EXPECT_EQ(Stored("SELECT count(*) FROM Tasks"), Value(1));
  // Warnings are off so the task acts at its minute without opening a window.
  WarningLeadSeconds = 0;
  // The clock moves to the task's minute, so the next Pass performs it.
  clock.Set(test::LocalTime(2024, 8, 22, 9, 5));  // 1403/06/01
  Pass();
  const std::vector<test::Performed> performed = PerformedActions();
  // Exactly one action is performed, and it is the Lock.
  ASSERT_EQ(performed.size(), 1u);
  EXPECT_EQ(performed[0].taskType, Action::Lock);
}

TEST_F(TaskEditorTest, PersianAndArabicDigitsAreTypedAsLatinOnesWhereTheyAreTypedAndStepped) {
  struct Case {
    const char* date;
    const char* time;
    const char* month;  // typed over the month
  };
  const Case cases[] = {
      {"۱۴۰۶/۰۱/۱۵", "۲۳:۴۵", "۰۲"},  // a Persian keyboard
      {"١٤٠٦/٠١/١٥", "٢٣:٤٥", "٠٢"},  // an Arabic one
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.date);
    Tasks().Append();
    Open();
    Click(editor.chkSchType->Button(CodeOf(Repeat::Once) - 1));
    Click(editor.chkTaskType->Button(CodeOf(Action::Lock) - 1));
    // selectAll followed by KeyboardType replaces each field's whole text.
    for (QLineEdit* edit : {editor.edtDueDate, editor.edtDueTime}) {
      edit->setFocus();
      edit->selectAll();
      KeyboardType(edit, QString::fromUtf8(edit == editor.edtDueDate ? c.date : c.time));
    }
    // Both fields and the row already hold Latin digits.
    EXPECT_EQ(editor.edtDueDate->text() + " " + editor.edtDueTime->text(), "1406/01/15 23:45");
    EXPECT_EQ(Tasks().FieldByName("DueDate"), Value("1406/01/15"));
    EXPECT_EQ(Tasks().FieldByName("DueTime"), Value("23:45"));

    // Digits typed over a part replace that part only.
    editor.edtDueDate->setFocus();
    editor.edtDueDate->setSelection(5, 2);
    // The selection from 5 to 7 covers the month, so the two digits replace only the month.
    KeyboardType(editor.edtDueDate, QString::fromUtf8(c.month));
    EXPECT_EQ(editor.edtDueDate->text(), "1406/02/15");

    // The keys and the wheel step what was typed.
    editor.edtDueDate->setCursorPosition(9);
    // Caret 9 is in the day, so 15 becomes 16.
    QTest::keyClick(editor.edtDueDate, Qt::Key_Up);
    EXPECT_EQ(editor.edtDueDate->text(), "1406/02/16");
    editor.edtDueTime->setFocus();
    editor.edtDueTime->setCursorPosition(4);
    const QPointF at(5, 5);
    // A delta of -120 is one notch toward the user, which steps down the minutes at caret 4: 45
    // becomes 44.
    QWheelEvent towardTheUser(at, editor.edtDueTime->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(editor.edtDueTime, &towardTheUser);
    EXPECT_EQ(editor.edtDueTime->text(), "23:44");

    QTest::mouseClick(editor.btnOK, Qt::LeftButton);
    ASSERT_TRUE(dialogs.shown.empty()) << dialogs.shown[0].text.toStdString();
    // The save keeps what the last steps left.
    EXPECT_EQ(Stored("SELECT DueDate || ' ' || DueTime FROM Tasks WHERE TaskID = " +
                     Tasks().FieldByName("TaskID").AsString()),
              Value("1406/02/16 23:44"));
  }
}

TEST_F(TaskEditorTest, APastedDateKeepsItsDigitsLatin) {
  Tasks().Append();
  Open();
  QApplication::clipboard()->setText(QString::fromUtf8("۱۴۰۵/۰۳/۰۲"));
  editor.edtDueDate->setFocus();
  editor.edtDueDate->selectAll();
  QTest::keyClick(editor.edtDueDate, Qt::Key_V, Qt::ControlModifier);
  QCoreApplication::processEvents();
  // The pasted Persian digits show and are stored as Latin ones.
  EXPECT_EQ(editor.edtDueDate->text(), "1405/03/02");
  EXPECT_EQ(Tasks().FieldByName("DueDate"), Value("1405/03/02"));
}

TEST_F(TaskEditorTest, AnyKeyInTheDateOrTimeEditsABrowsingRowAndAnInvalidTextStepsNothing) {
  AddTask("1403/05/20", "08:00", Action::Lock, Repeat::Once);
  Tasks().Edit();
  Open();
  // The row goes back to Browse while the editor stays open.
  Tasks().Cancel();
  ASSERT_EQ(Tasks().State(), DatasetState::Browse);
  editor.edtDueDate->setFocus();
  // Even an arrow key, which changes no text, puts the row into Edit.
  QTest::keyClick(editor.edtDueDate, Qt::Key_Right);
  EXPECT_EQ(Tasks().State(), DatasetState::Edit);
  Tasks().Cancel();
  QTest::keyClick(editor.edtDueTime, Qt::Key_Left);
  EXPECT_EQ(Tasks().State(), DatasetState::Edit);

  Type(editor.edtDueTime, "25:00");
  editor.edtDueTime->setCursorPosition(1);
  // 25 is not an hour, so Up leaves the text as it is.
  QTest::keyClick(editor.edtDueTime, Qt::Key_Up);
  EXPECT_EQ(editor.edtDueTime->text(), "25:00");
}

TEST_F(TaskEditorTest, EachWheelNotchStepsOnce) {
  AddTask("1403/05/20", "08:00", Action::Lock, Repeat::Once);
  Tasks().Edit();
  Open();
  editor.edtDueTime->setFocus();
  editor.edtDueTime->setCursorPosition(4);
  // Sends a wheel event with the given vertical delta; 120 is one notch.
  const auto turn = [&](int delta) {
    const QPointF at(5, 5);
    QWheelEvent wheel(at, editor.edtDueTime->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(editor.edtDueTime, &wheel);
  };
  turn(120);  // away from the user: Up
  EXPECT_EQ(editor.edtDueTime->text(), "08:01");
  // Deltas add up: 60 alone steps nothing, and the next 60 completes the notch.
  turn(60);  // half a notch is no step yet
  EXPECT_EQ(editor.edtDueTime->text(), "08:01");
  turn(60);
  EXPECT_EQ(editor.edtDueTime->text(), "08:02");
  // Puts the caret back in the minutes before the next turn.
  editor.edtDueTime->setCursorPosition(4);
  // -240 is two notches down, taking 08:02 to 08:00.
  turn(-240);  // toward the user, two notches: Down twice
  EXPECT_EQ(editor.edtDueTime->text(), "08:00");
}

TEST_F(TaskEditorTest, TheProgramPanelAndTheHintsFollowTheType) {
  Tasks().Append();
  Open();
  // The height with the first, program-less layout is the baseline.
  const int withoutProgram = editor.height();
  for (int item = 0; item < editor.chkTaskType->Count(); ++item) {
    SCOPED_TRACE(item);
    Click(editor.chkTaskType->Button(item));
    QCoreApplication::processEvents();
    // Only RunProgram's item (code = item + 1) shows the program panel and makes the window
    // taller.
    const bool program = item + 1 == CodeOf(Action::RunProgram);
    EXPECT_EQ(editor.pnlProgram->isVisible(), program);
    EXPECT_EQ(editor.height() > withoutProgram, program);  // the window fits its panels
    // Only PowerOn's item has a hint, and every other type clears it.
    EXPECT_EQ(editor.chkTaskType->toolTip(),
              item + 1 == CodeOf(Action::PowerOn) ? QString::fromUtf8(texts::kPowerOnHint) : QString());
    EXPECT_EQ(Tasks().FieldByName("TaskType"), Value(item + 1));
  }
}

TEST_F(TaskEditorTest, TheDateHintNamesWeekdayDayMonthAndYear) {
  Tasks().Append();
  Open();
  Type(editor.edtDueDate, "1390/01/01");  // a Monday, 2011-03-21
  // The hint joins WeekDayNames[2], the day number, SolarMonthNames[1] and the year.
  EXPECT_EQ(editor.edtDueDate->toolTip().toStdString(),
            std::string(WeekDayNames[2]) + " ۱ " + std::string(SolarMonthNames[1]) + " ۱۳۹۰");
  // A date that cannot be read leaves the last hint in place.
  Type(editor.edtDueDate, "1390/13/01");  // no date: the hint stays
  EXPECT_EQ(editor.edtDueDate->toolTip().toStdString(),
            std::string(WeekDayNames[2]) + " ۱ " + std::string(SolarMonthNames[1]) + " ۱۳۹۰");
}

TEST_F(TaskEditorTest, ALongDescriptionShowsWholeAsItsHint) {
  AddTask("1403/05/20", "08:00", Action::RunProgram, Repeat::Once);
  Tasks().Edit();
  Open();
  // An empty description gives no hint.
  EXPECT_TRUE(editor.edtDes->toolTip().isEmpty());
  // Setting the field on the row, without typing, updates the hint to all 200 characters.
  Tasks().SetFieldValue("Des", std::string(200, 'x'));
  EXPECT_EQ(editor.edtDes->toolTip(), QString(200, QLatin1Char('x')));
}

TEST_F(TaskEditorTest, TheFileBrowserOffersProgramsAndKeepsAnExistingChoice) {
  const test::TempDir folder;
  // Six files are written. Only backup is made executable below, and tools is a folder, so the
  // folder holds seven entries.
  for (const char* name : {"setup.exe", "RUN.BAT", "old.com", "notes.txt", "backup", "data"}) {
    test::WriteFile(folder / name, "x");
  }
  ::chmod((folder / "backup").c_str(), 0755);
  std::filesystem::create_directory(folder / "tools");

  Tasks().Append();
  Open();
  Click(editor.chkTaskType->Button(CodeOf(Action::RunProgram) - 1));
  QTest::mouseClick(editor.btnBrowse, Qt::LeftButton);
  QFileDialog* browser = editor.Browser();
  ASSERT_NE(browser, nullptr);
  EXPECT_TRUE(browser->isVisible());
  EXPECT_EQ(browser->windowTitle(), QString::fromUtf8(texts::kBrowseTitle));
  ASSERT_EQ(browser->nameFilters().size(), 1);
  EXPECT_TRUE(browser->nameFilters()[0].startsWith(QString::fromUtf8(texts::kBrowseFilterName)));
  // The browser opens in the process's current directory.
  EXPECT_EQ(browser->directory().absolutePath(), QDir::currentPath());

  browser->setDirectory(QString::fromStdString(folder.Path().string()));
  auto* files = browser->findChild<QFileSystemModel*>();
  ASSERT_NE(files, nullptr);
  const QModelIndex root = files->index(QString::fromStdString(folder.Path().string()));
  // QFileSystemModel fills in the background, so the test waits up to 5 seconds for all seven
  // rows.
  ASSERT_TRUE(QTest::qWaitFor([&] { return files->rowCount(root) == 7; }, 5000));
  QStringList offered;
  for (int row = 0; row < files->rowCount(root); ++row) {
    const QModelIndex file = files->index(row, 0, root);
    // A row the proxy can map is one the dialog offers. Only the executable file and the folder
    // pass.
    if (browser->proxyModel()->mapFromSource(file).isValid()) offered << files->fileName(file);
  }
  offered.sort();
  EXPECT_EQ(offered, (QStringList{"backup", "tools"}));

  // The user types a name the folder does not hold, then one it holds, and opens each.
  auto* name = browser->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  QPushButton* open = browser->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Open);
  ASSERT_NE(name, nullptr);
  QTest::keyClicks(name, "missing");
  // A name the folder does not hold leaves ProgPath null.
  QTest::mouseClick(open, Qt::LeftButton);
  EXPECT_TRUE(Tasks().FieldByName("ProgPath").IsNull());
  // A name that is not UTF-8 reaches the dialog with stand-ins for its bytes: that name is no
  // file's, and nothing is kept that could not be stored as the file's name.
  const std::string latin1 = (folder / "caf\xE9").string();
  test::WriteFile(latin1, "x");
  ::chmod(latin1.c_str(), 0755);
  // The file name holds a byte that is not UTF-8, so the decoded name does not lead back to the
  // file, and ProgPath stays null.
  emit browser->fileSelected(QFile::decodeName(QByteArray::fromStdString(latin1)));
  EXPECT_TRUE(Tasks().FieldByName("ProgPath").IsNull());
  name->clear();
  QTest::keyClicks(name, "backup");
  QTest::mouseClick(open, Qt::LeftButton);
  EXPECT_FALSE(browser->isVisible());
  // The chosen file's full path goes to both the row and the path field, and the browser closes.
  EXPECT_EQ(Tasks().FieldByName("ProgPath"), Value((folder / "backup").string()));
  EXPECT_EQ(editor.edtProgPath->text().toStdString(), (folder / "backup").string());
}

}  // namespace
}  // namespace zorvat
