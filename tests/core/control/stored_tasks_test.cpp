/*
 * Checks that tasks can be listed straight from the file, without a data module. ReadStoredTasks
 * and ReadTaskRows give the rows in order of their number, and ListStoredTasks prints `list` and
 * `next` just as TaskCommands over a DataModule prints them. Each test starts from a fresh copy of
 * the delivered database under a fixed zone and clock, and writes rows through a connection of its
 * own. It takes a snapshot of the folder's bytes first, so Changed can show the reader wrote
 * nothing. A file the reader cannot read as the data module would must give no result and leave
 * the output untouched.
 */
#include "core/control/stored_tasks.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ctime>
#include <map>
#include <tuple>

#include "core/control/describing_runner.h"
#include "core/store/data_module.h"
#include "core/store/schema_upgrade.h"
#include "support/delivered_database.h"
#include "support/temp_dir.h"

namespace zorvat {
namespace {

// Rows of every repeat kind, with the nulls, defaults and values the schema allows (a
// description stored as bytes too), numbered out of order.
const char kVariedRows[] =
    "INSERT INTO Tasks (TaskID, Des, DueDate, DueTime, TaskType, SchType, ProgPath, ProgParam, Active, RepeatEvery, "
    "WeekDays, NthWeek, NthWeekday, EndDate, EndTimes, RunCount, WorkDays, SkipHolidays, CatchUp, PostponedTo) VALUES "
    "(40, 'خاموش كردن سيستم در ساعت 22:30 هر روز', '1403/05/01', '22:30', 3, 2, NULL, NULL, 1, 1, 0, 0, 0, NULL, 0, "
    "  7, 0, 0, 0, NULL), "
    "(3, NULL, '1403/05/10', '11:00', 4, 1, NULL, NULL, 1, 1, 0, 0, 0, NULL, 0, 0, 0, 0, 0, NULL), "
    "(12, 'run \"it\"\ttab', '1403/05/01', '08:00', 9, 5, '/usr/bin/tool', '-a \\ b', 1, 2, 65, 0, 0, '1403/06/31', "
    "  5, 2, 1, 1, 30, 1722406500), "
    "(7, '', '1403/01/31', '20:00', 10, 7, '', '', 1, 1, 0, 5, 6, NULL, 0, 0, 2, 0, 0, NULL), "
    "(2147483647, 'سال 🎉', '1402/12/29', '00:00', 5, 4, NULL, 'x', 0, 3, 0, 0, 0, '1499/12/29', 9, 1, 0, 1, 0, "
    "  NULL), "
    "(1, 'ماهانه', '1403/02/31', '23:59', 1, 3, NULL, NULL, 0, 1, 0, 2, 3, '1403/02/31', 0, 0, 1, 0, 1440, NULL), "
    "(25, x'6c61737420646179', '1403/06/31', '06:15', 2, 6, '/bin/true', NULL, 1, 4, 127, 4, 0, NULL, 0, 0, 0, 1, 0, "
    "0)";

// Tehran keeps +03:30 all year, so the moments printed hold whatever zone the machine has.
class StoredTasksTest : public testing::Test {
 protected:
  // Members are built before SetUp, so the zone is already set here, and tzset makes the C library
  // take it up; every test gets its own copy of the delivered file at path.
  void SetUp() override {
    ::tzset();
    test::CopyDeliveredDatabase(path);
  }

  // A new connection for each statement, gone at the end of the line, so the file is changed as
  // another program would change it and no connection stays open during a read.
  void Sql(const std::string& sql) const { Connection::OpenExisting(path.string()).Execute(sql); }

  // Each file in the folder with its bytes; the log's index (-shm) aside, which every reader
  // of a file in WAL marks its reading in.
  std::map<std::string, std::string> Files() const {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
      const std::string name = entry.path().filename().string();
      // The name test skips the log index of any database in the folder, not only the one for
      // Zorvat.dat.
      if (!name.ends_with("-shm")) files.emplace(name, test::ReadFile(entry.path()));
    }
    return files;
  }
  // The names of the files that differ from `before`, or appeared or went.
  std::vector<std::string> Changed(const std::map<std::string, std::string>& before) const {
    const auto after = Files();
    std::vector<std::string> changed;
    // First the files that went away or whose bytes differ, then those that are new, such as a log
    // file that a read created.
    for (const auto& [name, bytes] : before) {
      if (!after.contains(name) || after.at(name) != bytes) changed.push_back(name);
    }
    for (const auto& [name, bytes] : after) {
      if (!before.contains(name)) changed.push_back(name);
    }
    return changed;
  }

