#include "core/control/task_commands.h"

#include <gtest/gtest.h>

#include <ctime>

#include "core/control/control_texts.h"
#include "core/control/describing_runner.h"
#include "core/control/stored_tasks.h"
#include "core/scheduler/scheduled_runner.h"
#include "core/scheduler/scheduler.h"
#include "core/store/store_texts.h"
#include "fakes/queued_main_thread.h"
#include "support/delivered_database.h"
#include "support/old_database.h"
#include "support/temp_dir.h"

namespace zorvat {
namespace {

using namespace std::string_literals;

// Tehran keeps +03:30 all year, so the expected moments hold whatever zone the machine has.
class TaskCommandsTest : public testing::Test {
 protected:
  void SetUp() override {
    ::tzset();
    clock.Set(test::LocalTime(2024, 7, 31, 10, 15, 30));  // Wednesday 1403/05/10
    test::CopyDeliveredDatabase(path);
  }
  void TearDown() override {
    commands.reset();
    module.reset();
  }

  void Start() {
    module = std::make_unique<DataModule>(DataModuleServices{clock, runners, path.string(), {}, {}});
    commands = std::make_unique<TaskCommands>(*module, clock, holidays);
  }

  struct Result {
    int status;
    std::string out;
    std::string err;
  };
  Result Run(const std::vector<std::string>& arguments) {
    Result result{};
    try {
      result.status = commands->Execute(ParseCommandLine(arguments), result.out, result.err);
    } catch (const CommandError& e) {
      result.status = e.Status();
      result.err = std::string(e.what()) + "\n";
    }
    return result;
  }

  // Runs SQL on a connection of its own, as another program would.
  void Sql(const std::string& sql) const { Connection::OpenExisting(path.string()).Execute(sql); }
  Value Stored(const std::string& sql) const { return Connection::OpenExisting(path.string()).QueryValue(sql); }

  test::ScopedZone zone{"Asia/Tehran"};
  test::TempDir dir;
  std::filesystem::path path = dir / "Zorvat.dat";
  ManualClock clock{Clock::time_point{}};
  DescribingRunnerFactory runners;
  Holidays holidays;
  std::unique_ptr<DataModule> module;
  std::unique_ptr<TaskCommands> commands;
};

// A stored task as the file holds it, for comparing what a command wrote.
const char kStoredTask[] =
    "SELECT group_concat(TaskID || ' ' || DueDate || ' ' || DueTime || ' ' || TaskType || ' ' || SchType || ' ' || "
    "Active || ' ' || RepeatEvery || ' ' || WeekDays || ' ' || NthWeek || ' ' || NthWeekday || ' ' || "
    "ifnull(EndDate, '-') || ' ' || EndTimes || ' ' || WorkDays || ' ' || SkipHolidays || ' ' || "
    "ifnull(ProgPath, '-') || ' ' || ifnull(ProgParam, '-') || ' ' || (length(Des) > 0), '; ') FROM Tasks";

TEST_F(TaskCommandsTest, ListJsonGivesEveryFieldAndTheNextRunInLatinDigits) {
  Sql("INSERT INTO Tasks (TaskID, Des, DueDate, DueTime, TaskType, SchType, Active) VALUES "
      "(1, 'say \"hi\"', '1403/05/10', '11:00', 4, 1, 1), "
      "(2, 'خاموش', '1403/05/01', '09:00', 3, 2, 0), "
      "(4, NULL, '1403/05/01', '09:00', 2, 1, 1)");
  Sql("INSERT INTO Tasks (TaskID, Des, DueDate, DueTime, TaskType, SchType, ProgPath, ProgParam, WeekDays, EndDate, "
      "EndTimes, RunCount, WorkDays, SkipHolidays) VALUES "
      "(3, 'run', '1403/05/01', '08:00', 9, 5, '/usr/bin/tool', '-a \\ b', 5, '1403/06/31', 5, 2, 1, 1)");
  Sql("INSERT INTO Tasks (TaskID, Des, DueDate, DueTime, TaskType, SchType, NthWeek, NthWeekday, RepeatEvery) VALUES "
      "(5, '', '1403/05/01', '20:00', 10, 7, 5, 6, 1)");
  Start();
  const Result result = Run({"list", "--json"});
  EXPECT_EQ(result.status, kExitSuccess);
  EXPECT_EQ(result.err, "");
  const std::string common = R"("times":0,"runs":0,"workdays":"all","skip_holidays":false})";
  EXPECT_EQ(result.out,
            "["
            R"({"id":1,"active":true,"action":"lock","rule":{"repeat":"once","every":1,"until":null,)" + common +
                R"(,"date":"1403/05/10","time":"11:00","next":"2024-07-31T11:00:00+03:30",)"
                R"("next_solar":"1403/05/10 11:00","description":"say \"hi\""},)"
                R"({"id":2,"active":false,"action":"shutdown","rule":{"repeat":"daily","every":1,"until":null,)" +
                common +
                R"(,"date":"1403/05/01","time":"09:00","next":null,"next_solar":null,"description":"خاموش"},)"
                // Saturday and Monday; the next is Saturday 1403/05/13
                R"({"id":3,"active":true,"action":"run","rule":{"repeat":"weekly","every":1,)"
                R"("weekdays":["sat","mon"],"until":"1403/06/31","times":5,"runs":2,"workdays":"sat-wed",)"
                R"("skip_holidays":true},"date":"1403/05/01","time":"08:00","next":"2024-08-03T08:00:00+03:30",)"
                R"("next_solar":"1403/05/13 08:00","program":"/usr/bin/tool","args":"-a \\ b","description":"run"},)"
                // a one-time task whose minute has passed runs no more
                R"({"id":4,"active":true,"action":"restart","rule":{"repeat":"once","every":1,"until":null,)" +
                common +
                R"(,"date":"1403/05/01","time":"09:00","next":null,"next_solar":null,"description":""},)"
                // the last Friday of Mordad 1403 is the 26th
                R"({"id":5,"active":true,"action":"modem-reboot","rule":{"repeat":"nth","every":1,"nth":"last",)"
                R"("weekday":"fri","until":null,)" +
                common +
                R"(,"date":"1403/05/01","time":"20:00","next":"2024-08-16T20:00:00+03:30",)"
                R"("next_solar":"1403/05/26 20:00","description":""})"
                "]\n");

