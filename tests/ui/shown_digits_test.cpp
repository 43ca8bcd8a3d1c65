// Every window shows its dates, times, counts and seconds in the digits the user chose: Persian
// unless the Settings page says Latin, and its months by the names chosen: Iranian unless it
// says Dari. A program's path keeps the digits and words it was written with, and what is
// stored keeps Latin digits and Iranian names whatever the windows show.

#include "ui/framework/shown_digits.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <functional>

#include "ui/about/about_window.h"
#include "ui/editor/task_editor.h"
#include "ui/history/history_window.h"
#include "ui/warning/task_notices.h"
#include "ui/warning/warning_window.h"
#include "ui_test.h"

namespace zorvat {
namespace {

// Fixture over the shared UI fixture that adds a task editor and a warning window, both bound to
// the test's data module. The warning takes the editor, so the editor has to be declared first in
// order to be built first.
class ShownDigitsTest : public test::UiTest {
 protected:
  // The display choices are process-wide, so they are put back to Persian digits and Iranian names
  // for the tests that follow. The warning is detached first because the scheduler lives in the
  // base fixture and outlives this class's members.
  ~ShownDigitsTest() override {
    scheduler.SetWarning(nullptr);
    SetPersianDigitsShown(true);
    SetMonthNamingShown(MonthNaming::Iranian);
  }

  // Reads the first value of a query straight from the database, past every display conversion, to
  // show what is actually stored.
  Value Stored(const std::string& sql) { return module->ExecuteStatement(sql).First(); }