  // What `arguments` print through the data module, as every other command opens the file.
  std::string ThroughTheDataModule(const std::vector<std::string>& arguments) {
    // A DataModule over the same file with describing runners, opened the way the other commands
    // open it; its output is what the direct reader must match byte for byte.
    DataModule module(DataModuleServices{clock, runners, path.string(), {}, {}});
    std::string out, err;
    TaskCommands commands(module, clock, holidays);
    EXPECT_EQ(commands.Execute(ParseCommandLine(arguments), out, err), kExitSuccess);
    EXPECT_EQ(err, "");
    return out;
  }

  // Declared before clock because members are built in order, so the zone is set when the clock's
  // starting moment is worked out from local time.
  test::ScopedZone zone{"Asia/Tehran"};
  test::TempDir dir;
  std::filesystem::path path = dir / "Zorvat.dat";
  ManualClock clock{test::LocalTime(2024, 7, 31, 10, 15, 30)};  // Wednesday 1403/05/10
  DescribingRunnerFactory runners;
  Holidays holidays;
};

TEST_F(StoredTasksTest, ReadsTheRowsByNumberWithEveryFieldAndWritesNothing) {
  Sql(kVariedRows);
  const auto before = Files();
  // Read against the snapshot taken after the rows went in; an empty Changed shows that reading
  // left every file's bytes as they were.
  const std::optional<std::vector<TaskListing>> stored = ReadStoredTasks(path.string());
  ASSERT_TRUE(stored);
  EXPECT_EQ(Changed(before), std::vector<std::string>{});

  std::vector<std::int32_t> ids;
  for (const TaskListing& listed : *stored) ids.push_back(listed.task.id);
  EXPECT_EQ(ids, (std::vector<std::int32_t>{1, 3, 7, 12, 25, 40, 2147483647}));
  // Index 3 is TaskID 12, the fourth id in ascending order: 1, 3, 7, 12.
  const TaskListing& program = (*stored)[3];
  // WeekDays 65 comes through as stored, WorkDays 1 reads as wkSaturdayToWednesday, and
  // PostponedTo stays the seconds value 1722406500.
  EXPECT_EQ(program.task, (Task{.id = 12,
                                .active = true,
                                .action = Action::RunProgram,
                                .repeat = Repeat::Weekly,
                                .dueDate = "1403/05/01",
                                .dueTime = "08:00",
                                .program = "/usr/bin/tool",
                                .arguments = "-a \\ b",
                                .rule = {.every = 2,
                                         .weekDays = 65,
                                         .endDate = "1403/06/31",
                                         .endTimes = 5,
                                         .runCount = 2,
                                         .workDays = wkSaturdayToWednesday,
                                         .skipHolidays = true,
                                         .catchUpMinutes = 30,
                                         .postponedTo = 1722406500}}));
  EXPECT_EQ(program.description, "run \"it\"\ttab");
  EXPECT_EQ((*stored)[0].task.rule.catchUpMinutes, 1440);
  EXPECT_EQ((*stored)[1].description, "");          // a null text reads as empty
  EXPECT_EQ((*stored)[4].description, "last day");  // and bytes as their text
  // Index 6 is TaskID 2147483647, the largest 32-bit id, stored with ProgParam 'x' and Active 0.
  EXPECT_EQ((*stored)[6].task.arguments, "x");
  EXPECT_FALSE((*stored)[6].task.active);
}

// A value the schema does not make is converted as the data module converts it, in every
// listing alike; one it cannot convert is named.
TEST_F(StoredTasksTest, AnUnusualValueReadsAsTheDataModuleReadsIt) {
  // RepeatEvery and PostponedTo are given as text, and the reader must still come out with the
  // numbers 3 and 1722406500, as the data module does.
  Sql("INSERT INTO Tasks (TaskID, DueDate, DueTime, TaskType, SchType, RepeatEvery, PostponedTo) "
      "VALUES (1, '1403/05/10', '11:00', 4, 2, '3', '1722406500')");
  const std::vector<TaskListing> read = ReadTaskRows(path.string());
  ASSERT_EQ(read.size(), 1U);
  EXPECT_EQ(read[0].task.rule.every, 3);
  EXPECT_EQ(read[0].task.rule.postponedTo, 1722406500);

  // A text that is no number cannot be converted, so ReadTaskRows throws ConvertError, and its
  // message starts with the table and column.
  Sql("UPDATE Tasks SET EndTimes = 'x'");
  try {
    ReadTaskRows(path.string());
    ADD_FAILURE() << "read";
  } catch (const ConvertError& e) {
    EXPECT_TRUE(std::string(e.what()).starts_with("Tasks.EndTimes: ")) << e.what();
  }
}

TEST_F(StoredTasksTest, ListAndNextPrintWhatTheDataModulePrints) {
  Sql(kVariedRows);
  // Both commands in both forms; the EXPECT_NE keeps two empty outputs from passing as equal.
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"list"}, {"list", "--json"}, {"next"}, {"next", "--json"}}) {
    SCOPED_TRACE(arguments.size() == 1 ? arguments[0] : arguments[0] + " --json");
    std::string out;
    EXPECT_EQ(ListStoredTasks(ParseCommandLine(arguments), holidays, clock.Now(), out, path.string()), kExitSuccess);
    EXPECT_NE(out, "");
    EXPECT_EQ(out, ThroughTheDataModule(arguments));
  }

  // Without a task that runs, `next` prints nothing, and null in JSON.
  Sql("DELETE FROM Tasks");
  // With no rows, plain `next` prints nothing at all, while the JSON form prints null and a
  // newline.
  for (const auto& [json, printed] : {std::pair{false, ""}, std::pair{true, "null\n"}}) {
    std::string out;
    EXPECT_EQ(ListStoredTasks(ParseCommandLine(json ? std::vector<std::string>{"next", "--json"}
                                                    : std::vector<std::string>{"next"}),
                              holidays, clock.Now(), out, path.string()),
              kExitSuccess);
    EXPECT_EQ(out, printed);
  }
}