  const Result text = Run({"list"});
  EXPECT_EQ(text.out,
            "1\ton\tlock\t1403/05/10 11:00\tsay \"hi\"\n"
            "2\toff\tshutdown\t-\tخاموش\n"
            "3\ton\trun\t1403/05/13 08:00\trun\n"
            "4\ton\trestart\t-\t\n"
            "5\ton\tmodem-reboot\t1403/05/26 20:00\t\n");
}

TEST_F(TaskCommandsTest, NextIsTheActiveTaskThatRunsFirstAndNullWhenNoneRuns) {
  Start();
  EXPECT_EQ(Run({"next", "--json"}).out, "null\n");
  EXPECT_EQ(Run({"next"}).out, "");

  // An inactive task earlier than all, and two at the same minute: the lower number wins.
  Sql("INSERT INTO Tasks (TaskID, Des, DueDate, DueTime, TaskType, SchType, Active) VALUES "
      "(1, 'a', '1403/05/10', '12:00', 4, 2, 1), (2, 'b', '1403/05/10', '10:30', 3, 2, 0), "
      "(3, 'c', '1403/05/10', '11:00', 4, 1, 1), (4, 'd', '1403/05/10', '11:00', 5, 2, 1)");
  module->TaskTable().Refresh();
  const Result result = Run({"next", "--json"});
  EXPECT_EQ(result.status, kExitSuccess);
  EXPECT_EQ(result.out, R"({"id":3,"active":true,"action":"lock","rule":{"repeat":"once","every":1,"until":null,)"
                        R"("times":0,"runs":0,"workdays":"all","skip_holidays":false},"date":"1403/05/10",)"
                        R"("time":"11:00","next":"2024-07-31T11:00:00+03:30","next_solar":"1403/05/10 11:00",)"
                        R"("description":"c"})"
                        "\n");
  EXPECT_EQ(Run({"next"}).out, "3\ton\tlock\t1403/05/10 11:00\tc\n");
}