  TaskEditor editor{*module, services};
  WarningWindow warning{*module, editor, services};
};

// One window's text, with what it must read under Persian digits and under Latin digits.
struct ShownCase {
  const char* what;
  std::function<QString()> shown;  // shows the window and reads the text
  const char* persian;
  const char* latin;
};

TEST_F(ShownDigitsTest, EachWindowShowsNumbersInTheChosenDigits) {
  // A shutdown at 22:00 warned 30 seconds ahead, and a program run once on 1403/05/20.
  SetWarningLead(30);
  // With the warning attached, a pass that reaches a task within the lead opens the warning
  // window.
  scheduler.SetWarning(&warning);
  AddTask("1403/05/10", "22:00", Action::Shutdown, Repeat::Daily);
  // A run-once program row added by hand. Its path has digits in it, to show that the path keeps
  // them under either setting.
  Dataset& tasks = module->TaskTable();
  tasks.Append();
  tasks.SetFieldValue("DueDate", "1403/05/20");
  tasks.SetFieldValue("DueTime", "08:05");
  tasks.SetFieldValue("TaskType", CodeOf(Action::RunProgram));
  tasks.SetFieldValue("SchType", CodeOf(Repeat::Once));
  tasks.SetFieldValue("ProgPath", "/opt/tool2/run7");
  tasks.Post();
  // Kept so that each case can move the cursor back to this row, since the editor shows the
  // current row.
  const Value program = tasks.FieldByName("TaskID");
  // 21:59:30 is exactly 30 seconds before the 22:00 shutdown, which is the lead set above, so this
  // pass opens the warning.
  clock.Set(test::LocalTime(2024, 7, 31, 21, 59, 30));
  Pass();
  ASSERT_TRUE(warning.isVisible());
  // Eighteen seconds later the countdown reads 22:00 minus 21:59:48, which is 12 seconds.
  clock.Set(test::LocalTime(2024, 7, 31, 21, 59, 48));

  // With no delay, one processEvents call is enough to deliver the box.
  TaskNotices notices(dialogs, std::chrono::milliseconds(0));
  const ShownCase cases[] = {
      {"the warning's countdown",
       [&] {
         // The timer's handler is called directly so the message is refreshed at the clock's time.
         warning.timTimer();
         return warning.lblMessage->text();
       },
       "\" خاموش كردن سيستم  هرروز  در ساعت ۲۲:۰۰\" بعد از ۱۲ ثانيه اجرا خواهد شد",
       "\" خاموش كردن سيستم  هرروز  در ساعت 22:00\" بعد از 12 ثانيه اجرا خواهد شد"},
      {"the editor's description",
       [&] {
         // The editor is opened afresh for each case and closed again, so each reading starts from
         // this row.
         tasks.Locate("TaskID", program);
         editor.ShowModal({});
         const QString text = editor.edtDes->text();
         editor.close();
         return text;
       },
       " اجراي برنامه \"/opt/tool2/run7\"  در تاريخ ۱۴۰۳/۰۵/۲۰ در ساعت ۰۸:۰۵",
       " اجراي برنامه \"/opt/tool2/run7\"  در تاريخ 1403/05/20 در ساعت 08:05"},
      {"the editor's date hint",
       [&] {
         tasks.Locate("TaskID", program);
         editor.ShowModal({});
         // The tooltip gives the due date as weekday, day, month name and year.
         const QString text = editor.edtDueDate->toolTip();
         editor.close();
         return text;
       },
       "شنبه ۲۰ مرداد ۱۴۰۳", "شنبه 20 مرداد 1403"},
      {"the about window's version",
       [&] {
         // The version's digits follow the setting while the program's name stays Latin.
         AboutWindow about(services, "1.52.0.7");
         about.ShowModal({});
         return about.lblTitle->text();
       },
       "Zorvat ۱.۵۲.۰.۷", "Zorvat 1.52.0.7"},
      {"the missed tasks' box",
       [&] {
         // Cleared so that back() is this case's box. If nothing is shown, an empty string is
         // returned, so a mismatch is reported instead of a read out of range.
         dialogs.shown.clear();
         notices.Missed(" اجراي برنامه \"/opt/tool2/run7\"  در تاريخ 1403/05/20 در ساعت 08:05");
         QCoreApplication::processEvents();
         // Taking the section from the second line drops the heading. The box also drops the
         // description's leading space.
         return dialogs.shown.empty() ? QString() : dialogs.shown.back().text.section('\n', 1);
       },
       "اجراي برنامه \"/opt/tool2/run7\"  در تاريخ ۱۴۰۳/۰۵/۲۰ در ساعت ۰۸:۰۵",
       "اجراي برنامه \"/opt/tool2/run7\"  در تاريخ 1403/05/20 در ساعت 08:05"},
  };
  // Every case runs under both settings, Persian first, and reads its window afresh each time.
  for (const bool persian : {true, false}) {
    SetPersianDigitsShown(persian);
    for (const ShownCase& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (persian ? ", Persian" : ", Latin"));
      EXPECT_EQ(c.shown().toStdString(), persian ? c.persian : c.latin);
    }
  }
  // Whatever the windows showed, the row keeps Latin digits.
  EXPECT_EQ(Stored("SELECT DueDate || ' ' || DueTime FROM Tasks WHERE ProgPath = '/opt/tool2/run7'"),
            Value("1403/05/20 08:05"));
}

// The months by the names chosen on the Settings page, wherever a description or a date is
// shown; what is stored keeps the Iranian names it was written with.
TEST_F(ShownDigitsTest, EachWindowNamesTheMonthsAsChosen) {
  // A yearly shutdown on 1403/05/10 at 22:00 warned 30 seconds ahead; it has run before.
  SetWarningLead(30);
  scheduler.SetWarning(&warning);
  // A yearly rule, so the stored description names the month.
  AddTask("1403/05/10", "22:00", Action::Shutdown, Repeat::Yearly);
  Dataset& tasks = module->TaskTable();
  // The data module writes the description on Post. This stored form is what each window converts
  // for display.
  const std::string stored = tasks.FieldByName("Des").AsString();
  ASSERT_EQ(stored, " خاموش كردن سيستم  روز 10 مرداد هر سال  در ساعت 22:00");
  clock.Set(test::LocalTime(2024, 7, 31, 21, 59, 30));
  Pass();
  ASSERT_TRUE(warning.isVisible());
  // One performed history row for task 1, so the history window has a row and a task in its
  // filter.
  module->RecordHistory(HistoryEntry{1, stored, CodeOf(Action::Shutdown), HistoryResult::Performed, "",
                                     test::LocalTime(2023, 8, 1, 22, 0)});
  // As in the first test, 12 seconds before 22:00.
  clock.Set(test::LocalTime(2024, 7, 31, 21, 59, 48));

  TaskNotices notices(dialogs, std::chrono::milliseconds(0));
  // Digits stay Persian throughout; only the month naming differs between the two columns.
  const struct {
    const char* what;
    std::function<QString()> shown;
    const char* iranian;
    const char* dari;
  } cases[] = {
      {"the warning's countdown",
       [&] {
         warning.timTimer();
         return warning.lblMessage->text();
       },
       "\" خاموش كردن سيستم  روز ۱۰ مرداد هر سال  در ساعت ۲۲:۰۰\" بعد از ۱۲ ثانيه اجرا خواهد شد",
       "\" خاموش كردن سيستم  روز ۱۰ اسد هر سال  در ساعت ۲۲:۰۰\" بعد از ۱۲ ثانيه اجرا خواهد شد"},
      {"the editor's description and date hint",
       [&] {
         // The only task row in the table.
         tasks.First();
         editor.ShowModal({});
         const QString text = editor.edtDes->text() + " | " + editor.edtDueDate->toolTip();
         editor.close();
         return text;
       },
       " خاموش كردن سيستم  روز ۱۰ مرداد هر سال  در ساعت ۲۲:۰۰ | چهار شنبه ۱۰ مرداد ۱۴۰۳",
       " خاموش كردن سيستم  روز ۱۰ اسد هر سال  در ساعت ۲۲:۰۰ | چهار شنبه ۱۰ اسد ۱۴۰۳"},
      {"the ended tasks' box",
       [&] {
         dialogs.shown.clear();
         notices.Ended(stored);
         QCoreApplication::processEvents();
         return dialogs.shown.empty() ? QString() : dialogs.shown.back().text.section('\n', 1);
       },
       "خاموش كردن سيستم  روز ۱۰ مرداد هر سال  در ساعت ۲۲:۰۰", "خاموش كردن سيستم  روز ۱۰ اسد هر سال  در ساعت ۲۲:۰۰"},
      {"the history's row and task filter",
       [&] {
         HistoryWindow history(*module, services);
         history.Reload();
         // Row 0's description column, and item 1 of the task filter, which reads the task's id, a
         // dash and its description.
         return history.dbgHistory->model()->index(0, HistoryTableModel::colDescription).data().toString() + " | " +
                history.cmbTask->itemText(1);
       },
       " خاموش كردن سيستم  روز ۱۰ مرداد هر سال  در ساعت ۲۲:۰۰ | ۱ -  خاموش كردن سيستم  روز ۱۰ مرداد هر سال  در ساعت "
       "۲۲:۰۰",
       " خاموش كردن سيستم  روز ۱۰ اسد هر سال  در ساعت ۲۲:۰۰ | ۱ -  خاموش كردن سيستم  روز ۱۰ اسد هر سال  در ساعت ۲۲:۰۰"},
      {"a month by its number", [] { return ShownMonthName(5) + ShownMonthName(13); }, "مرداد", "اسد"},
  };
  // Each case runs under both namings, Iranian first. In the last case, month 13 must add nothing,
  // since the expected text is month 5 alone.
  for (const MonthNaming naming : {MonthNaming::Iranian, MonthNaming::Dari}) {
    SetMonthNamingShown(naming);
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (naming == MonthNaming::Dari ? ", Dari" : ", Iranian"));
      EXPECT_EQ(c.shown().toStdString(), naming == MonthNaming::Dari ? c.dari : c.iranian);
    }
  }
  // Both tables keep the description exactly as it was posted, with Iranian month names.
  EXPECT_EQ(Stored("SELECT Des FROM Tasks"), Value(stored));
  EXPECT_EQ(Stored("SELECT Des FROM History"), Value(stored));
}

}  // namespace
}  // namespace zorvat
