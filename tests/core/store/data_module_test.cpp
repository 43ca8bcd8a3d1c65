/*
 * Tests DataModule, which opens the tasks database file, keeps one runner per stored task, and
 * checks each post of the Tasks and Config tables before it reaches the file. SetUp copies the
 * delivered database into a TempDir. Start builds the module with a ManualClock, a
 * FakeTaskRunnerFactory that logs each runner call as a line of text, and callbacks that record
 * startup-entry requests and reported errors. Edits go through the module's Dataset as the task
 * editor's do, while Sql and Stored use a connection of their own to see what reached the file.
 * Most tests compare the runner log, taken with TakeLog, and the stored rows with what a post
 * should have done.
 */
#include "core/store/data_module.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <limits>
#include <set>
#include <sstream>
#include <thread>

#include "core/store/schema_upgrade.h"
#include "core/store/store_texts.h"
#include "support/delivered_database.h"
#include "support/fake_task_runner.h"
#include "support/temp_dir.h"

namespace zorvat {
namespace {

using test::FakeTaskRunner;
using test::FakeTaskRunnerFactory;
using test::TempDir;

// The exact texts the module's errors carry, compared with what() below.
const std::string kInvalidDatabase = "فايل اطلاعات نا معتبر است";
const std::string kInvalidDateTime = "تاريخ يا ساعت وارد شده معتبر نمي باشد";

// One request to write or remove the startup entry, as the module passed it; the defaulted == lets
// whole vectors of them be compared.
struct StartupCall {
  std::string path;
  bool once;
  bool remove;
  bool operator==(const StartupCall&) const = default;
};

class DataModuleTest : public testing::Test {
 protected:
  // Every test starts from a fresh copy of the delivered file at path.
  void SetUp() override { test::CopyDeliveredDatabase(path); }

  // Each call builds a new module on the same file, clock and factory, so a second Start acts like
  // a restart of the program.
  std::unique_ptr<DataModule> Start() {
    return std::make_unique<DataModule>(
        DataModuleServices{clock, runners, path.string(),
                           [this](const std::string& p, bool once, bool remove) {
                             startupCalls.push_back({p, once, remove});
                           },
                           [this](const std::exception& e) { reported.emplace_back(e.what()); }});
  }

  // Runs SQL on a connection of its own, as another program would.
  void Sql(const std::string& sql) const { Connection::OpenExisting(path.string()).Execute(sql); }
  // Opens a new connection per call, so it reads what was committed, not what the module holds in
  // memory.
  Value Stored(const std::string& sql) const { return Connection::OpenExisting(path.string()).QueryValue(sql); }

  // A new task through the data module's rules, as the task editor saves one.
  static void AddTask(DataModule& module, Action taskType, Repeat schType, std::optional<bool> active = std::nullopt) {
    Dataset& tasks = module.TaskTable();
    tasks.Append();
    tasks.SetFieldValue("TaskType", CodeOf(taskType));
    tasks.SetFieldValue("SchType", CodeOf(schType));
    // Left unset, Active keeps the new row's default, which is 1.
    if (active) tasks.SetFieldValue("Active", *active);
    tasks.Post();
  }

  // std::exchange hands back the log and leaves it empty, so each check sees only the calls made
  // since the last take.
  std::vector<std::string> TakeLog() { return std::exchange(runners.log, {}); }

  TempDir dir;
  std::filesystem::path path = dir / "Zorvat.dat";
  ManualClock clock{test::LocalTime(2024, 7, 31, 10, 15)};  // 1403/05/10
  FakeTaskRunnerFactory runners;
  std::vector<StartupCall> startupCalls;
  std::vector<std::string> reported;
};

// A new row gets the largest TaskID plus one, today's date, and the minute after the clock's, with
// seconds dropped.
TEST_F(DataModuleTest, NewRowGetsTheNextNumberTodayAndTheNextMinute) {
  struct Case {
    const char* stored;  // TaskIDs already in the table
    int hour, minute;
    std::int64_t taskId;
    const char* dueDate;
    const char* dueTime;
  };
  // Worked: stored 1 and 5 give 6; at 23:59 the next minute is 00:00, yet the date is still
  // today's.
  const Case cases[] = {
      {"", 10, 15, 1, "1403/05/10", "10:16"},
      {"1, 5", 9, 0, 6, "1403/05/10", "09:01"},
      {"3", 23, 59, 4, "1403/05/10", "00:00"},  // the next minute wraps; the date stays today's
      {"7", 23, 58, 8, "1403/05/10", "23:59"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    test::CopyDeliveredDatabase(path);
    // An empty list inserts nothing, leaving the table as delivered.
    if (*c.stored) {
      // json_each turns the comma-separated list into one row per value.
      Sql("INSERT INTO Tasks (TaskID, DueDate, DueTime, TaskType, SchType) SELECT value, '1403/05/10', '10:00', 2, 2 "
          "FROM json_each('[" +
          std::string(c.stored) + "]')");
    }
    // The 30 seconds show that seconds are dropped before the next minute is taken.
    clock.Set(test::LocalTime(2024, 7, 31, c.hour, c.minute, 30));
    auto module = Start();
    Dataset& tasks = module->TaskTable();
    tasks.Append();
    EXPECT_EQ(tasks.FieldByName("TaskID"), Value(c.taskId));
    EXPECT_EQ(tasks.FieldByName("DueDate"), Value(c.dueDate));
    EXPECT_EQ(tasks.FieldByName("DueTime"), Value(c.dueTime));
    EXPECT_EQ(tasks.FieldByName("Active"), Value(1));
    // Cancel leaves the appended row unsaved; each case also recopies the file before starting.
    tasks.Cancel();
  }
}

// A deleted task's number is never given again, not even after a restart: a new task must not
// show the old one's history or look back from it.
TEST_F(DataModuleTest, AFreedNumberIsNeverGivenAgain) {
  {
    auto module = Start();
    for (int i = 0; i < 3; ++i) AddTask(*module, Action::Shutdown, Repeat::Daily);
    Dataset& tasks = module->TaskTable();
    // Once task 3 is deleted, its runner is gone too.
    ASSERT_TRUE(tasks.Locate("TaskID", 3));
    tasks.Delete();
    EXPECT_EQ(module->FindTask(3), nullptr);

    AddTask(*module, Action::Lock, Repeat::Once);
    // The largest stored TaskID is now 2, yet the number given is 4: numbers come from a mark that
    // only rises.
    EXPECT_EQ(tasks.FieldByName("TaskID"), Value(4));
    EXPECT_EQ(module->FindTask(3), nullptr);
    ASSERT_NE(module->FindTask(4), nullptr);
    EXPECT_EQ(module->FindTask(4)->TaskAction(), Action::Lock);
    ASSERT_TRUE(tasks.Locate("TaskID", 4));
    tasks.Delete();
  }
  // A row written by another program raises the mark too.
  Sql("INSERT INTO Tasks (TaskID, DueDate, DueTime, TaskType, SchType) VALUES (9, '1403/05/10', '10:00', 2, 2)");
  // Task 9, inserted and deleted by the other connection, still moves the next number to 10.
  Sql("DELETE FROM Tasks WHERE TaskID = 9");
  auto module = Start();
  AddTask(*module, Action::Lock, Repeat::Daily);
  EXPECT_EQ(module->TaskTable().FieldByName("TaskID"), Value(10));
}

// The moment the rule was saved, or the task made active, bounds what a start looks back at;
// saves that change neither keep it.
TEST_F(DataModuleTest, TheRuleKeepsTheMomentItWasSavedOrMadeActive) {
  // RuleSince is stored as whole seconds since the epoch, so the clock's moment is floored to
  // match.
  const auto seconds = [](Clock::time_point t) {
    return Value(std::chrono::floor<std::chrono::seconds>(t).time_since_epoch().count());
  };
  auto module = Start();
  Dataset& tasks = module->TaskTable();
  const auto made = clock.Now();
  // Made inactive so that a later step can activate it.
  AddTask(*module, Action::Shutdown, Repeat::Daily, false);
  const auto since = [&] { return Stored("SELECT RuleSince FROM Tasks WHERE TaskID = 1"); };
  EXPECT_EQ(since(), seconds(made));
  struct Step {
    const char* name;
    const char* field;
    Value value;
    bool moves;
  };
  // Steps apply in order, each from what the last one left; moves says whether RuleSince takes the
  // new moment.
  const Step steps[] = {
      {"the same rule saved again", "Active", Value(0), false},
      {"made active", "Active", Value(1), true},
      {"still active", "Active", Value(1), false},
      {"the catch-up changed", "CatchUp", Value(5), false},
      {"the time changed", "DueTime", Value("11:00"), true},
  };
  Value expected = seconds(made);
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    // Seven minutes per step make a moved mark distinguishable from the one before it.
    clock.Set(clock.Now() + std::chrono::minutes(7));
    ASSERT_TRUE(tasks.Locate("TaskID", 1));
    tasks.Edit();
    tasks.SetFieldValue(step.field, step.value);
    tasks.Post();
    if (step.moves) expected = seconds(clock.Now());
    EXPECT_EQ(since(), expected);
  }
}

// Every malformed date or time is refused with the same text, for insert and edit alike.
TEST_F(DataModuleTest, AnInvalidTimeOrDateRefusesThePostAndTouchesNoRunner) {
  struct Case {
    const char* dueDate;
    const char* dueTime;
  };
  // Worked: hour 25, month 13, day 30 of the twelfth month in a year without it, minute 60, empty
  // parts, and values cut short.
  const Case cases[] = {
      {"1403/05/10", "25:00"}, {"1390/13/01", "10:00"}, {"1390/12/30", "10:00"}, {"1403/05/10", "10:60"},
      {"1403/05/10", ""},      {"", "10:00"},           {"1403/5", "10:00"},     {"13", "99:99"},  // cut short
  };
  auto module = Start();
  AddTask(*module, Action::Restart, Repeat::Daily);
  Dataset& tasks = module->TaskTable();
  TakeLog();
  const Value storedDate = Stored("SELECT DueDate FROM Tasks");
  for (const bool editing : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(editing ? "edit " : "insert ") + c.dueDate + " " + c.dueTime);
      editing ? tasks.Edit() : tasks.Append();
      tasks.SetFieldValue("TaskType", CodeOf(Action::Shutdown));
      tasks.SetFieldValue("SchType", CodeOf(Repeat::Daily));
      tasks.SetFieldValue("DueDate", c.dueDate);
      tasks.SetFieldValue("DueTime", c.dueTime);
      try {
        tasks.Post();
        ADD_FAILURE() << "posted";
      } catch (const Error& e) {
        EXPECT_EQ(e.what(), kInvalidDateTime);
      }
      // A refused post leaves the dataset in the state it was in, with the values as typed, ready
      // to be corrected.
      EXPECT_EQ(tasks.State(), editing ? DatasetState::Edit : DatasetState::Insert);
      EXPECT_EQ(tasks.FieldByName("DueDate"), Value(c.dueDate));
      EXPECT_EQ(tasks.FieldByName("DueTime"), Value(c.dueTime));
      tasks.Cancel();
    }
  }
  // Validation runs before any runner is created or changed.
  EXPECT_TRUE(TakeLog().empty());
  EXPECT_EQ(Stored("SELECT count(*) FROM Tasks"), Value(1));
  // The edit cases never reach the stored row.
  EXPECT_EQ(Stored("SELECT DueDate FROM Tasks"), storedDate);
}