// A run put off from its warning: both ways `list` and `next` work without a running copy, and
// the running copy's own runners, made as the program makes them, show the moment it was put
// off to, as the window's list does; one already gone leaves the rule to say.
TEST_F(TaskCommandsTest, ListAndNextShowAPostponedRunWhereverTheyAreRun) {
  const auto epoch = [](Clock::time_point moment) {
    return std::to_string(std::chrono::duration_cast<std::chrono::seconds>(moment.time_since_epoch()).count());
  };
  // Now 10:15:30 on 1403/05/10.
  Sql("INSERT INTO Tasks (TaskID, Des, DueDate, DueTime, TaskType, SchType, Active, PostponedTo) VALUES "
      "(1, 'a', '1403/05/10', '11:00', 4, 2, 1, " + epoch(test::LocalTime(2024, 7, 31, 11, 10)) + "), "
      "(2, 'b', '1403/05/10', '12:00', 4, 1, 1, " + epoch(test::LocalTime(2024, 7, 31, 11, 20, 30)) + "), "
      "(3, 'c', '1403/05/01', '10:30', 4, 2, 1, " + epoch(test::LocalTime(2024, 7, 31, 10, 0)) + "), "
      "(4, 'd', '1403/05/10', '10:40', 4, 2, 1, NULL)");
  // A moment within a minute counts from the start of the next, as the runner counts it.
  const std::string expected =
      "1\ton\tlock\t1403/05/10 11:10\ta\n"
      "2\ton\tlock\t1403/05/10 11:21\tb\n"
      "3\ton\tlock\t1403/05/10 10:30\tc\n"
      "4\ton\tlock\t1403/05/10 10:40\td\n";
  const std::string first = "3\ton\tlock\t1403/05/10 10:30\tc\n";

  std::string stored;
  EXPECT_EQ(ListStoredTasks(ParseCommandLine({"list"}), holidays, clock.Now(), stored, path.string()), kExitSuccess);
  EXPECT_EQ(stored, expected);

  Start();
  EXPECT_EQ(Run({"list"}).out, expected);
  EXPECT_EQ(Run({"next"}).out, first);
  commands.reset();
  module.reset();

  QueuedMainThread mainThread;
  Scheduler scheduler{clock, mainThread, WarningLeadSeconds, SchedulerServices{}};
  ScheduledTaskFactory scheduled{scheduler};
  DataModule running(DataModuleServices{clock, scheduled, path.string(), {}, {}});
  TaskCommands served(running, clock, holidays, NextRuns::ByRunner);
  std::string out, err;
  EXPECT_EQ(served.Execute(ParseCommandLine({"list"}), out, err), kExitSuccess) << err;
  EXPECT_EQ(out, expected);
  out.clear();
  served.Execute(ParseCommandLine({"next"}), out, err);
  EXPECT_EQ(out, first);
  scheduler.Stop();
}

TEST_F(TaskCommandsTest, AddStoresTheTaskThroughTheDataModuleAndPrintsItsNumber) {
  struct Case {
    std::vector<std::string> arguments;
    Clock::time_point now;
    std::string stored;
  };
  const auto wednesday = test::LocalTime(2024, 7, 31, 10, 15, 30);  // 1403/05/10
  const Case cases[] = {
      // without a date: today while the minute is ahead, else tomorrow
      {{"add", "lock", "--time", "10:16"}, wednesday, "1 1403/05/10 10:16 4 1 1 1 0 0 0 - 0 0 0 - - 1"},
      {{"add", "lock", "--time", "۱۰:۱۵"}, wednesday, "1 1403/05/11 10:15 4 1 1 1 0 0 0 - 0 0 0 - - 1"},
      {{"add", "lock", "--time", "00:00"}, test::LocalTime(2025, 3, 20, 23, 0),
       "1 1404/01/01 00:00 4 1 1 1 0 0 0 - 0 0 0 - - 1"},
      {{"add", "shutdown", "--date", "١٤٠٣/٠٦/٠١", "--time", "9:05", "--daily", "--inactive"}, wednesday,
       "1 1403/06/01 09:05 3 2 0 1 0 0 0 - 0 0 0 - - 1"},
      {{"add", "run", "--time", "08:00", "--weekly", "sat,fri", "--every", "2", "weeks", "--until", "1404/01/01",
        "--times", "4", "--workdays", "--skip-holidays", "--program", "/usr/bin/tool", "--args", "-x 'y z'"},
       wednesday, "1 1403/05/11 08:00 9 5 1 2 65 0 0 1404/01/01 4 1 1 /usr/bin/tool -x 'y z' 1"},
      {{"add", "modem-reboot", "--time", "03:00", "--nth", "last", "thu"}, wednesday,
       "1 1403/05/11 03:00 10 7 1 1 0 5 5 - 0 0 0 - - 1"},
      {{"add", "standby", "--time", "23:00", "--last-day", "--every", "3", "months"}, wednesday,
       "1 1403/05/10 23:00 5 6 1 3 0 0 0 - 0 0 0 - - 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    test::CopyDeliveredDatabase(path);
    clock.Set(c.now);
    Start();
    const Result result = Run(c.arguments);
    EXPECT_EQ(result.status, kExitSuccess);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out, "1\n");
    EXPECT_EQ(Stored(kStoredTask), Value(c.stored));
    commands.reset();
    module.reset();
  }
}