TEST_F(StoredTasksTest, AFileLeftInWriteAheadLogByAKilledCopyIsReadWithItsLogAndLeftAsItWas) {
  // A copy that switched to the log, committed rows and was killed before it could fold them in.
  const pid_t child = ::fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    const Connection connection = Connection::OpenExisting(path.string());
    connection.Execute("PRAGMA journal_mode = WAL");
    connection.Execute(kVariedRows);
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_EQ(status, 0);
  const auto before = Files();
  ASSERT_TRUE(before.contains("Zorvat.dat-wal"));

  // All seven rows must be read through the log, and Changed must stay empty: the read neither
  // folds the log into the file nor removes it.
  const std::optional<std::vector<TaskListing>> stored = ReadStoredTasks(path.string());
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->size(), 7U);
  EXPECT_EQ(Changed(before), std::vector<std::string>{});
  std::string out;
  EXPECT_EQ(ListStoredTasks(ParseCommandLine({"list", "--json"}), holidays, clock.Now(), out, path.string()),
            kExitSuccess);
  EXPECT_EQ(out, ThroughTheDataModule({"list", "--json"}));
}

TEST_F(StoredTasksTest, AFileTheReaderCannotReadAsTheDataModuleWouldIsLeftToIt) {
  // The untouched delivered file, written back before each case so that no case's change carries
  // into the next.
  const std::string older = test::ReadFile(path);
  const std::string later = "PRAGMA user_version = " + std::to_string(kSchemaVersion + 1);
  const std::pair<const char*, const char*> cases[] = {
      {"an older schema, to be upgraded", "PRAGMA user_version = 2"},
      {"a later schema", later.c_str()},
      {"a column missing from another table", "ALTER TABLE History DROP COLUMN Reason"},
      {"no Config row", "DELETE FROM Config"},
      {"a lead time the data module cannot read", "UPDATE Config SET Snooze = 'soon'"},
      {"a number stored as text",
       "INSERT INTO Tasks (TaskID, DueDate, DueTime, TaskType, SchType, RepeatEvery) "
       "VALUES (1, '1403/05/10', '11:00', 4, 1, 'x')"},
      {"a number beyond 32 bits",
       "INSERT INTO Tasks (TaskID, DueDate, DueTime, TaskType, SchType, EndTimes) "
       "VALUES (1, '1403/05/10', '11:00', 4, 1, 4294967296)"},
      {"a postponement the runners cannot read",
       "INSERT INTO Tasks (TaskID, DueDate, DueTime, TaskType, SchType, "
       "PostponedTo) VALUES (1, '1403/05/10', '11:00', 4, 1, 'soon')"},
  };
  for (const auto& [what, sql] : cases) {
    SCOPED_TRACE(what);
    test::WriteFile(path, older);
    Sql(sql);
    const auto before = Files();
    // Each case leaves a file the data module would upgrade, refuse or read differently. The
    // reader gives no rows, ListStoredTasks gives no status and leaves out as "kept", and nothing
    // in the folder changes.
    EXPECT_FALSE(ReadStoredTasks(path.string()));
    std::string out = "kept";
    EXPECT_FALSE(ListStoredTasks(ParseCommandLine({"list"}), holidays, clock.Now(), out, path.string()));
    EXPECT_EQ(out, "kept");
    EXPECT_EQ(Changed(before), std::vector<std::string>{});
  }

  // Bytes that are no database, a path that does not exist and a folder all give no result, and
  // the attempt must not create the missing path.
  test::WriteFile(path, "not a database");
  EXPECT_FALSE(ReadStoredTasks(path.string()));
  EXPECT_FALSE(ReadStoredTasks((dir / "missing.dat").string()));
  EXPECT_FALSE(ReadStoredTasks(dir.Path().string()));
  EXPECT_FALSE(std::filesystem::exists(dir / "missing.dat"));
}

