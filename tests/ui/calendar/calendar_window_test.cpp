// The calendar window lists the runs the rules will make, day by day: a run a holiday moves shows
// on the day it moves to, runs of one day in the order of their time, inactive tasks none.

#include "ui/calendar/calendar_window.h"

#include <QLabel>
#include <QTableWidget>

#include "core/calendar/holidays.h"
#include "ui/calendar/calendar_texts.h"
#include "ui/calendar/month_view.h"
#include "ui/framework/common_texts.h"
#include "ui/framework/shown_digits.h"
#include "ui_test.h"

namespace zorvat {
namespace {

class CalendarWindowTest : public test::UiTest {
 protected:
  CalendarWindowTest() { clock.Set(test::LocalTime(2026, 6, 10, 12, 0)); }  // 1405/03/20

  // A task as the schedule tab saves one, with the rule's further fields.
  std::int32_t Add(const char* dueTime, Repeat repeat, std::initializer_list<std::pair<const char*, Value>> fields) {
    Dataset& tasks = module->TaskTable();
    tasks.Append();
    tasks.SetFieldValue("DueDate", "1405/03/20");
    tasks.SetFieldValue("DueTime", dueTime);
    tasks.SetFieldValue("TaskType", CodeOf(Action::Shutdown));
    tasks.SetFieldValue("SchType", CodeOf(repeat));
    for (const auto& [name, value] : fields) tasks.SetFieldValue(name, value);
    tasks.Post();
    return tasks.FieldByName("TaskID").AsInt32();
  }

  std::vector<std::pair<QString, std::int32_t>> RunsOf(CalendarWindow& window, const char* date) {
    window.monthView->SetChosenDate(QString::fromUtf8(date));
    std::vector<std::pair<QString, std::int32_t>> runs;
    for (const CalendarWindow::Run& run : window.ChosenDayRuns()) runs.emplace_back(run.clock, run.taskId);
    return runs;
  }

  std::shared_ptr<const Holidays> holidays_ = LoadHolidays({ZORVAT_TEST_HOLIDAYS_FILE});
};

TEST_F(CalendarWindowTest, EachDayListsTheRunsTheRulesWillMakeThere) {
  // Wednesdays and Thursdays, off the holidays: Tasua and Ashura (1405/04/03 and 04) move to Friday.
  const std::int32_t weekly = Add("22:00", Repeat::Weekly, {{"WeekDays", 48}, {"SkipHolidays", 1}});
  const std::int32_t daily = Add("08:00", Repeat::Daily, {});
  Add("09:00", Repeat::Daily, {{"Active", 0}});
  std::vector<std::int32_t> edited;
  CalendarWindow window(*module, holidays_, services, [&](std::int32_t id) { edited.push_back(id); });
  window.show();
  QCoreApplication::processEvents();
  EXPECT_EQ(window.monthView->Today(), QStringLiteral("1405/03/20"));

  using Runs = std::vector<std::pair<QString, std::int32_t>>;
  const struct {
    const char* date;
    Runs runs;
  } days[] = {
      {"1405/03/19", {}},                   // before now
      {"1405/03/20", {{"22:00", weekly}}},  // a Wednesday, whose 08:00 has passed
      {"1405/04/03", {{"08:00", daily}}},
      {"1405/04/04", {{"08:00", daily}}},
      {"1405/04/05", {{"08:00", daily}, {"22:00", weekly}}},
      {"1405/04/10", {{"08:00", daily}, {"22:00", weekly}}},
      {"1405/04/11", {{"08:00", daily}, {"22:00", weekly}}},
      {"1405/04/12", {{"08:00", daily}}},
  };
  for (const auto& day : days) EXPECT_EQ(RunsOf(window, day.date), day.runs) << day.date;

  // The chosen day's runs are listed by time with the tasks' descriptions; a double click edits.
  RunsOf(window, "1405/04/05");
  EXPECT_EQ(window.monthView->ShownMonth(), 4);
  ASSERT_EQ(window.dbgRuns->rowCount(), 2);
  EXPECT_EQ(window.dbgRuns->item(1, 0)->text(), ShownDigits(QStringLiteral("22:00")));
  ASSERT_TRUE(module->TaskTable().Locate("TaskID", Value(weekly)));
  EXPECT_EQ(window.dbgRuns->item(1, 1)->text(), ShownDescription(module->TaskTable().FieldByName("Des").AsString()));
  EXPECT_TRUE(window.lblDay->text().startsWith(Text(texts::kCalendarRunsOf)));
  emit window.dbgRuns->cellDoubleClicked(1, 1);
  EXPECT_EQ(edited, std::vector<std::int32_t>{weekly});
  // Enter on a run edits it too.
  Focus(window, window.dbgRuns);
  window.dbgRuns->setCurrentCell(0, 0);
  QTest::keyClick(window.dbgRuns, Qt::Key_Return);
  EXPECT_EQ(edited, (std::vector<std::int32_t>{weekly, daily}));

  RunsOf(window, "1405/03/19");
  EXPECT_EQ(window.dbgRuns->rowCount(), 0);
  EXPECT_EQ(window.lblDay->text(), Text(texts::kCalendarNoRuns));
}

// A task saved, changed or switched off while the window is open shows when it is read again.
TEST_F(CalendarWindowTest, ReloadReadsTheTasksAndTheClockAgain) {
  CalendarWindow window(*module, holidays_, services, {});
  window.show();
  QCoreApplication::processEvents();
  EXPECT_TRUE(RunsOf(window, "1405/03/25").empty());
  const std::int32_t daily = Add("08:00", Repeat::Daily, {});
  window.Reload();
  EXPECT_EQ(window.ChosenDayRuns().size(), 1u);
  clock.Set(test::LocalTime(2026, 6, 16, 9, 0));  // 1405/03/26
  window.Reload();
  EXPECT_EQ(window.monthView->Today(), QStringLiteral("1405/03/26"));
  EXPECT_TRUE(RunsOf(window, "1405/03/25").empty());
  Dataset& tasks = module->TaskTable();
  ASSERT_TRUE(tasks.Locate("TaskID", Value(daily)));
  tasks.Edit();
  tasks.SetFieldValue("Active", 0);
  tasks.Post();
  window.Reload();
  EXPECT_TRUE(RunsOf(window, "1405/03/27").empty());
}

// While the window shows, a task saved or deleted elsewhere (the Schedule page, the tray, the
// command line through the running copy) shows or leaves without the window being asked.
TEST_F(CalendarWindowTest, ATaskSavedOrDeletedWhileItShowsIsFollowed) {
  CalendarWindow window(*module, holidays_, services, {});
  window.show();
  QCoreApplication::processEvents();
  EXPECT_TRUE(RunsOf(window, "1405/03/25").empty());
  const std::int32_t daily = Add("08:00", Repeat::Daily, {});
  QCoreApplication::processEvents();
  EXPECT_EQ(RunsOf(window, "1405/03/25"), (std::vector<std::pair<QString, std::int32_t>>{{"08:00", daily}}));
  ASSERT_TRUE(module->TaskTable().Locate("TaskID", Value(daily)));
  module->TaskTable().Delete();
  QCoreApplication::processEvents();
  EXPECT_TRUE(RunsOf(window, "1405/03/25").empty());
}

}  // namespace
}  // namespace zorvat