TEST_F(TaskCommandsTest, AnAddTheDataModuleRefusesNamesTheArgumentAndWritesNothing) {
  struct Case {
    std::vector<std::string> arguments;
    std::string message;
  };
  const Case cases[] = {
      {{"add", "lock", "--date", "1403/05/20", "--time", "10:00", "--daily", "--until", "1403/05/19"},
       "--until: "s + texts::kEndBeforeStart},
      // Esfand 1404 has 29 days; the day is checked where the text is read
      {{"add", "lock", "--date", "1404/12/30", "--time", "10:00"}, "--date \"1404/12/30\": "s + texts::kInvalidDateTime},
      // a one-time moment that has come: this minute, or earlier
      {{"add", "lock", "--date", "1403/05/10", "--time", "10:15"}, "--date/--time: "s + texts::kPastOnceMoment},
      {{"add", "shutdown", "--date", "1403/05/09", "--time", "23:00"}, "--date/--time: "s + texts::kPastOnceMoment},
      // what would reach a terminal or the program's start as a control
      {{"add", "run", "--time", "11:00", "--program", "/usr/bin/a\nb"},
       "--program/--args: "s + texts::kControlCharacterInProgram},
      {{"add", "run", "--time", "11:00", "--program", "/usr/bin/tool", "--args", "-x \x1b[2J"},
       "--program/--args: "s + texts::kControlCharacterInProgram},
      {{"add", "run", "--time", "11:00", "--program", "/usr/bin/tool", "--args", "-x \xc2\x9b" "2J"},
       "--program/--args: "s + texts::kControlCharacterInProgram},
  };
  Start();
  Run({"add", "lock", "--time", "12:00"});
  const Value before = Stored(kStoredTask);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const Result result = Run(c.arguments);
    EXPECT_EQ(result.status, kExitRefused);
    EXPECT_EQ(result.err, c.message + "\n");
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(module->TaskTable().State(), DatasetState::Browse);
    EXPECT_EQ(Stored(kStoredTask), before);
  }
}

// A date ahead is the first day of a repeating task, whatever the repeat: `list` shows the
// run the task's runner waits for.
TEST_F(TaskCommandsTest, ARepeatingTaskAddedForADateAheadFirstRunsOnIt) {
  Start();
  const std::vector<std::string> repeats[] = {
      {"--daily"}, {"--weekly", "sat,tue"}, {"--last-day"}, {"--daily", "--workdays"}, {"--daily", "--skip-holidays"},
      {"--monthly"}, {"--yearly"}};
  for (const std::vector<std::string>& repeat : repeats) {
    SCOPED_TRACE(repeat[0]);
    std::vector<std::string> arguments{"add", "run", "--date", "1403/06/20", "--time", "09:05", "--program", "/bin/true"};
    arguments.insert(arguments.end(), repeat.begin(), repeat.end());
    const Result added = Run(arguments);
    ASSERT_EQ(added.status, kExitSuccess) << added.err;
    const std::vector<TaskListing> tasks = commands->List();
    // 1403/06/20 is a Tuesday and no holiday; Shahrivar 1403 has 31 days.
    EXPECT_EQ(tasks.back().nextSolar, repeat[0] == "--last-day" ? "1403/06/31 09:05" : "1403/06/20 09:05");
  }
}