// The clock stands at 1403/05/10 10:15:00: the minute 10:15 has begun.
TEST_F(DataModuleTest, AOneTimeMomentThatHasComeIsRefusedWhereItIsEntered) {
  struct Case {
    const char* name;
    bool editing;  // of the stored one-time task due 1403/05/20 08:00
    Repeat schType;
    const char* dueDate;
    const char* dueTime;
    bool refused;
  };
  // Only a one-time task is refused for a moment that has already come, and the minute under way
  // counts as come; a daily task may start from a time already gone today.
  const Case cases[] = {
      {"new, this minute", false, Repeat::Once, "1403/05/10", "10:15", true},
      {"new, earlier today", false, Repeat::Once, "1403/05/10", "09:00", true},
      {"new, yesterday", false, Repeat::Once, "1403/05/09", "23:00", true},
      {"new, in its fixed form only", false, Repeat::Once, "1403/5/10", "9:00", true},
      {"new, the next minute", false, Repeat::Once, "1403/05/10", "10:16", false},
      {"new daily, a time gone today", false, Repeat::Daily, "1403/05/10", "09:00", false},
      {"changed to a moment gone", true, Repeat::Once, "1403/05/10", "10:00", true},
      {"changed to an earlier day, its time kept", true, Repeat::Once, "1403/05/01", "08:00", true},
      {"changed ahead", true, Repeat::Once, "1403/05/11", "08:00", false},
  };
  auto module = Start();
  Dataset& tasks = module->TaskTable();
  tasks.Append();
  tasks.SetFieldValue("TaskType", CodeOf(Action::Lock));
  tasks.SetFieldValue("SchType", CodeOf(Repeat::Once));
  tasks.SetFieldValue("DueDate", "1403/05/20");
  tasks.SetFieldValue("DueTime", "08:00");
  tasks.Post();
  const Value onceId = tasks.FieldByName("TaskID");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TakeLog();
    if (c.editing) {
      ASSERT_TRUE(tasks.Locate("TaskID", onceId));
    }
    // A snapshot of every row, to show that a refused post wrote nothing.
    const Value stored = Stored("SELECT group_concat(DueDate || ' ' || DueTime || ' ' || SchType, ';') FROM Tasks");
    c.editing ? tasks.Edit() : tasks.Append();
    tasks.SetFieldValue("TaskType", CodeOf(Action::Shutdown));
    tasks.SetFieldValue("SchType", CodeOf(c.schType));
    tasks.SetFieldValue("DueDate", c.dueDate);
    tasks.SetFieldValue("DueTime", c.dueTime);
    // An accepted case is posted and the loop moves on.
    if (!c.refused) {
      EXPECT_NO_THROW(tasks.Post());
      tasks.Cancel();
      continue;
    }
    try {
      tasks.Post();
      ADD_FAILURE() << "posted";
    } catch (const PastMomentError& e) {
      EXPECT_STREQ(e.what(), texts::kPastOnceMoment);
    }
    // Nothing written, no runner touched, and the values as typed, to be put right.
    EXPECT_EQ(tasks.State(), c.editing ? DatasetState::Edit : DatasetState::Insert);
    EXPECT_EQ(tasks.FieldByName("DueDate"), Value(c.dueDate));
    EXPECT_EQ(tasks.FieldByName("DueTime"), Value(c.dueTime));
    EXPECT_TRUE(TakeLog().empty());
    EXPECT_EQ(Stored("SELECT group_concat(DueDate || ' ' || DueTime || ' ' || SchType, ';') FROM Tasks"), stored);
    tasks.Cancel();
  }
}

// A one-time task stored with its moment gone (made inactive before it came) is changed in its
// other fields or made active as it is: its moment is not entered anew.
TEST_F(DataModuleTest, AStoredOneTimeMomentThatHasGoneIsNotEnteredAnew) {
  // Inactive, one-time, and due before the clock.
  Sql("INSERT INTO Tasks (TaskID, DueDate, DueTime, TaskType, SchType, Active) "
      "VALUES (7, '1403/05/01', '08:00', 4, 1, 0)");
  auto module = Start();
  Dataset& tasks = module->TaskTable();
  ASSERT_TRUE(tasks.Locate("TaskID", 7));
  tasks.Edit();
  tasks.SetFieldValue("TaskType", CodeOf(Action::Shutdown));
  tasks.SetFieldValue("Active", 1);
  // Only a newly entered date or time is compared with the clock, so activating this row as it
  // stands is allowed.
  EXPECT_NO_THROW(tasks.Post());
  EXPECT_EQ(Stored("SELECT TaskType || ' ' || Active FROM Tasks WHERE TaskID = 7"), Value("3 1"));
}

