/*
 * Tests the JSON export and import of tasks and settings, and the JSON written for run history.
 * Each test builds Copy fixtures: a copied delivered database with its own DataModule and
 * TaskCommands, all sharing the fixture's manual clock, runner factory and holidays. A source is
 * filled through the command-line parser, exported with ExportJson and fed to ImportJson on a
 * fresh target. Checks then read the file through a separate connection with kStoredTasks and
 * kStoredConfig, so they see only committed rows and not the module's cached tables.
 */
#include "core/control/task_exchange.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <ctime>
#include <string>
#include <string_view>

#include "core/control/control_texts.h"
#include "core/control/describing_runner.h"
#include "core/control/task_commands.h"
#include "core/store/store_texts.h"
#include "support/delivered_database.h"
#include "support/temp_dir.h"

namespace zorvat {
namespace {

using namespace std::string_literals;

// One database of the program, with its data module and commands.
struct Copy {
  // The database file is copied before the module is made, so the module opens a file that already
  // holds the program's tables. The commands wrap the module, so they must be built after it.
  Copy(const std::filesystem::path& file, const Clock& clock, TaskRunnerFactory& runners, const Holidays& holidays)
      : path(file) {
    test::CopyDeliveredDatabase(path);
    module = std::make_unique<DataModule>(DataModuleServices{clock, runners, path.string(), {}, {}});
    commands = std::make_unique<TaskCommands>(*module, clock, holidays);
  }
  // Each call opens its own connection, so these writes pass the module by. Callers refresh the
  // module's tables afterwards, as MakeSource does.
  void Sql(const std::string& sql) const { Connection::OpenExisting(path.string()).Execute(sql); }
  Value Stored(const std::string& sql) const { return Connection::OpenExisting(path.string()).QueryValue(sql); }
  // The arguments include the "add" verb, as on a real command line; only the parsed task is kept.
  void Add(const std::vector<std::string>& arguments) const { commands->Add(ParseCommandLine(arguments).task); }

  // `list --json` without the task numbers, which an import chooses anew.
  std::string ListingWithoutIds() const {
    // The listing carries each task's next run as computed from the shared clock, so two copies
    // compare equal only if the import kept every rule.
    std::vector<TaskListing> tasks = commands->List();
    for (TaskListing& task : tasks) task.task.id = 0;
    return TasksJson(tasks);
  }

  std::filesystem::path path;
  std::unique_ptr<DataModule> module;
  std::unique_ptr<TaskCommands> commands;
};

// The text without its `"id":N,` members.
std::string WithoutIds(std::string json) {
  constexpr std::string_view kId = "\"id\":";
  // The search resumes at the same offset after an erase, because the following text has shifted
  // into that place.
  for (std::size_t at = json.find(kId); at != std::string::npos; at = json.find(kId, at)) {
    std::size_t end = at + kId.size();
    while (end < json.size() && json[end] >= '0' && json[end] <= '9') ++end;
    // Only a member with at least one digit and a following comma is erased: {"id":12,"action"
    // becomes {"action". An id that closes its object, as in "id":7}, is stepped over and kept.
    if (end > at + kId.size() && end < json.size() && json[end] == ',') {
      json.erase(at, end + 1 - at);
    } else {
      at = end;
    }
  }
  return json;
}

// Tehran keeps +03:30 all year, so the expected moments hold whatever zone the machine has.
class TaskExchangeTest : public testing::Test {
 protected:
  // The zone member is already set when SetUp runs; tzset makes the C library read it before any
  // local time is computed.
  void SetUp() override {
    ::tzset();
    clock.Set(test::LocalTime(2024, 7, 31, 10, 15, 30));  // Wednesday 1403/05/10
  }

  std::unique_ptr<Copy> MakeCopy(const std::string& name) {
    // Every copy lives in the test's temporary directory, under its own file name.
    return std::make_unique<Copy>(dir / name, clock, runners, holidays);
  }