// A cycle goes in by `add` and out by `list` with its length and days, its next run counted
// from its first day; a row with the cycle's 60th day (a bit past 32) lists it too.
TEST_F(TaskCommandsTest, ACycleIsAddedAndListedWithItsDays) {
  Start();
  // From Sunday 1403/05/07 the sixth day is Friday 1403/05/12, moved to Saturday.
  const Result added = Run({"add", "lock", "--date", "1403/05/07", "--time", "11:00", "--cycle", "۸", "--on", "۱-۳,6",
                            "--workdays", "sat-thu", "--times", "5"});
  ASSERT_EQ(added.status, kExitSuccess) << added.err;
  EXPECT_EQ(added.out, "1\n");
  Sql("INSERT INTO Tasks (TaskID, Des, DueDate, DueTime, TaskType, SchType, Active, CycleLength, CycleDays) VALUES "
      "(2, 'x', '1403/05/10', '10:00', 4, 8, 0, 60, " +
      std::to_string(CycleDayBit(1) | CycleDayBit(60)) + ")");
  const std::string description =
      " قفل كردن سيستم  چرخه 8 روزه: روزهاي 1 تا 3 و 6  و اگر روز كاري (شنبه تا پنجشنبه) نباشد، اولين روز كاري بعد "
      "از آن  در ساعت 11:00 به تعداد 5 بار";
  EXPECT_EQ(Run({"list", "--json"}).out,
            R"([{"id":1,"active":true,"action":"lock","rule":{"repeat":"cycle","every":1,)"
            R"("cycle":{"length":8,"days":[1,2,3,6]},"until":null,"times":5,"runs":0,"workdays":"sat-thu",)"
            R"("skip_holidays":false},"date":"1403/05/07","time":"11:00","next":"2024-08-03T11:00:00+03:30",)"
            R"("next_solar":"1403/05/13 11:00","description":")" +
                description +
                R"("},{"id":2,"active":false,"action":"lock","rule":{"repeat":"cycle","every":1,)"
                R"("cycle":{"length":60,"days":[1,60]},"until":null,"times":0,"runs":0,"workdays":"all",)"
                R"("skip_holidays":false},"date":"1403/05/10","time":"10:00","next":null,"next_solar":null,)"
                R"("description":"x"}])"
                "\n");
  EXPECT_EQ(Run({"list"}).out, "1\ton\tlock\t1403/05/13 11:00\t" + description + "\n2\toff\tlock\t-\tx\n");
}

// `list` prints what a task holds, but nothing in it acts on the terminal.
TEST_F(TaskCommandsTest, ListTextEscapesControlCharacters) {
  Sql("INSERT INTO Tasks (TaskID, Des, DueDate, DueTime, TaskType, SchType, Active) VALUES "
      "(1, 'run ' || char(27) || '[2J' || char(1) || 'x' || char(155) || ' \\ خاموش', '1403/05/20', '11:00', 4, 1, 0)");
  Start();
  const Result result = Run({"list"});
  EXPECT_EQ(result.out, "1\toff\tlock\t-\trun \\x1b[2J\\x01x\\u009b \\ خاموش\n");
}

// The text of `list` and `next` names the months as the Settings page chose, with or without the
// data module; the JSON, the file and a program's path keep the stored words.
TEST_F(TaskCommandsTest, TheTextNamesTheMonthsAsChosenAndTheJsonKeepsTheStoredDescription) {
  const std::string stored = " اجراي برنامه \"/opt/دي/run\"  روز 15 دي هر سال  در ساعت 11:00";
  Sql("INSERT INTO Tasks (TaskID, Des, DueDate, DueTime, TaskType, SchType, ProgPath) VALUES "
      "(1, '" +
      stored + "', '1403/10/15', '11:00', 9, 4, '/opt/دي/run')");
  const std::string line = "1\ton\trun\t1403/10/15 11:00\t";
  const struct {
    int code;
    std::string description;
  } namings[] = {{1, " اجراي برنامه \"/opt/دي/run\"  روز 15 جدي هر سال  در ساعت 11:00"}, {0, stored}};
  for (const auto& [code, description] : namings) {
    SCOPED_TRACE(code);
    Sql("UPDATE Config SET MonthNames = " + std::to_string(code));
    Start();
    for (const char* command : {"list", "next"}) {
      SCOPED_TRACE(command);
      EXPECT_EQ(Run({command}).out, line + description + "\n");
      std::string out;
      EXPECT_EQ(ListStoredTasks(ParseCommandLine({command}), holidays, clock.Now(), out, path.string()), kExitSuccess);
      EXPECT_EQ(out, line + description + "\n");
      const std::string json = Run({command, "--json"}).out;
      EXPECT_NE(json.find(R"("description":" اجراي برنامه \"/opt/دي/run\"  روز 15 دي هر سال  در ساعت 11:00")"),
                std::string::npos)
          << json;
    }
    TearDown();
  }
  EXPECT_EQ(Stored("SELECT Des FROM Tasks"), Value(stored));
}