// Dates and times are padded with zeros, trimmed of blanks, and cut to the minute before they are
// stored and before the runner gets them.
TEST_F(DataModuleTest, ADateOrTimeTypedWithoutLeadingZerosIsStoredAndRunInItsFixedForm) {
  struct Case {
    const char* dueDate;
    const char* dueTime;
    const char* fixed;  // date and time as stored and run
  };
  // Worked: "9:5" becomes 09:05, and "9:05:30" drops its seconds.
  const Case cases[] = {
      {"1403/6/1", "9:05", "1403/06/01 09:05"},
      {"1403/06/1", "09:5", "1403/06/01 09:05"},
      {"1403/5/20", "9:05:30", "1403/05/20 09:05"},
      {" 1403/06/01 ", " 09:05 ", "1403/06/01 09:05"},
  };
  auto module = Start();
  Dataset& tasks = module->TaskTable();
  for (const bool editing : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(editing ? "edit " : "insert ") + c.dueDate + " " + c.dueTime);
      if (editing) {
        ASSERT_TRUE(tasks.Locate("TaskID", 1));
        tasks.Edit();
      } else {
        tasks.Append();
      }
      tasks.SetFieldValue("TaskType", CodeOf(Action::Shutdown));
      tasks.SetFieldValue("SchType", CodeOf(Repeat::Daily));
      tasks.SetFieldValue("DueDate", c.dueDate);
      tasks.SetFieldValue("DueTime", c.dueTime);
      TakeLog();
      tasks.Post();
      const std::string id = tasks.FieldByName("TaskID").AsString();
      // The fake logs id, date, time, action code, repeat code, and the bracketed program path and
      // parameters; 3 and 2 are shutdown and daily.
      const std::string values = std::string(c.fixed) + " 3 2 [] []";
      // An insert creates the runner and then resumes it; an edit resumes first and then updates.
      const std::vector<std::string> expected =
          editing ? std::vector<std::string>{"resume " + id, "update " + id + " " + values}
                  : std::vector<std::string>{"create " + id + " " + values, "resume " + id};
      EXPECT_EQ(TakeLog(), expected);
      EXPECT_EQ(tasks.FieldByName("DueDate").AsString() + " " + tasks.FieldByName("DueTime").AsString(), c.fixed);
      // Des holds the runner's description, which the fake builds from the same values after
      // "task".
      EXPECT_EQ(Stored("SELECT DueDate || ' ' || DueTime || ' ' || Des FROM Tasks WHERE TaskID = " + id),
                Value(std::string(c.fixed) + " task " + values));
    }
  }
}

using Fields = std::vector<std::pair<const char*, Value>>;

// A repeat rule that could never run is refused with TaskRefusedError, whose message and Field say
// what to correct.
TEST_F(DataModuleTest, ARepeatRuleThatCannotRunIsRefusedNamingWhatIsWrong) {
  struct Case {
    const char* name;
    Repeat schType;
    Fields fields;
    const char* message;
    TaskField field;  // what a window or command points the user at
  };
  // Worked: WeekDays 128 sets bit 7, past the seven weekday bits 0 to 6; 0b100000001 marks day 9
  // of an 8-day cycle; min()+1 sets bit 63 (day 64) as well as bit 0.
  const Case cases[] = {
      {"weekly without a day", Repeat::Weekly, {{"WeekDays", 0}}, texts::kNoWeekDay, TaskField::WeekDays},
      {"weekly on no day of the week", Repeat::Weekly, {{"WeekDays", 128}}, texts::kNoWeekDay, TaskField::WeekDays},
      {"every 0 days", Repeat::Daily, {{"RepeatEvery", 0}}, texts::kRepeatEveryTooSmall, TaskField::Every},
      {"every -3 weeks",
       Repeat::Weekly,
       {{"RepeatEvery", -3}, {"WeekDays", 1}},
       texts::kRepeatEveryTooSmall,
       TaskField::Every},
      {"no nth week",
       Repeat::MonthNthWeekday,
       {{"NthWeek", 0}, {"NthWeekday", wdMonday}},
       texts::kInvalidNthWeek,
       TaskField::NthWeek},
      {"a sixth week", Repeat::MonthNthWeekday, {{"NthWeek", 6}}, texts::kInvalidNthWeek, TaskField::NthWeek},
      {"an eighth weekday",
       Repeat::MonthNthWeekday,
       {{"NthWeek", 1}, {"NthWeekday", 7}},
       texts::kInvalidNthWeekday,
       TaskField::NthWeekday},
      {"a weekday before Saturday",
       Repeat::MonthNthWeekday,
       {{"NthWeek", kLastNthWeek}, {"NthWeekday", -1}},
       texts::kInvalidNthWeekday,
       TaskField::NthWeekday},
      {"an end before the date",
       Repeat::Daily,
       {{"EndDate", "1403/05/09"}},
       texts::kEndBeforeStart,
       TaskField::EndDate},
      {"an end before the date, typed short",
       Repeat::Monthly,
       {{"EndDate", "1403/5/9"}},
       texts::kEndBeforeStart,
       TaskField::EndDate},
      {"an end in no month", Repeat::Daily, {{"EndDate", "1403/13/01"}}, texts::kInvalidEndDate, TaskField::EndDate},
      {"an end on Esfand 30 of a common year",
       Repeat::Yearly,
       {{"EndDate", "1390/12/30"}},
       texts::kInvalidEndDate,
       TaskField::EndDate},
      {"an end that is no date", Repeat::Daily, {{"EndDate", "fardaa"}}, texts::kInvalidEndDate, TaskField::EndDate},
      {"a negative number of runs", Repeat::Daily, {{"EndTimes", -1}}, texts::kNegativeEndTimes, TaskField::EndTimes},
      {"a cycle without a length",
       Repeat::Cycle,
       {{"CycleDays", 0b1}},
       texts::kInvalidCycleLength,
       TaskField::CycleLength},
      {"a cycle of one day",
       Repeat::Cycle,
       {{"CycleLength", 1}, {"CycleDays", 0b1}},
       texts::kInvalidCycleLength,
       TaskField::CycleLength},
      {"a cycle of 61 days",
       Repeat::Cycle,
       {{"CycleLength", 61}, {"CycleDays", 0b1}},
       texts::kInvalidCycleLength,
       TaskField::CycleLength},
      {"a cycle without a day", Repeat::Cycle, {{"CycleLength", 8}}, texts::kNoCycleDay, TaskField::CycleDays},
      {"a day past the cycle's length",
       Repeat::Cycle,
       {{"CycleLength", 8}, {"CycleDays", 0b100000001}},
       texts::kCycleDayBeyondLength,
       TaskField::CycleDays},
      {"the 64th bit of a cycle's days",
       Repeat::Cycle,
       {{"CycleLength", 60}, {"CycleDays", std::numeric_limits<std::int64_t>::min() + 1}},
       texts::kCycleDayBeyondLength,
       TaskField::CycleDays},
  };
  auto module = Start();
  AddTask(*module, Action::Restart, Repeat::Daily);
  Dataset& tasks = module->TaskTable();
  TakeLog();
  // A snapshot of the stored row, to show that refused edits left it alone.
  const Value stored = Stored("SELECT SchType || ' ' || Des FROM Tasks");
  for (const bool editing : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(editing ? "edit: " : "insert: ") + c.name);
      editing ? tasks.Edit() : tasks.Append();
      tasks.SetFieldValue("TaskType", CodeOf(Action::Shutdown));
      tasks.SetFieldValue("SchType", CodeOf(c.schType));
      tasks.SetFieldValue("DueDate", "1403/05/10");
      tasks.SetFieldValue("DueTime", "10:00");
      for (const auto& [field, value] : c.fields) tasks.SetFieldValue(field, value);
      try {
        tasks.Post();
        ADD_FAILURE() << "posted";
      } catch (const TaskRefusedError& e) {
        EXPECT_STREQ(e.what(), c.message);
        EXPECT_EQ(e.Field(), c.field);
      }
      EXPECT_EQ(tasks.State(), editing ? DatasetState::Edit : DatasetState::Insert);
      // The refused fields stay as typed.
      for (const auto& [field, value] : c.fields) EXPECT_EQ(tasks.FieldByName(field), value) << field;
      tasks.Cancel();
    }
  }
  EXPECT_TRUE(TakeLog().empty());
  EXPECT_EQ(Stored("SELECT count(*) FROM Tasks"), Value(1));
  EXPECT_EQ(Stored("SELECT SchType || ' ' || Des FROM Tasks"), stored);
}