  // A copy with tasks of every kind of rule, made as the command line makes them, a gap in
  // their numbers, and settings changed from the delivered ones.
  std::unique_ptr<Copy> MakeSource() {
    std::unique_ptr<Copy> source = MakeCopy("source.dat");
    source->Add({"add", "lock", "--time", "11:00"});
    // An inactive daily task, to check that the active flag survives the round trip.
    source->Add({"add", "shutdown", "--date", "1403/06/01", "--time", "09:05", "--daily", "--inactive"});
    // The argument text mixes single and double quotes, so the export must keep it byte for byte.
    source->Add({"add", "run", "--time", "08:00", "--weekly", "sat,fri", "--every", "2", "weeks", "--until",
                 "1404/01/01", "--times", "4", "--workdays", "--skip-holidays", "--program", "/usr/bin/tool", "--args",
                 "-x 'y z' \"q\""});
    source->Add({"add", "modem-reboot", "--time", "03:00", "--nth", "last", "thu"});
    source->Add({"add", "standby", "--time", "23:00", "--last-day", "--every", "3", "months"});
    source->Add({"add", "restart", "--date", "1403/05/12", "--time", "07:30", "--yearly"});
    source->Add({"add", "wake", "--date", "1403/05/08", "--time", "06:00", "--cycle", "8", "--on", "1-3,6",
                 "--skip-holidays", "--times", "9"});
    // This removes the fifth task added, leaving ids 1 to 4, 6 and 7. The target must number its
    // tasks 1 to 6 anyway.
    source->commands->Remove(5);
    // Catch-up is given no command-line option here, so it is written directly; task 4 shows 45 in
    // the target's stored rows.
    source->Sql("UPDATE Tasks SET CatchUp = 45 WHERE TaskID = 4");
    source->Sql(
        "UPDATE Config SET Snooze = 90, TNHost = '192.168.1.1', TNUser = 'admin', TNPass = 'p4ss-word', "
        "PersianDigits = 0, RunMinimized = 1, ShowAbout = 0, DefaultTab = 1, MonthNames = 1");
    // Both tables are refreshed after the raw SQL so that the export reads the changed rows and
    // not stale cached ones.
    source->module->TaskTable().Refresh();
    source->module->ConfigTable().Refresh();
    return source;
  }