// A file of an earlier schema the user cannot write is listed as it is, without being upgraded:
// it has chosen no month names, and its text keeps the Iranian ones.
TEST_F(TaskCommandsTest, AnOlderFileThatCannotBeWrittenIsListedAsUpgradedWithTheIranianNames) {
  test::MakeVersion4Database(path);
  Sql("INSERT INTO Tasks (TaskID, Des, DueDate, DueTime, TaskType, SchType) VALUES "
      "(1, 'روز 15 دي هر سال', '1403/10/15', '11:00', 4, 4)");
  DataModuleServices services{clock, runners, path.string(), {}, {}};
  services.readOnly = true;
  module = std::make_unique<DataModule>(std::move(services));
  commands = std::make_unique<TaskCommands>(*module, clock, holidays);
  EXPECT_EQ(Run({"list"}).out, "1\ton\tlock\t1403/10/15 11:00\tروز 15 دي هر سال\n");
  // Read as upgraded, from a copy: the file stays as it was.
  EXPECT_EQ(Connection::OpenReadOnly(path.string()).QueryValue("PRAGMA user_version"), Value(4));
}

TEST_F(TaskCommandsTest, RemoveEnableAndDisableChangeTheFileOrNameAMissingTask) {
  Start();
  for (const char* time : {"11:00", "12:00", "13:00"}) Run({"add", "lock", "--time", time, "--daily"});
  struct Step {
    std::vector<std::string> arguments;
    int status;
    std::string err;
    std::string stored;  // TaskID:Active of every row afterwards
  };
  const Step steps[] = {
      {{"disable", "2"}, kExitSuccess, "", "1:1 2:0 3:1"},
      {{"disable", "2"}, kExitSuccess, "", "1:1 2:0 3:1"},
      {{"enable", "۲"}, kExitSuccess, "", "1:1 2:1 3:1"},
      {{"remove", "1"}, kExitSuccess, "", "2:1 3:1"},
      {{"remove", "1"}, kExitRefused, "ID \"1\": "s + texts::kNoSuchTask + "\n", "2:1 3:1"},
      {{"enable", "9"}, kExitRefused, "ID \"9\": "s + texts::kNoSuchTask + "\n", "2:1 3:1"},
      {{"disable", "3"}, kExitSuccess, "", "2:1 3:0"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.arguments[0] + " " + step.arguments[1]);
    const Result result = Run(step.arguments);
    EXPECT_EQ(result.status, step.status);
    EXPECT_EQ(result.err, step.err);
    EXPECT_EQ(Stored("SELECT group_concat(TaskID || ':' || Active, ' ') FROM (SELECT * FROM Tasks ORDER BY TaskID)"),
              Value(step.stored));
  }
  // The description stays the data module's after each post.
  EXPECT_EQ(Stored("SELECT count(*) FROM Tasks WHERE length(Des) > 0"), Value(2));
}

TEST(IsoLocalTimeTest, LocalTimeCarriesItsOffsetFromUtc) {
  struct Case {
    const char* zone;
    std::string expected;
  };
  const Case cases[] = {
      {"UTC", "2025-01-15T06:30:00+00:00"},
      {"Asia/Tehran", "2025-01-15T10:00:00+03:30"},
      {"Asia/Kathmandu", "2025-01-15T12:15:00+05:45"},
      {"America/St_Johns", "2025-01-15T03:00:00-03:30"},
  };
  const auto moment = std::chrono::sys_days{std::chrono::year{2025} / 1 / 15} + std::chrono::hours(6) +
                      std::chrono::minutes(30);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.zone);
    const test::ScopedEnv zone("TZ", c.zone);
    ::tzset();
    EXPECT_EQ(IsoLocalTime(moment), c.expected);
  }
  ::tzset();
}

}  // namespace
}  // namespace zorvat