// Each rule holds only where its field has a meaning; what passes is stored in its fixed form
// and is what the runner gets.
TEST_F(DataModuleTest, ARepeatRuleIsStoredInItsFixedFormAndGivenToTheRunner) {
  struct Case {
    const char* name;
    Repeat schType;
    Fields fields;
    const char* given;    // the rule the runner gets, after the row's other values
    const char* endDate;  // EndDate as stored
  };
  // The braced rule lists, in order: every, weekday bits, nth week/nth weekday, end date or '-',
  // end times, run count, work days, holiday skip. So 0b101 prints as 5 and the last Friday as
  // 5/6. A rule left at its defaults adds nothing to the line.
  const Case cases[] = {
      {"every second week on Saturday and Monday",
       Repeat::Weekly,
       {{"RepeatEvery", 2}, {"WeekDays", 0b101}},
       " {2 5 0/0 - 0 0 0 0}",
       nullptr},
      {"the last Friday",
       Repeat::MonthNthWeekday,
       {{"NthWeek", kLastNthWeek}, {"NthWeekday", wdFriday}},
       " {1 0 5/6 - 0 0 0 0}",
       nullptr},
      {"the last day of every third month",
       Repeat::MonthLastDay,
       {{"RepeatEvery", 3}},
       " {3 0 0/0 - 0 0 0 0}",
       nullptr},
      {"daily, no weekday needed", Repeat::Daily, {{"WeekDays", 0}}, "", nullptr},
      {"monthly, no nth week needed", Repeat::Monthly, {{"NthWeek", 0}}, "", nullptr},
      {"an end on the task's own date, typed short",
       Repeat::Daily,
       {{"EndDate", "1403/5/10"}},
       " {1 0 0/0 1403/05/10 0 0 0 0}",
       "1403/05/10"},
      {"an end date left blank", Repeat::Daily, {{"EndDate", ""}}, "", nullptr},
      {"the blank edit mask of an end date", Repeat::Daily, {{"EndDate", " / / "}}, "", nullptr},
      {"three runs on working days but holidays",
       Repeat::Once,
       {{"EndTimes", 3}, {"WorkDays", 2}, {"SkipHolidays", 1}},
       " {1 0 0/0 - 3 0 2 1}",
       nullptr},
  };
  auto module = Start();
  Dataset& tasks = module->TaskTable();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tasks.Append();
    tasks.SetFieldValue("TaskType", CodeOf(Action::Shutdown));
    tasks.SetFieldValue("SchType", CodeOf(c.schType));
    tasks.SetFieldValue("DueDate", "1403/05/10");
    tasks.SetFieldValue("DueTime", "10:30");
    for (const auto& [field, value] : c.fields) tasks.SetFieldValue(field, value);
    TakeLog();
    tasks.Post();
    const std::string id = tasks.FieldByName("TaskID").AsString();
    // The create line carries the fixed values, action 3, the row's repeat code, and the braced
    // rule.
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"create " + id + " 1403/05/10 10:30 3 " +
                                                       std::to_string(CodeOf(c.schType)) + " [] []" + c.given,
                                                   "resume " + id}));
    // EndDate is stored in fixed form, or as NULL when left blank, whether empty or as the edit
    // mask.
    EXPECT_EQ(Stored("SELECT EndDate FROM Tasks WHERE TaskID = " + id), c.endDate ? Value(c.endDate) : Value());
  }
}

// A cycle's days reach the file and the runner whole, the 60th day too; an interval left in
// the row by another rule is stored as none, and a start reads the rule back as it was.
TEST_F(DataModuleTest, ACycleIsStoredWithoutAnIntervalAndReadBackWhole) {
  // Day 1 and day 60, the two ends of the longest cycle.
  const std::int64_t firstAndLast = CycleDayBit(1) | CycleDayBit(kMaxCycleLength);
  // A cycle rule appends "cycle", its length, and the day bits as a decimal integer; it keeps
  // every at 1 and keeps the work-day and holiday settings.
  const std::string given = " {1 0 0/0 - 0 0 1 1 cycle 60:" + std::to_string(firstAndLast) + "}";
  auto module = Start();
  Dataset& tasks = module->TaskTable();
  tasks.Append();
  for (const auto& [field, value] : Fields{{"TaskType", CodeOf(Action::PowerOn)},
                                           {"SchType", CodeOf(Repeat::Cycle)},
                                           {"DueDate", "1403/05/10"},
                                           {"DueTime", "10:30"},
                                           {"RepeatEvery", 3},
                                           {"WorkDays", wkSaturdayToWednesday},
                                           {"SkipHolidays", 1},
                                           {"CycleLength", kMaxCycleLength},
                                           {"CycleDays", firstAndLast}}) {
    tasks.SetFieldValue(field, value);
  }
  TakeLog();
  tasks.Post();
  const std::string id = tasks.FieldByName("TaskID").AsString();
  const std::string created = "create " + id + " 1403/05/10 10:30 1 8 [] []" + given;
  EXPECT_EQ(TakeLog(), (std::vector<std::string>{created, "resume " + id}));
  // The RepeatEvery of 3 has no meaning for a cycle, so it is stored and shown as 1.
  EXPECT_EQ(tasks.FieldByName("RepeatEvery"), Value(1));
  EXPECT_EQ(Stored("SELECT RepeatEvery || ' ' || CycleLength || ' ' || CycleDays FROM Tasks WHERE TaskID = " + id),
            Value("1 60 " + std::to_string(firstAndLast)));
  // Destroying and restarting the module must rebuild the runner with the same line.
  module.reset();
  TakeLog();
  module = Start();
  EXPECT_EQ(TakeLog(), (std::vector<std::string>{created, "resume " + id}));
}

// The runCount the runner gives its task, from the rule it was last given.
std::int32_t RunCountGiven(const TaskRunner& runner) {
  const std::string description = runner.GetDescription();
  const std::size_t open = description.find('{');
  if (open == std::string::npos) return 0;
  std::istringstream rule(description.substr(open + 1));
  std::string token;
  // Tokens one to six are every, weekdays, the nth pair, end date, end times and run count.
  for (int i = 0; i < 6; ++i) rule >> token;
  return std::stoi(token);
}