  // The zone is held for the whole test and put back when the fixture is destroyed.
  test::ScopedZone zone{"Asia/Tehran"};
  test::TempDir dir;
  // The clock starts at the epoch and is moved to the fixed moment in SetUp.
  ManualClock clock{Clock::time_point{}};
  DescribingRunnerFactory runners;
  Holidays holidays;
};

// One line of text for all task rows, each reduced to its main columns and joined with "; ". With
// no rows, ifnull yields an empty string instead of NULL.
const char kStoredTasks[] =
    "SELECT ifnull(group_concat(TaskID || ' ' || DueDate || ' ' || DueTime || ' ' || TaskType || ' ' || SchType || ' ' "
    "|| Active || ' ' || RepeatEvery || ' ' || WeekDays || ' ' || EndTimes || ' ' || CatchUp, '; '), '') FROM Tasks";
// Null host and user print as '-' so that a missing value still compares. The password is left out
// here so it can be checked on its own.
const char kStoredConfig[] =
    "SELECT Snooze || ' ' || ifnull(TNHost, '-') || ' ' || ifnull(TNUser, '-') || ' ' || PersianDigits || ' ' || "
    "RunMinimized || ' ' || ShowAbout || ' ' || DefaultTab || ' ' || MonthNames FROM Config";

TEST_F(TaskExchangeTest, AnImportIntoAFreshDatabaseGivesTheSameTasksWithTheSameNextRuns) {
  const std::unique_ptr<Copy> source = MakeSource();
  // The source is exported as a whole, settings included, so later checks can cut the settings
  // block off.
  const std::string exported = ExportJson(*source->module);
  EXPECT_NE(exported.find(R"({"format":1,"program":"Zorvat","tasks":[)"), std::string::npos) << exported;
  EXPECT_NE(exported.find(R"("repeat":"cycle","every":1,"cycle":{"length":8,"days":[1,2,3,6]},)"), std::string::npos)
      << exported;

  const std::unique_ptr<Copy> target = MakeCopy("target.dat");
  // ImportJson returns how many tasks it added; the removed fifth task is not among them.
  EXPECT_EQ(ImportJson(*target->module, exported, false), 6);
  EXPECT_EQ(target->ListingWithoutIds(), source->ListingWithoutIds());
  // At a clock of 10:15:30, the lock task at 11:00 is still due the same day, while the 08:00 run
  // task moves to the next day.
  EXPECT_EQ(target->Stored(kStoredTasks).AsString(),
            "1 1403/05/10 11:00 4 1 1 1 0 0 0; 2 1403/06/01 09:05 3 2 0 1 0 0 0; 3 1403/05/11 08:00 9 5 1 2 65 4 0; "
            "4 1403/05/11 03:00 10 7 1 1 0 0 45; 5 1403/05/12 07:30 2 4 1 1 0 0 0; 6 1403/05/08 06:00 1 8 1 1 0 9 0");
  EXPECT_EQ(target->Stored("SELECT CycleLength || ' ' || CycleDays || ' ' || SkipHolidays FROM Tasks WHERE TaskID = 6"),
            Value("8 39 1"));
  // The rows in memory, the file and a new start agree, and the runners were made.
  EXPECT_EQ(target->module->TaskList().size(), 6u);
  const std::string reexported = ExportJson(*target->module);
  // Only the text before "settings" is compared: the target kept its own settings, since the
  // import was told not to take them. Ids are stripped because they were given anew.
  EXPECT_EQ(WithoutIds(reexported.substr(0, reexported.find("\"settings\""))),
            WithoutIds(exported.substr(0, exported.find("\"settings\""))));

  // An import adds to what is there: the same file twice gives every task twice.
  EXPECT_EQ(ImportJson(*target->module, exported, false), 6);
  EXPECT_EQ(target->commands->List().size(), 12u);
}

TEST_F(TaskExchangeTest, SettingsComeOnlyWhenAskedForAndThePasswordNeverLeaves) {
  const std::unique_ptr<Copy> source = MakeSource();
  const std::string exported = ExportJson(*source->module);
  // The source holds a password, yet the export text never contains it.
  EXPECT_EQ(exported.find("p4ss-word"), std::string::npos);
  EXPECT_NE(exported.find(R"("settings":{"run_minimized":true,"show_about":false,"load_at_startup":true,)"
                          R"("warning_seconds":90,"default_tab":1,"modem_host":"192.168.1.1","modem_user":"admin",)"),
            std::string::npos)
      << exported;
  EXPECT_NE(exported.find(R"("persian_digits":false,"month_names":"dari"})"), std::string::npos) << exported;

  const std::unique_ptr<Copy> target = MakeCopy("target.dat");
  const Value delivered = target->Stored(kStoredConfig);
  const Value password = target->Stored("SELECT TNPass FROM Config");
  // With the settings flag false, the stored settings must match those read before the import.
  ImportJson(*target->module, exported, false);
  EXPECT_EQ(target->Stored(kStoredConfig), delivered);

  // A file of an earlier version, without the month names, leaves the stored choice.
  std::string older = exported;
  // The erase relies on the member being written with a leading comma, as the export produced it.
  older.erase(older.find(R"(,"month_names":"dari")"), std::string_view(R"(,"month_names":"dari")").size());
  // The file names another modem host: the password kept for the old one goes.
  int forgotten = 0;
  // The file names a different modem host than the target's, so the forget callback runs once and
  // MonthNames keeps its stored value.
  ImportJson(*target->module, older, true, [&] { ++forgotten; });
  EXPECT_EQ(target->Stored("SELECT MonthNames FROM Config"), Value(0));
  // The host is now the same as the previous import's, so no second forget happens and the count
  // stays at 1.
  ImportJson(*target->module, exported, true, [&] { ++forgotten; });
  EXPECT_EQ(target->Stored(kStoredConfig), source->Stored(kStoredConfig));
  EXPECT_EQ(target->Stored("SELECT TNPass FROM Config"), Value());
  EXPECT_EQ(forgotten, 1);
  // The imported warning time also reaches this shared value, not only the Config row.
  EXPECT_EQ(WarningLeadSeconds.load(), 90);
  // The same host again keeps it.
  target->Sql("UPDATE Config SET TNPass = 'kept'");
  target->module->ConfigTable().Refresh();
  ImportJson(*target->module, exported, true, [&] { ++forgotten; });
  EXPECT_EQ(target->Stored("SELECT TNPass FROM Config"), Value("kept"));
  EXPECT_EQ(forgotten, 1);
}

// The modem's password never goes to a host it was not entered for: a file that moves the
// modem to another host takes the password away in the same transaction, or is refused.
TEST_F(TaskExchangeTest, AnImportedModemHostNeverGetsThePasswordOfAnother) {
  const std::string file =
      R"({"format":1,"program":"Zorvat","tasks":[{"action":"lock","date":"1403/05/20","time":"10:00",)"
      R"("rule":{"repeat":"daily"}}],"settings":{"modem_host":"203.0.113.9"}})";
  const std::unique_ptr<Copy> target = MakeCopy("target.dat");
  target->Sql("UPDATE Config SET TNHost = '192.168.1.1', TNPass = 'p4ss-word'");
  target->module->ConfigTable().Refresh();
  const Value tasks = target->Stored(kStoredTasks);
  // Each refusal must leave host, password and task rows exactly as they were.
  const auto refused = [&](const std::function<void()>& forget, const std::string& message) {
    try {
      ImportJson(*target->module, file, true, forget);
      ADD_FAILURE() << "imported";
    } catch (const CommandError& e) {
      EXPECT_EQ(e.what(), message);
    }
    EXPECT_EQ(target->Stored("SELECT TNHost || ' ' || TNPass FROM Config"), Value("192.168.1.1 p4ss-word"));
    EXPECT_EQ(target->Stored(kStoredTasks), tasks);
  };
  // Without a forget callback the password cannot be taken away, so the host change is refused.
  refused({}, "settings.modem_host: "s + texts::kModemPasswordKept);
  // A callback that throws also refuses the import, and its message is appended after the
  // kept-password text.
  refused([] { throw std::runtime_error("the keyring is locked"); },
          "settings.modem_host: "s + texts::kModemPasswordKept + ": the keyring is locked");

  int forgotten = 0;
  EXPECT_EQ(ImportJson(*target->module, file, true, [&] { ++forgotten; }), 1);
  EXPECT_EQ(forgotten, 1);
  // On success the password is NULL, shown as '-'.
  EXPECT_EQ(target->Stored("SELECT TNHost || ' ' || ifnull(TNPass, '-') FROM Config"), Value("203.0.113.9 -"));
}

// A runner acts the moment it is made: the tasks of an import get theirs only once every row is
// committed, and a refused import makes none.
TEST_F(TaskExchangeTest, AnImportsRunnersAreMadeOnlyAfterItsCommit) {
  // Each time a runner is made, this factory counts rows through a second connection. Runners made
  // before the commit would record a count that the import had not yet made visible.
  struct CommitWatch final : TaskRunnerFactory {
    std::unique_ptr<TaskRunner> CreateTask(const Task& task) override {
      if (file != nullptr) seen.push_back(Connection::OpenExisting(file->string()).QueryValue("SELECT count(*) FROM Tasks"));
      return describing.CreateTask(task);
    }
    std::string Describe(const Task& task) const override { return describing.Describe(task); }
    void WarningLeadChanged() override {}
    DescribingRunnerFactory describing;
    const std::filesystem::path* file = nullptr;
    std::vector<Value> seen;  // the rows another connection sees as each runner is made
  } watch;
  const std::filesystem::path path = dir / "target.dat";
  const Copy target(path, clock, watch, holidays);
  // The watched path is set only after the Copy is built, so the runners made while opening the
  // module are not recorded.
  watch.file = &path;
  const std::string task = R"({"action":"lock","date":"1403/05/20","time":"10:00","rule":{"repeat":"daily"}})";
  const std::string file = R"({"format":1,"program":"Zorvat","tasks":[)" + task + "," + task + "," + task + "]}";
  EXPECT_EQ(ImportJson(*target.module, file, false), 3);
  // All three runners saw all three rows, so none was made before the commit.
  EXPECT_EQ(watch.seen, std::vector<Value>(3, Value(3)));
  EXPECT_EQ(target.module->TaskList().size(), 3u);

  watch.seen.clear();
  // This once task falls on the clock's own day at 10:00, already past at 10:15:30, so the whole
  // import is refused.
  const std::string past = R"({"action":"lock","date":"1403/05/10","time":"10:00","rule":{"repeat":"once"}})";
  EXPECT_THROW(ImportJson(*target.module, R"({"format":1,"program":"Zorvat","tasks":[)" + task + "," + past + "]}", false),
               CommandError);
  // The good task before it got no runner either, since nothing was committed.
  EXPECT_TRUE(watch.seen.empty());
  EXPECT_EQ(target.module->TaskList().size(), 3u);
  EXPECT_EQ(target.Stored("SELECT count(*) FROM Tasks"), Value(3));
}

// Killed amid an import, the program leaves the tasks as they were before it.
TEST_F(TaskExchangeTest, AnImportKilledHalfwayAddsNothing) {
  // Ends its own process on the third call to Describe or CreateTask, whichever comes first,
  // partway through an import of three tasks.
  struct KillOnThirdTask final : TaskRunnerFactory {
    std::unique_ptr<TaskRunner> CreateTask(const Task& task) override {
      Count();
      return describing.CreateTask(task);
    }
    std::string Describe(const Task& task) const override {
      Count();
      return describing.Describe(task);
    }
    void WarningLeadChanged() override {}
    // Count is const so that Describe can call it; the counter sits behind a pointer for that
    // reason.
    void Count() const {
      if (++*described == 3) ::raise(SIGKILL);
    }
    DescribingRunnerFactory describing;
    std::unique_ptr<int> described = std::make_unique<int>(0);
  };
  const std::filesystem::path path = dir / "target.dat";
  test::CopyDeliveredDatabase(path);
  const std::string task = R"({"action":"lock","date":"1403/05/20","time":"10:00","rule":{"repeat":"daily"}})";
  const std::string file = R"({"format":1,"program":"Zorvat","tasks":[)" + task + "," + task + "," + task + "]}";
  // SIGKILL would end the test runner itself, so the import runs in a forked child and the parent
  // only inspects the file afterwards.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    KillOnThirdTask killing;
    DataModule module(DataModuleServices{clock, killing, path.string(), {}, {}});
    // If the import ever returns, the child exits normally, and the WIFSIGNALED check below fails.
    ImportJson(module, file, false);
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status)) << status;
  // A fresh connection finds no task rows, so nothing the child wrote before its death was
  // committed.
  EXPECT_EQ(Connection::OpenExisting(path.string()).QueryValue("SELECT count(*) FROM Tasks"), Value(0));
}