// Rows written by hand or by another program, with dates and times no run can be worked out
// from, print as the data module prints them.
TEST_F(StoredTasksTest, RowsWithoutAValidDateOrTimePrintAsTheDataModulePrintsThem) {
  // Rows 1 to 5 hold a month and day out of range, a letter in a time, a zero year, an unpadded
  // time and blank fields; row 6 alone is well formed.
  Sql("INSERT INTO Tasks (TaskID, DueDate, DueTime, TaskType, SchType, EndDate) VALUES "
      "(1, '1403/13/45', '10:00', 4, 2, NULL), (2, '1403/05/10', '1x:00', 4, 2, NULL), "
      "(3, '0000/01/01', '10:00', 4, 3, NULL), (4, '1403/05/01', '9:05', 3, 2, 'abc'), "
      "(5, '', '', 3, 5, '    /  /  '), (6, '1403/05/11', '08:00', 4, 1, NULL)");
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"list"}, {"list", "--json"}, {"next", "--json"}}) {
    SCOPED_TRACE(arguments.back());
    std::string out;
    EXPECT_EQ(ListStoredTasks(ParseCommandLine(arguments), holidays, clock.Now(), out, path.string()), kExitSuccess);
    EXPECT_EQ(out, ThroughTheDataModule(arguments));
  }
}

TEST_F(StoredTasksTest, CommandsThatChangeTheTasksAreLeftToTheDataModule) {
  // Commands that would change or move tasks are declined by ListStoredTasks, which gives no
  // status and prints nothing, so they remain for the data module.
  for (const std::vector<std::string>& arguments : {std::vector<std::string>{"add", "lock", "--time", "12:00"},
                                                    {"remove", "1"},
                                                    {"enable", "1"},
                                                    {"disable", "1"},
                                                    {"export"},
                                                    {"import", "tasks.json"}}) {
    SCOPED_TRACE(arguments[0]);
    std::string out;
    EXPECT_FALSE(ListStoredTasks(ParseCommandLine(arguments), holidays, clock.Now(), out, path.string()));
    EXPECT_EQ(out, "");
  }
}

}  // namespace
}  // namespace zorvat