// RunCounted writes the count straight into the file's row, leaving the current row, any edit
// under way, and the runner alone.
TEST_F(DataModuleTest, ARunCountedGoesIntoTheRowWithoutTouchingTheRunnerOrAChangeUnderWay) {
  auto module = Start();
  AddTask(*module, Action::Shutdown, Repeat::Daily);
  AddTask(*module, Action::Lock, Repeat::Daily);
  Dataset& tasks = module->TaskTable();
  TakeLog();
  const auto count = [&](int id) { return Stored("SELECT RunCount FROM Tasks WHERE TaskID = " + std::to_string(id)); };

  ASSERT_TRUE(tasks.Locate("TaskID", 2));
  module->RunCounted(1, 1);
  EXPECT_EQ(count(1), Value(1));
  // Task 2, located beforehand, stays current.
  EXPECT_EQ(tasks.FieldByName("TaskID"), Value(2));  // the current row stays
  ASSERT_TRUE(tasks.Locate("TaskID", 1));
  EXPECT_EQ(tasks.FieldByName("RunCount"), Value(1));

  // The row being changed keeps what was typed, and its post keeps the newer count.
  tasks.Edit();
  tasks.SetFieldValue("ProgParam", "typed");
  // The count arrives while row 1 is being edited.
  module->RunCounted(1, 2);
  EXPECT_EQ(tasks.State(), DatasetState::Edit);
  EXPECT_EQ(tasks.FieldByName("ProgParam"), Value("typed"));
  EXPECT_EQ(count(1), Value(2));
  // The post keeps count 2 from the file rather than the older value loaded into the edit.
  tasks.Post();
  EXPECT_EQ(Stored("SELECT RunCount || ' ' || ProgParam FROM Tasks WHERE TaskID = 1"), Value("2 typed"));
  // The update sent on that post carries the new count.
  EXPECT_EQ(RunCountGiven(*module->FindTask(1)), 2);

  // Another row being changed is left as it is.
  ASSERT_TRUE(tasks.Locate("TaskID", 2));
  tasks.Edit();
  tasks.SetFieldValue("DueTime", "11:00");
  // Row 2 is under edit; the count for row 1 is written without disturbing it.
  module->RunCounted(1, 3);
  EXPECT_EQ(tasks.State(), DatasetState::Edit);
  EXPECT_EQ(tasks.FieldByName("DueTime"), Value("11:00"));
  EXPECT_EQ(count(1), Value(3));
  tasks.Cancel();

  // Only the runner counts its runs: it was never told of them.
  EXPECT_EQ(TakeLog(),
            (std::vector<std::string>{"resume 1", "update 1 1403/05/10 10:16 3 2 [] [typed] {1 0 0/0 - 0 2 0 0}"}));
}

// A saved change to anything that shapes when or what the task runs resets RunCount to 0; other
// changes keep it.
TEST_F(DataModuleTest, ASavedChangeOfTheRuleStartsTheRunCountAgain) {
  struct Case {
    const char* field;
    Value value;
    bool restarts;
  };
  // Those that keep the count first: each case changes its field from what the ones before left.
  const Case cases[] = {
      {"ProgPath", "/usr/bin/true", false},
      {"ProgParam", "--now", false},
      {"Active", false, false},
      {"Des", "written by hand", false},
      {"DueDate", "1403/5/10", false},  // the same date typed short
      {"RunCount", 0, false},           // the runner's to change, not the user's
      {"DueDate", "1403/05/11", true},
      {"DueTime", "11:00", true},
      {"TaskType", CodeOf(Action::Restart), true},
      {"SchType", CodeOf(Repeat::Monthly), true},
      {"RepeatEvery", 2, true},
      {"WeekDays", 1, true},
      {"NthWeek", 1, true},
      {"NthWeekday", wdTuesday, true},
      {"EndDate", "1404/01/01", true},
      {"EndTimes", 5, true},
      {"WorkDays", wkSaturdayToThursday, true},
      {"SkipHolidays", 1, true},
  };
  auto module = Start();
  AddTask(*module, Action::Shutdown, Repeat::Daily);
  Dataset& tasks = module->TaskTable();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " = " + c.value.AsString());
    // Each case starts with a count of 4, so a kept count and a reset can be told apart.
    module->RunCounted(1, 4);
    tasks.Edit();
    tasks.SetFieldValue(c.field, c.value);
    tasks.Post();
    // Worked: RunCount set to 0 by the user is ignored and 4 stays, while a new DueTime resets it
    // to 0.
    const int expected = c.restarts ? 0 : 4;
    EXPECT_EQ(Stored("SELECT RunCount FROM Tasks WHERE TaskID = 1"), Value(expected));
    EXPECT_EQ(tasks.FieldByName("RunCount"), Value(expected));
    EXPECT_EQ(RunCountGiven(*module->FindTask(1)), expected);
  }
}

// A postponement is written into the row at once, like a run counted, and a post keeps the
// file's, whatever the row in memory holds, unless the rule changes or the post sets one itself.
TEST_F(DataModuleTest, APostponementLastsThroughEditsOfTheSameRuleOnly) {
  struct Case {
    const char* field;
    Value value;
    bool clears;
  };
  const Case cases[] = {
      {"ProgParam", "--now", false},
      {"Active", false, false},
      {"Des", "written by hand", false},
      {"PostponedTo", 1722430000, false},  // the post's own moment stands
      {"PostponedTo", Value(), true},      // and so does its own clearing
      {"DueTime", "11:00", true},
      {"SchType", CodeOf(Repeat::Monthly), true},
      {"EndTimes", 5, true},
  };
  auto module = Start();
  AddTask(*module, Action::Shutdown, Repeat::Daily);
  Dataset& tasks = module->TaskTable();
  const auto stored = [&] { return Stored("SELECT PostponedTo FROM Tasks WHERE TaskID = 1"); };
  EXPECT_EQ(stored(), Value());
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " = " + (c.value.IsNull() ? "null" : c.value.AsString()));
    // The moment is set afresh before every case.
    module->PostponeTask(1, 1722429000);
    EXPECT_EQ(tasks.FieldByName("PostponedTo"), Value(1722429000));
    tasks.Edit();
    tasks.SetFieldValue(c.field, c.value);
    tasks.Post();
    Value expected(1722429000);
    // A post that sets PostponedTo itself keeps its own value, NULL included.
    if (std::string_view(c.field) == "PostponedTo") expected = c.value;
    if (c.clears) expected = Value();
    EXPECT_EQ(stored(), expected);
    EXPECT_EQ(tasks.FieldByName("PostponedTo"), expected);
  }
  // Written while the row is being changed: the change stays under way, and its post keeps the
  // moment; ended meanwhile, the post does not bring it back.
  using Moment = std::optional<std::int64_t>;
  // First pass: cleared beforehand, set during the edit, kept by the post. Second pass: set
  // beforehand, cleared during the edit, and the post does not bring it back.
  for (const Moment moment : {Moment(1722429000), Moment()}) {
    module->PostponeTask(1, moment ? Moment() : Moment(1722429000));
    tasks.Edit();
    tasks.SetFieldValue("ProgParam", "typed");
    module->PostponeTask(1, moment);
    EXPECT_EQ(tasks.State(), DatasetState::Edit);
    EXPECT_EQ(tasks.FieldByName("ProgParam"), Value("typed"));
    tasks.Post();
    EXPECT_EQ(stored(), moment ? Value(*moment) : Value());
  }
}

// Rows written in another form are given to the runners in fixed form, and a post stores the fixed
// form even when nothing else changed.
TEST_F(DataModuleTest, ARowStoredInAnotherFormRunsInItsFixedFormAndIsStoredSoWhenEdited) {
  Sql("INSERT INTO Tasks (TaskID, DueDate, DueTime, TaskType, SchType, Active) VALUES "
      "(1, '1403/6/1', '9:5', 3, 2, 1), (2, '1403/06/1 ', '07:30:15', 4, 1, 1)");
  auto module = Start();
  EXPECT_EQ(TakeLog(), (std::vector<std::string>{"create 1 1403/06/01 09:05 3 2 [] []", "resume 1",
                                                 "create 2 1403/06/01 07:30 4 1 [] []", "resume 2"}));
  Dataset& tasks = module->TaskTable();

  // Saved with only its state changed, the row keeps the fixed form.
  ASSERT_TRUE(tasks.Locate("TaskID", 1));
  tasks.Edit();
  tasks.SetFieldValue("Active", false);
  tasks.Post();
  // Deactivating pauses the runner, then an update sends the fixed values.
  EXPECT_EQ(TakeLog(), (std::vector<std::string>{"pause 1", "update 1 1403/06/01 09:05 3 2 [] []"}));
  EXPECT_EQ(Stored("SELECT DueDate || ' ' || DueTime FROM Tasks WHERE TaskID = 1"), Value("1403/06/01 09:05"));

  // A save that fails puts the runner back to the fixed form of the row as stored.
  ASSERT_TRUE(tasks.Locate("TaskID", 2));
  tasks.Edit();
  // Code 11 passes the module's checks but the schema refuses it, so the post fails after the
  // runner has already changed.
  tasks.SetFieldValue("TaskType", 11);
  EXPECT_THROW(tasks.Post(), DatabaseError);
  // The runner is first updated to 11, then resumed and updated back to the stored row's values.
  EXPECT_EQ(TakeLog(), (std::vector<std::string>{"resume 2", "update 2 1403/06/01 07:30 11 1 [] []", "resume 2",
                                                 "update 2 1403/06/01 07:30 4 1 [] []"}));
  tasks.Cancel();
}