TEST_F(TaskExchangeTest, ARefusedImportSaysWhatAndWritesNothing) {
  const std::string good = R"({"action":"lock","date":"1403/05/20","time":"10:00","rule":{"repeat":"daily"}})";
  // Wraps task objects in a valid header. The rest text is added after the task array, inside the
  // outer object.
  const auto file = [](const std::string& tasks, const std::string& rest = "") {
    return R"({"format":1,"program":"Zorvat","tasks":[)" + tasks + "]" + rest + "}";
  };
  struct Case {
    std::string json;
    std::string message;
  };
  // Each case gives the exact message and must leave tasks and settings untouched. In the
  // trailing-text case, the wrapper and the good task take 120 characters, then comes a space, so
  // x is at column 122.
  const Case cases[] = {
      {"", "import: "s + texts::kMalformedExport + ": line 1, column 1: the text ends where a value should be"},
      {"{\"format\":1,\n \"program\" \"Zorvat\"}",
       "import: "s + texts::kMalformedExport + ": line 2, column 12: expected ':' after a member's name"},
      {file(good) + " x",
       "import: "s + texts::kMalformedExport + ": line 1, column 122: more text after the end of the value"},
      {"[]", "import: "s + texts::kNotAnExport},
      // bytes that are not UTF-8, in a text or outside one, and a stray byte of a mark quoted as
      // a byte
      {file(R"({"action":"run","date":"1403/05/20","time":"10:00","program":"/opt/t)"
            "\xFF"
            R"(ol","rule":{"repeat":"once"}})"),
       "import: "s + texts::kNotUtf8},
      {"\xEF\xBB{}", "import: "s + texts::kNotUtf8},
      {"\xEF\xBB\xBF\xEF{}", "import: "s + texts::kNotUtf8},
      {"\xEF\xBB\xBF[]", "import: "s + texts::kNotAnExport},
      {"\xEF\xBB\xBF\xEF\xBB\xBF[]",
       "import: "s + texts::kMalformedExport + ": line 1, column 1: a value cannot start with '\\xEF'"},
      {R"({"format":1,"program":"another"})", "import: "s + texts::kNotAnExport},
      {R"({"format":2,"program":"Zorvat","tasks":[{"something":"new"}]})", "format 2: "s + texts::kLaterExportFormat},
      {file(good + R"(,{"id":7,"action":"lock","date":"1403/05/20","time":"25:00","rule":{"repeat":"once"}})"),
       "tasks[1] (id 7): "s + texts::kInvalidDateTime},
      {file(good + R"(,{"action":"lock","date":"1403/05/20","time":"10:00","rule":{"repeat":"weekly"}})"),
       "tasks[1]: "s + texts::kNoWeekDay},
      {file(good + R"(,{"action":"fly","date":"1403/05/20","time":"10:00","rule":{"repeat":"once"}})"),
       "tasks[1].action \"fly\": "s + texts::kUnknownAction},
      {file(R"({"action":"lock","date":"1403/05/20","time":"10:00","rule":{"repeat":"hourly"}})"),
       "tasks[0].rule.repeat \"hourly\": "s + texts::kUnknownRepeat},
      {file(
           R"({"action":"lock","date":"1403/05/20","time":"10:00","rule":{"repeat":"weekly","weekdays":["sat","xyz"]}})"),
       "tasks[0].rule.weekdays[1] \"xyz\": "s + texts::kUnknownWeekday},
      {file(R"({"action":"lock","date":"1403/05/20","time":"10:00","rule":{"repeat":"daily","workdays":"sun-thu"}})"),
       "tasks[0].rule.workdays \"sun-thu\": "s + texts::kUnknownWorkDays},
      {file(R"({"action":"lock","date":"1403/05/20","time":"10:00","rule":{"repeat":"cycle"}})"),
       "tasks[0]: "s + texts::kInvalidCycleLength},
      {file(R"({"action":"lock","date":"1403/05/20","time":"10:00","rule":{"repeat":"cycle",)"
            R"("cycle":{"length":8,"days":[1,9]}}})"),
       "tasks[0]: "s + texts::kCycleDayBeyondLength},
      {file(R"({"action":"lock","date":"1403/05/20","time":"10:00","rule":{"repeat":"cycle",)"
            R"("cycle":{"length":8,"days":[]}}})"),
       "tasks[0]: "s + texts::kNoCycleDay},
      {file(R"({"action":"lock","date":"1403/05/20","time":"10:00","rule":{"repeat":"cycle",)"
            R"("cycle":{"length":8,"days":[2,0]}}})"),
       "tasks[0].rule.cycle.days[1] \"0\": "s + texts::kCycleDayBeyondLength},
      {file(R"({"action":"lock","date":"1403/05/20","time":"10:00","rule":{"repeat":"cycle",)"
            R"("cycle":{"length":60,"days":[61]}}})"),
       "tasks[0].rule.cycle.days[0] \"61\": "s + texts::kCycleDayBeyondLength},
      {file(R"({"action":"lock","date":"1403/05/20","time":"10:00","rule":{"repeat":"cycle",)"
            R"("cycle":{"length":8,"days":["1"]}}})"),
       "tasks[0].rule.cycle.days[0]: "s + texts::kMalformedExport + ": expected a number"},
      {file(R"({"action":"lock","date":"1403/05/20","time":"10:00","rule":{"repeat":"cycle","cycle":{"days":[1]}}})"),
       "tasks[0].rule.cycle.length: "s + texts::kMalformedExport + ": missing"},
      {file(R"({"action":"lock","date":"1403/05/20","time":"10:00"})"),
       "tasks[0].rule: "s + texts::kMalformedExport + ": missing"},
      {file(R"({"action":"lock","date":"1403/05/20","time":"10:00","rule":{"repeat":"daily","every":"2"}})"),
       "tasks[0].rule.every: "s + texts::kMalformedExport + ": expected a number"},
      {file(R"({"action":"lock","date":"1403/05/20","time":"10:00","rule":{"repeat":"daily","every":2.5}})"),
       "import: "s + texts::kMalformedExport + ": line 1, column 127: only whole numbers are read here"},
      // the tasks are posted before the settings are refused, and rolled back with them
      {file(good + "," + good, R"(,"settings":{"warning_seconds":-5})"), "settings: "s + texts::kInvalidWarningLead},
      {file(good, R"(,"settings":{"default_tab":4294967296})"), "settings: "s + texts::kInvalidDefaultTab},
      {file(good, R"(,"settings":{"default_tab":3})"), "settings: "s + texts::kInvalidDefaultTab},
      {file(good, R"(,"settings":{"modem_user":"ad\u001b[2Jmin"})"),
       "settings.modem_user: "s + texts::kControlCharacterInText},
      {file(R"({"action":"lock","date":"1403/05/20","time":"10:00","rule":{"repeat":"daily","catch_up":1441}})"),
       "tasks[0]: "s + texts::kInvalidCatchUp},
      {file(R"({"action":"lock","date":"1403/05/20","time":"10:00","rule":{"repeat":"daily","catch_up":-1}})"),
       "tasks[0]: "s + texts::kInvalidCatchUp},
      {file(R"({"action":"lock","date":"1403/05/20","time":"10:00","rule":{"repeat":"daily","catch_up":2147483648}})"),
       "tasks[0].rule.catch_up: "s + texts::kMalformedExport + ": the number is out of range"},
      {file(good + R"(,{"id":4,"action":"run","date":"1403/05/20","time":"10:00","rule":{"repeat":"daily"},)"
                   R"("program":"/usr/bin/tool\u0000 --all"})"),
       "tasks[1] (id 4): "s + texts::kControlCharacterInProgram},
      {file(R"({"action":"run","date":"1403/05/20","time":"10:00","rule":{"repeat":"daily"},"program":"/bin/x",)"
            R"("args":"a\nb"})"),
       "tasks[0]: "s + texts::kControlCharacterInProgram},
      // a one-time moment gone is refused, as the editor refuses it
      {file(good + R"(,{"id":3,"action":"lock","date":"1403/05/10","time":"10:15","rule":{"repeat":"once"}})"),
       "tasks[1] (id 3): "s + texts::kPastOnceMoment},
      {std::string((std::size_t{8} << 20) + 1, ' '),
       "import: "s + texts::kMalformedExport + ": the text has 8388609 bytes; at most 8388608 are read"},
      {file(good, R"(,"settings":{"persian_digits":"yes"})"),
       "settings.persian_digits: "s + texts::kMalformedExport + ": expected true or false"},
      {file(good, R"(,"settings":{"month_names":"pashto"})"),
       "settings.month_names \"pashto\": "s + texts::kUnknownMonthNames},
      {file(good, R"(,"settings":{"month_names":1})"),
       "settings.month_names: "s + texts::kMalformedExport + ": expected a string"},
  };
  const std::unique_ptr<Copy> target = MakeCopy("target.dat");
  // The target starts with one task of its own, so exactly one live runner must remain after each
  // refused case.
  target->Add({"add", "lock", "--time", "12:00"});
  const Value tasks = target->Stored(kStoredTasks);
  const Value config = target->Stored(kStoredConfig);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    try {
      // Settings are taken in every case, so refusals found in the settings path are reached.
      ImportJson(*target->module, c.json, true);
      ADD_FAILURE() << "imported";
    } catch (const CommandError& e) {
      EXPECT_EQ(e.what(), c.message);
      EXPECT_EQ(e.Status(), kExitRefused);
    }
    EXPECT_EQ(target->Stored(kStoredTasks), tasks);
    EXPECT_EQ(target->Stored(kStoredConfig), config);
    // the runners of tasks taken out again are ending
    EXPECT_EQ(std::ranges::count_if(target->module->TaskList(), [](const auto& r) { return !r->Terminated(); }), 1);
    // A refusal must also leave both tables out of any insert or edit state.
    EXPECT_EQ(target->module->TaskTable().State(), DatasetState::Browse);
    EXPECT_EQ(target->module->ConfigTable().State(), DatasetState::Browse);
  }
}

TEST_F(TaskExchangeTest, HistoryJsonGivesEachEntryWithItsLocalMomentInLatinDigits) {
  // The records are given newest first, and the output keeps that order.
  const std::vector<HistoryRecord> records = {
      {.entryId = 2,
       .moment = std::chrono::sys_seconds{std::chrono::seconds{1722411000}},  // 2024-07-31 07:30:00 UTC
       .localDate = "1403/05/10",
       .localTime = "11:00:00",
       .taskId = 12,
       .description = "قفل \"صفحه\"",
       .taskType = CodeOf(Action::RunProgram),
       .result = HistoryResult::Failed,
       .reason = "no such file"},
      {.entryId = 1,
       .moment = std::chrono::sys_seconds{std::chrono::seconds{1711000000}},  // 2024-03-21 05:46:40 UTC
       .localDate = "1403/01/02",
       .localTime = "09:16:40",
       .taskId = 3,
       .description = "",
       .taskType = 3,
       .result = HistoryResult::Missed,
       .reason = ""},
  };
  // Each moment's text agrees with both the UTC seconds shifted by +03:30 and the stored local
  // time. The quotes in the description are escaped, and the output ends with a newline.
  EXPECT_EQ(HistoryJson(records),
            R"([{"moment":"2024-07-31T11:00:00+03:30","task":12,"action":"run","result":"failed",)"
            R"("reason":"no such file","description":"قفل \"صفحه\""},)"
            R"({"moment":"2024-03-21T09:16:40+03:30","task":3,"action":"shutdown","result":"missed","reason":"",)"
            R"("description":""}])"
            "\n");
  // An empty list still yields an array followed by a newline.
  EXPECT_EQ(HistoryJson({}), "[]\n");
}

}  // namespace
}  // namespace zorvat