// A new row without TaskType fails conversion; the message names the table and field, and the row
// stays in insert with no runner made.
TEST_F(DataModuleTest, AMissingTypeRefusesThePostNamingTheField) {
  auto module = Start();
  Dataset& tasks = module->TaskTable();
  tasks.Append();
  tasks.SetFieldValue("SchType", CodeOf(Repeat::Daily));
  try {
    tasks.Post();
    ADD_FAILURE() << "posted";
  } catch (const ConvertError& e) {
    EXPECT_NE(std::string(e.what()).find("Tasks.TaskType"), std::string::npos) << e.what();
  }
  EXPECT_EQ(tasks.State(), DatasetState::Insert);
  EXPECT_TRUE(TakeLog().empty());
}

// Each kind of post or delete maps to runner calls in a set order.
TEST_F(DataModuleTest, PostsAndDeletesDriveTheRunners) {
  auto module = Start();
  Dataset& tasks = module->TaskTable();
  const auto des = [&] { return Stored("SELECT Des FROM Tasks WHERE TaskID = 1"); };

  AddTask(*module, Action::Shutdown, Repeat::Daily);
  // An active new task gives create then resume, and Des stores the description.
  EXPECT_EQ(TakeLog(), (std::vector<std::string>{"create 1 1403/05/10 10:16 3 2 [] []", "resume 1"}));
  EXPECT_EQ(des(), Value("task 1403/05/10 10:16 3 2 [] []"));

  tasks.Edit();
  tasks.SetFieldValue("DueTime", "22:30");
  tasks.SetFieldValue("ProgPath", "/usr/bin/true");
  tasks.Post();
  // Edits resume first and update after.
  EXPECT_EQ(TakeLog(), (std::vector<std::string>{"resume 1", "update 1 1403/05/10 22:30 3 2 [/usr/bin/true] []"}));
  EXPECT_EQ(des(), Value("task 1403/05/10 22:30 3 2 [/usr/bin/true] []"));

  tasks.Edit();
  tasks.SetFieldValue("Active", false);
  tasks.Post();
  // Deactivating pauses before the update.
  EXPECT_EQ(TakeLog(), (std::vector<std::string>{"pause 1", "update 1 1403/05/10 22:30 3 2 [/usr/bin/true] []"}));
  // The fake reports whether it was last paused.
  EXPECT_TRUE(dynamic_cast<FakeTaskRunner&>(*module->FindTask(1)).Paused());

  tasks.Edit();
  tasks.SetFieldValue("Active", true);
  tasks.Post();
  EXPECT_EQ(TakeLog(), (std::vector<std::string>{"resume 1", "update 1 1403/05/10 22:30 3 2 [/usr/bin/true] []"}));

  // A task saved inactive is created paused: it never acts.
  AddTask(*module, Action::Restart, Repeat::Once, false);
  EXPECT_EQ(TakeLog(), (std::vector<std::string>{"create 2 1403/05/10 10:16 2 1 [] []", "pause 2"}));

  ASSERT_TRUE(tasks.Locate("TaskID", 1));
  tasks.Delete();
  // Deleting only terminates the runner; the row is gone from the file.
  EXPECT_EQ(TakeLog(), (std::vector<std::string>{"terminate 1"}));
  EXPECT_TRUE(Stored("SELECT TaskID FROM Tasks WHERE TaskID = 1").IsNull());
  EXPECT_EQ(module->TaskList().size(), 2u);  // an ended runner leaves through RemoveTask
}

// At start, rows are read in TaskID order (2, 4, 9, though inserted as 4, 2, 9); each runner is
// created and then paused or resumed according to Active.
TEST_F(DataModuleTest, StoredTasksGetARunnerEachInTableOrderPausedWhenInactive) {
  Sql("INSERT INTO Tasks (TaskID, DueDate, DueTime, TaskType, SchType, ProgPath, Active) VALUES "
      "(4, '1403/06/01', '08:00', 9, 3, 'xdg-open', 1), (2, '1403/05/11', '07:30', 3, 1, NULL, 0), "
      "(9, '1404/01/01', '00:00', 1, 4, NULL, 1)");
  auto module = Start();
  EXPECT_EQ(TakeLog(), (std::vector<std::string>{"create 2 1403/05/11 07:30 3 1 [] []", "pause 2",
                                                 "create 4 1403/06/01 08:00 9 3 [xdg-open] []", "resume 4",
                                                 "create 9 1404/01/01 00:00 1 4 [] []", "resume 9"}));
  ASSERT_EQ(module->TaskList().size(), 3u);
  EXPECT_EQ(module->TaskList()[1]->TaskID(), 4);
  // The dataset is left on its first row.
  EXPECT_EQ(module->TaskTable().FieldByName("TaskID"), Value(2));  // the first row is current
}

// A runner that cannot be made at start is reported once; its row is kept and the other runners
// still start.
TEST_F(DataModuleTest, ARunnerThatCannotBeMadeAtStartCostsNoRow) {
  Sql("INSERT INTO Tasks (TaskID, DueDate, DueTime, TaskType, SchType) VALUES "
      "(1, '1403/06/01', '08:00', 2, 2), (2, '1403/06/01', '08:00', 2, 2), (3, '1403/06/01', '08:00', 2, 2)");
  // The fake fails creation for task 2 only.
  runners.failFor = 2;
  auto module = Start();
  ASSERT_EQ(module->TaskList().size(), 2u);
  EXPECT_EQ(module->FindTask(2), nullptr);
  ASSERT_EQ(reported.size(), 1u);
  EXPECT_NE(reported[0].find("task 2"), std::string::npos);
  EXPECT_EQ(Stored("SELECT count(*) FROM Tasks"), Value(3));
  // Saving the task again gives it a runner.
  runners.failFor = -1;
  ASSERT_TRUE(module->TaskTable().Locate("TaskID", 2));
  module->TaskTable().Edit();
  module->TaskTable().SetFieldValue("DueTime", "09:00");
  module->TaskTable().Post();
  ASSERT_NE(module->FindTask(2), nullptr);
}

// A post the file refuses unwinds its runner: a new one is destroyed, and an edited one is
// restored from the stored row.
TEST_F(DataModuleTest, AWriteThatFailsTakesNoRowAndUndoesTheRunnerChange) {
  auto module = Start();
  Dataset& tasks = module->TaskTable();
  AddTask(*module, Action::Shutdown, Repeat::Daily);
  TakeLog();

  // The schema allows action codes 1 to 10 only: the insert fails after its runner was made.
  tasks.Append();
  tasks.SetFieldValue("TaskType", 11);
  tasks.SetFieldValue("SchType", CodeOf(Repeat::Daily));
  EXPECT_THROW(tasks.Post(), DatabaseError);
  // The failed insert made runner 2 and then destroyed it; the row stays in insert with its
  // values.
  EXPECT_EQ(TakeLog(), (std::vector<std::string>{"create 2 1403/05/10 10:16 11 2 [] []", "destroy 2"}));
  EXPECT_EQ(tasks.State(), DatasetState::Insert);
  EXPECT_EQ(tasks.FieldByName("TaskType"), Value(11));
  // Only the first task's runner remains listed.
  EXPECT_EQ(module->TaskList().size(), 1u);
  tasks.SetFieldValue("TaskType", CodeOf(Action::Lock));
  // The retried post gets id 2 again, so a failed insert raises no mark.
  tasks.Post();
  EXPECT_EQ(TakeLog(), (std::vector<std::string>{"create 2 1403/05/10 10:16 4 2 [] []", "resume 2"}));

  // An edit that fails puts the runner back as the stored row says.
  ASSERT_TRUE(tasks.Locate("TaskID", 1));
  tasks.Edit();
  tasks.SetFieldValue("TaskType", 11);
  tasks.SetFieldValue("Active", false);
  EXPECT_THROW(tasks.Post(), DatabaseError);
  // Pause and update for the edit, then resume and update back to the stored values.
  EXPECT_EQ(TakeLog(), (std::vector<std::string>{"pause 1", "update 1 1403/05/10 10:16 11 2 [] []", "resume 1",
                                                 "update 1 1403/05/10 10:16 3 2 [] []"}));
  EXPECT_EQ(tasks.State(), DatasetState::Edit);
  EXPECT_FALSE(dynamic_cast<FakeTaskRunner&>(*module->FindTask(1)).Paused());
  EXPECT_EQ(Stored("SELECT TaskType || ' ' || Active || ' ' || Des FROM Tasks WHERE TaskID = 1"),
            Value("3 1 task 1403/05/10 10:16 3 2 [] []"));
}

TEST_F(DataModuleTest, ADeleteThatFailsLeavesTheRowAndItsRunner) {
  auto module = Start();
  AddTask(*module, Action::Shutdown, Repeat::Daily);
  // The trigger aborts every delete on Tasks.
  Sql("CREATE TRIGGER keep BEFORE DELETE ON Tasks BEGIN SELECT RAISE(ABORT, 'kept by the test'); END");
  TakeLog();
  Dataset& tasks = module->TaskTable();
  // The delete fails before any runner call, so the runner and the row both stay.
  EXPECT_THROW(tasks.Delete(), DatabaseError);
  EXPECT_TRUE(TakeLog().empty());
  EXPECT_EQ(tasks.RecordCount(), 1u);
  EXPECT_NE(module->FindTask(1), nullptr);
  EXPECT_EQ(Stored("SELECT count(*) FROM Tasks"), Value(1));
}

// A settings row no post of ours writes (changed by hand, by an older copy) still starts the
// program: a warning lead it cannot hold is no lead, and is said once.
TEST_F(DataModuleTest, AWarningLeadTheFileCannotHoldStartsWithNone) {
  // Worked: 4294967296 is 2^32, too large for 32 bits; -5 is negative; 'soon' is text.
  for (const char* snooze : {"4294967296", "-5", "'soon'"}) {
    SCOPED_TRACE(snooze);
    Sql(std::string("UPDATE Config SET Snooze = ") + snooze);
    reported.clear();
    // Set to a nonzero value so that a reset to 0 by the start is visible.
    WarningLeadSeconds = 30;
    auto module = Start();
    EXPECT_EQ(WarningLeadSeconds, 0);
    // One report per start, and the start still succeeds.
    EXPECT_EQ(reported.size(), 1u);
  }
}

// The settings a post refuses: a page the main window does not have.
TEST_F(DataModuleTest, ADefaultTabNoPageHasIsRefused) {
  auto module = Start();
  Dataset& config = module->ConfigTable();
  // -1, one past the last tab, and 2^32 are refused; kLastDefaultTab itself is accepted below.
  for (const std::int64_t tab : {std::int64_t{-1}, std::int64_t{kLastDefaultTab} + 1, std::int64_t{4294967296}}) {
    SCOPED_TRACE(tab);
    config.Edit();
    config.SetFieldValue("DefaultTab", Value(tab));
    try {
      config.Post();
      ADD_FAILURE() << "posted";
    } catch (const Error& e) {
      EXPECT_STREQ(e.what(), texts::kInvalidDefaultTab);
    }
    // Cancel restores the row so the next case edits afresh.
    config.Cancel();
  }
  config.Edit();
  config.SetFieldValue("DefaultTab", kLastDefaultTab);
  EXPECT_NO_THROW(config.Post());
}

// The runners hear of each new value, which moves their warnings, and of nothing else.
TEST_F(DataModuleTest, WarningLeadFollowsTheConfigRowWhenItIsPosted) {
  Sql("UPDATE Config SET Snooze = 45");
  auto module = Start();
  EXPECT_EQ(WarningLeadSeconds, 45);
  // The count of notifications before the change, so that only later ones are counted.
  const int told = runners.warningLeadChanges;
  Dataset& config = module->ConfigTable();
  config.Edit();
  config.SetFieldValue("Snooze", 90);
  EXPECT_EQ(WarningLeadSeconds, 45);  // not before the post
  config.Post();
  EXPECT_EQ(WarningLeadSeconds, 90);
  EXPECT_EQ(runners.warningLeadChanges, told + 1);
  config.Edit();
  config.SetFieldValue("Snooze", 5);
  config.Cancel();
  // A cancelled edit leaves the lead as posted.
  EXPECT_EQ(WarningLeadSeconds, 90);
  config.Edit();
  config.SetFieldValue("RunMinimized", 1);
  config.Post();
  // A post that leaves Snooze as it was tells the runners nothing.
  EXPECT_EQ(runners.warningLeadChanges, told + 1);
}

TEST_F(DataModuleTest, StatementsCarryTheirValuesAsParameters) {
  auto module = Start();
  // Values are bound as parameters: the string "5 OR 1=1" is compared as text and matches no row.
  EXPECT_EQ(module->ExecuteStatement("SELECT Command FROM Modems WHERE ModemID = ?", {5}).First(), Value("reboot"));
  EXPECT_TRUE(module->ExecuteStatement("SELECT Command FROM Modems WHERE ModemID = ?", {"5 OR 1=1"}).First().IsNull());
  const ResultSet run = module->ExecuteStatement("SELECT RunMinimized FROM Config LIMIT 1");
  // The result carries its column names along with its rows.
  EXPECT_EQ(run.Columns, std::vector<std::string>{"RunMinimized"});
  EXPECT_EQ(run.First(), Value(0));
  // The quote and comment marker are stored literally, as part of the value.
  module->ExecuteStatement("UPDATE Config SET TNHost = ?", {"192.168.1.1'; --"});
  EXPECT_EQ(Stored("SELECT TNHost FROM Config"), Value("192.168.1.1'; --"));
}

// At exit each runner is terminated and then destroyed, no row is deleted, and the database is the
// only file left, owner-only and in delete journal mode.
TEST_F(DataModuleTest, AnOrderlyExitKeepsEveryRowAndLeavesOneOwnerOnlyFile) {
  {
    auto module = Start();
    AddTask(*module, Action::Shutdown, Repeat::Daily);
    AddTask(*module, Action::RunProgram, Repeat::Monthly, false);
    AddTask(*module, Action::ModemReboot, Repeat::Yearly);
    TakeLog();
  }
  // Destroying a runner at exit never deletes its row.
  EXPECT_EQ(TakeLog(), (std::vector<std::string>{"terminate 1", "destroy 1", "terminate 2", "destroy 2", "terminate 3",
                                                 "destroy 3"}));
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) files.push_back(entry.path().filename());
  // No journal or other side file stays beside the database.
  EXPECT_EQ(files, std::vector<std::string>{"Zorvat.dat"});
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // In delete mode SQLite removes the rollback journal at the end of each transaction, which is
  // why only one file remains.
  EXPECT_EQ(Stored("PRAGMA journal_mode"), Value("delete"));

  // A restart rebuilds the runners from the rows kept, with inactive task 2 paused.
  auto module = Start();
  EXPECT_EQ(TakeLog(), (std::vector<std::string>{"create 1 1403/05/10 10:16 3 2 [] []", "resume 1",
                                                 "create 2 1403/05/10 10:16 9 3 [] []", "pause 2",
                                                 "create 3 1403/05/10 10:16 10 4 [] []", "resume 3"}));
}

// At start and again at exit, the startup entry is written when LoadAtStartup is stored as 1 and
// removed when it is 0; an unposted edit of the flag changes neither.
TEST_F(DataModuleTest, TheStartAndTheExitWriteOrRemoveTheStartupEntryAsTheUserChose) {
  struct Case {
    int stored;
    std::optional<int> unposted;
    bool remove;
  };
  // Each case gives the stored flag, an optional unposted change, and the removal expected at both
  // calls.
  const Case cases[] = {{1, std::nullopt, false}, {0, std::nullopt, true}, {1, 0, false}, {0, 1, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    Sql("UPDATE Config SET LoadAtStartup = " + std::to_string(c.stored));
    startupCalls.clear();
    {
      auto module = Start();
      EXPECT_EQ(startupCalls, (std::vector<StartupCall>{{"", false, c.remove}}));
      startupCalls.clear();
      if (c.unposted) {
        module->ConfigTable().Edit();
        module->ConfigTable().SetFieldValue("LoadAtStartup", *c.unposted);
      }
    }
    EXPECT_EQ(startupCalls, (std::vector<StartupCall>{{"", false, c.remove}}));
  }
}

// The bytes of a file, or nothing when there is no file.
std::optional<std::string> Contents(const std::filesystem::path& path) {
  // Returns nullopt for a missing file or a folder, so these differ from an empty file.
  if (!std::filesystem::is_regular_file(path)) return std::nullopt;
  return test::ReadFile(path);
}

// A missing or invalid database is refused with InvalidDatabaseError; the file, or its absence, is
// left as it was, and no runner is made.
TEST_F(DataModuleTest, AMissingOrInvalidFileIsRefusedAndLeftAsItWas) {
  struct Case {
    const char* name;
    std::function<void(const std::filesystem::path&)> make;
  };
  const auto truncate = [](std::size_t size) {
    return [size](const std::filesystem::path& p) { std::filesystem::resize_file(p, size); };
  };
  const auto sql = [](std::string text) {
    return [text](const std::filesystem::path& p) { Connection::OpenExisting(p.string()).Execute(text); };
  };
  const Case cases[] = {
      {"missing", [](const std::filesystem::path& p) { std::filesystem::remove(p); }},
      {"empty", truncate(0)},
      {"text", [](const std::filesystem::path& p) { test::WriteFile(p, "not a database\n"); }},
      {"header only", truncate(100)},
      {"first page only", truncate(4096)},
      {"no Modems table", sql("DROP TABLE Modems")},
      {"column missing", sql("ALTER TABLE Tasks DROP COLUMN ProgParam")},
      {"no Config row", sql("DELETE FROM Config")},
      // A newer program's file, and a version no program of ours wrote.
      {"no History table", sql("DROP TABLE History")},
      {"a later schema version", sql("PRAGMA user_version = " + std::to_string(kSchemaVersion + 1))},
      {"a negative schema version", sql("PRAGMA user_version = -1")},
      {"damaged rows",
       [](const std::filesystem::path& p) {
         std::string bytes = test::ReadFile(p);
         std::fill(bytes.begin() + 3 * 4096, bytes.end(), '\xff');  // the pages after Config's
         test::WriteFile(p, bytes);
       }},
      {"a folder",
       [](const std::filesystem::path& p) {
         std::filesystem::remove(p);
         std::filesystem::create_directory(p);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // remove_all clears any folder a previous case made at the path.
    std::filesystem::remove_all(path);
    test::CopyDeliveredDatabase(path);
    c.make(path);
    const auto before = Contents(path);
    try {
      Start();
      ADD_FAILURE() << "opened";
    } catch (const InvalidDatabaseError& e) {
      EXPECT_EQ(e.what(), kInvalidDatabase);
      // The user sees the set text; Detail holds what was wrong.
      EXPECT_FALSE(e.Detail().empty());
    }
    EXPECT_EQ(Contents(path), before);
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) files.push_back(entry.path().filename());
    // No file is created where none was, and no side file is left behind.
    EXPECT_EQ(files, before || std::filesystem::is_directory(path) ? std::vector<std::string>{"Zorvat.dat"}
                                                                   : std::vector<std::string>{});
    EXPECT_TRUE(runners.log.empty());
  }
}

// Another program amid a write holds the file for a moment: the start waits for it rather than
// calling the file invalid.
TEST_F(DataModuleTest, AStartWaitsForAnotherConnectionsWriteToEnd) {
  for (const char* begin : {"BEGIN IMMEDIATE", "BEGIN EXCLUSIVE"}) {
    SCOPED_TRACE(begin);
    // The other connection takes the write lock and commits after a second, and Start must wait
    // for it rather than fail.
    const Connection other = Connection::OpenExisting(path.string());
    other.Execute(begin);
    other.Execute("UPDATE Tasks SET Des = 'written meanwhile'");
    other.Execute(
        "INSERT INTO Tasks (TaskID, DueDate, DueTime, TaskType, SchType) VALUES (7, '1403/05/10', '22:30', 3, 2)");
    std::thread commit([&other] {
      std::this_thread::sleep_for(std::chrono::seconds(1));
      other.Execute("COMMIT");
    });
    std::unique_ptr<DataModule> module;
    EXPECT_NO_THROW(module = Start());
    commit.join();
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(module->ConfigTable().RecordCount(), 1u);
    // Start saw the committed insert of task 7.
    EXPECT_EQ(Stored("SELECT group_concat(TaskID) FROM Tasks"), Value("7"));
    module.reset();
    // Empties Tasks so the next pass starts the same way.
    Sql("DELETE FROM Tasks");
  }
}

// A child posting tasks is killed mid-stream; every id it reported as posted must be in a file
// that passes integrity_check.
TEST_F(DataModuleTest, AProcessKilledAmidPostsLeavesAWholeFileWithEveryCommittedRow) {
  int pipeFds[2];
  ASSERT_EQ(::pipe(pipeFds), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(pipeFds[0]);
    auto module = Start();
    for (int i = 0; i < 200000; ++i) {
      AddTask(*module, Action::Shutdown, Repeat::Daily);
      const auto id = static_cast<std::int32_t>(module->TaskTable().FieldByName("TaskID").AsInteger());
      // An id goes to the pipe only after Post has returned, so each id read was committed.
      if (::write(pipeFds[1], &id, sizeof id) != sizeof id) ::_exit(2);
    }
    ::_exit(1);
  }
  ::close(pipeFds[1]);
  std::set<std::int32_t> committed;
  std::int32_t id = 0;
  while (committed.size() < 3000 && ::read(pipeFds[0], &id, sizeof id) == sizeof id) committed.insert(id);
  ::kill(child, SIGKILL);
  while (::read(pipeFds[0], &id, sizeof id) == sizeof id) committed.insert(id);
  ::close(pipeFds[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // Ending by signal shows the kill landed while posts were still under way.
  ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended by itself with " << status;
  ASSERT_GE(committed.size(), 3000u);

  const Connection check = Connection::OpenExisting(path.string());
  // SQLite answers with the single text "ok" when it finds no damage.
  EXPECT_EQ(check.QueryValue("PRAGMA integrity_check"), Value("ok"));
  Statement ids = check.Prepare("SELECT TaskID FROM Tasks");
  std::set<std::int32_t> stored;
  while (ids.Step()) stored.insert(static_cast<std::int32_t>(ids.Column(0).AsInteger()));
  // Ids the child posted after the parent's last read may also be stored; only those reported must
  // be.
  for (const std::int32_t c : committed) ASSERT_TRUE(stored.count(c)) << "task " << c << " was lost";
  // The module opens the file left by the kill without refusing it.
  EXPECT_NO_THROW(Start());
}

}  // namespace
}  // namespace zorvat
