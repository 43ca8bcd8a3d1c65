// A database of an older schema (version 0, before the repeat rules; version 1, before the
// History table) is brought to ours when the data module opens it: in one transaction, every row
// kept, each task's runner given the rule it had. A file of a later version is refused and left
// alone.

#include "core/store/schema_upgrade.h"

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <memory>

#include "core/store/data_module.h"
#include "support/delivered_database.h"
#include "support/fake_task_runner.h"
#include "support/old_database.h"
#include "support/temp_dir.h"

namespace zorvat {
namespace {

namespace fs = std::filesystem;

const std::string kInvalidDatabase = "فايل اطلاعات نا معتبر است";

// Every action with every old repeat code, inactive tasks, missing and present paths, a date
// in another form, a Persian description and TaskIDs with gaps.
const char* const kOldRows =
    "INSERT INTO Tasks (TaskID, Des, DueDate, DueTime, TaskType, SchType, ProgPath, ProgParam, Active) VALUES "
    "(1, 'روشن', '1403/05/10', '06:00', 1, 1, NULL, NULL, 1),"
    "(2, NULL, '1403/05/11', '07:30', 2, 2, NULL, NULL, 0),"
    "(4, 'خاموش', '1403/6/1', '9:05', 3, 3, '', '', 1),"
    "(5, 'قفل', '1403/12/30', '23:59', 4, 4, NULL, NULL, 1),"
    "(7, NULL, '1403/01/31', '00:00', 5, 3, NULL, NULL, 1),"
    "(8, NULL, '1404/01/01', '12:00', 6, 1, NULL, NULL, 0),"
    "(11, NULL, '1399/12/30', '18:45', 7, 4, NULL, NULL, 1),"
    "(12, NULL, '1403/05/10', '10:16', 8, 2, NULL, NULL, 1),"
    "(20, 'اجرا', '1403/07/01', '08:00', 9, 3, '/usr/bin/xdg-open', 'https://example.invalid/?a=1&b=''2''', 1),"
    "(21, NULL, '1403/05/10', '03:00', 10, 2, NULL, NULL, 1)";

// The rows as stored, every value with its storage class, so a null that became '' shows.
std::vector<std::string> Rows(const fs::path& path, const std::string& table, const std::string& columns) {
  const Connection connection = Connection::OpenExisting(path.string());
  Statement select = connection.Prepare("SELECT " + columns + " FROM " + table + " ORDER BY rowid");
  std::vector<std::string> rows;
  while (select.Step()) {
    std::string row;
    for (int i = 0; i < select.ColumnCount(); ++i) {
      const Value value = select.Column(i);
      row += (value.IsNull()      ? std::string("null")
              : value.IsInteger() ? "i:" + value.AsString()
                                  : "'" + value.AsString() + "'") +
             " ";
    }
    rows.push_back(row);
  }
  return rows;
}

const std::string kOldColumns = "TaskID, Des, DueDate, DueTime, TaskType, SchType, ProgPath, ProgParam, Active";

// Config's columns in every version; later ones add to them.
const std::string kOldConfigColumns =
    "RunMinimized, ShowAbout, LoadAtStartup, Snooze, DefaultTab, TNHost, TNUser, TNPass, ModemID";

// Tasks' columns in versions 1 and 2.
const std::string kVersion2TaskColumns =
    kOldColumns + ", RepeatEvery, WeekDays, NthWeek, NthWeekday, EndDate, EndTimes, RunCount, WorkDays, SkipHolidays";

std::vector<std::string> ColumnsOf(const fs::path& path) {
  return Rows(path, "pragma_table_info('Tasks')", "name, type, \"notnull\", dflt_value, pk");
}

// Every table's columns and every index's columns, by name.
std::vector<std::string> Shape(const fs::path& path) {
  const Connection connection = Connection::OpenExisting(path.string());
  std::vector<std::string> shape;
  for (const char* sql :
       {"SELECT m.name || '.' || p.name || ' ' || p.type || ' ' || p.\"notnull\" || ' ' || ifnull(p.dflt_value, "
        "'null') "
        "|| ' ' || p.pk FROM sqlite_master m JOIN pragma_table_info(m.name) p WHERE m.type = 'table' "
        "ORDER BY m.name, p.cid",
        "SELECT m.name || ' on ' || m.tbl_name || '.' || i.name FROM sqlite_master m JOIN pragma_index_info(m.name) i "
        "WHERE m.type = 'index' ORDER BY m.name, i.seqno"}) {
    Statement select = connection.Prepare(sql);
    while (select.Step()) shape.push_back(select.Column(0).AsString());
  }
  return shape;
}

// The statement that made a table or an index, without its comments and with single blanks:
// the same checks and defaults whether the delivered schema or an upgrade wrote it.
std::string Definition(const fs::path& path, const std::string& name) {
  Statement select = Connection::OpenExisting(path.string()).Prepare("SELECT sql FROM sqlite_master WHERE name = ?1");
  select.Bind(1, name);
  if (!select.Step()) return "none";
  const std::string sql = select.Column(0).AsString();
  std::string out;
  for (std::size_t i = 0; i < sql.size(); ++i) {
    if (sql.compare(i, 2, "--") == 0) {
      i = sql.find('\n', i);
      if (i == std::string::npos) break;
    }
    const bool blank = std::isspace(static_cast<unsigned char>(sql[i])) != 0;
    if (blank && (out.empty() || out.back() == ' ' || out.back() == '(')) continue;
    if (sql[i] == ')' && !out.empty() && out.back() == ' ') out.pop_back();
    out += blank ? ' ' : sql[i];
  }
  return out;
}

Value Query(const fs::path& path, const std::string& sql) {
  return Connection::OpenExisting(path.string()).QueryValue(sql);
}

std::optional<std::string> Contents(const fs::path& path) {
  if (!fs::is_regular_file(path)) return std::nullopt;
  return test::ReadFile(path);
}

class SchemaUpgradeTest : public testing::Test {
 protected:
  std::unique_ptr<DataModule> Start(const fs::path& file, test::FakeTaskRunnerFactory& factory) {
    return std::make_unique<DataModule>(DataModuleServices{
        clock, factory, file.string(), {}, [](const std::exception& e) { ADD_FAILURE() << e.what(); }});
  }

  std::vector<std::string> Folder() const {
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(dir.Path())) files.push_back(entry.path().filename());
    std::sort(files.begin(), files.end());
    return files;
  }

  test::TempDir dir;
  fs::path old = dir / "Zorvat.dat";
  ManualClock clock{test::LocalTime(2024, 7, 31, 10, 15)};
};

TEST_F(SchemaUpgradeTest, AnOlderFileKeepsEveryRowAndEachTaskItsRule) {
  test::MakeVersion0Database(old);
  Connection::OpenExisting(old.string()).Execute(kOldRows);
  const auto tasksBefore = Rows(old, "Tasks", kOldColumns);
  const auto configBefore = Rows(old, "Config", kOldConfigColumns);
  const auto modemsBefore = Rows(old, "Modems", "*");
  // The same rows in a file the delivered schema made.
  const fs::path current = dir / "current.dat";
  test::CopyDeliveredDatabase(current);
  Connection::OpenExisting(current.string()).Execute(kOldRows);

  test::FakeTaskRunnerFactory oldRunners;
  test::FakeTaskRunnerFactory currentRunners;
  std::vector<std::string> made;  // what each task's runner was made with, and paused or resumed
  {
    auto upgraded = Start(old, oldRunners);
    auto delivered = Start(current, currentRunners);
    made = currentRunners.log;
    EXPECT_EQ(made.size(), 20u);
    EXPECT_EQ(oldRunners.log, made);
    // The next task still takes the highest number plus one.
    upgraded->TaskTable().Append();
    EXPECT_EQ(upgraded->TaskTable().FieldByName("TaskID"), Value(22));
    upgraded->TaskTable().Cancel();
  }
  EXPECT_EQ(Query(old, "PRAGMA user_version"), Value(kSchemaVersion));
  EXPECT_EQ(Rows(old, "Tasks", kOldColumns), tasksBefore);
  EXPECT_EQ(Rows(old, "Tasks", "*"), Rows(current, "Tasks", "*"));
  EXPECT_EQ(ColumnsOf(old), ColumnsOf(current));
  EXPECT_EQ(Shape(old), Shape(current));
  for (const char* name : {"History", "HistoryMoment"}) EXPECT_EQ(Definition(old, name), Definition(current, name));
  EXPECT_EQ(Rows(old, "Config", kOldConfigColumns), configBefore);
  EXPECT_EQ(Rows(old, "Modems", "*"), modemsBefore);
  EXPECT_EQ(Query(old, "PRAGMA integrity_check"), Value("ok"));
  EXPECT_EQ(Folder(), (std::vector<std::string>{"Zorvat.dat", "current.dat"}));

  // Opened again, the file is as the first start left it.
  const auto upgradedRows = Rows(old, "Tasks", "*");
  test::FakeTaskRunnerFactory again;
  {
    auto reopened = Start(old, again);
    EXPECT_EQ(again.log, made);
  }
  EXPECT_EQ(Rows(old, "Tasks", "*"), upgradedRows);
}

// The table the upgrade makes takes and refuses what the delivered one does.
TEST_F(SchemaUpgradeTest, TheUpgradedTableChecksItsValuesAsTheDeliveredOneDoes) {
  test::MakeVersion0Database(old);
  test::FakeTaskRunnerFactory runners;
  Start(old, runners);
  const fs::path current = dir / "current.dat";
  test::CopyDeliveredDatabase(current);
  struct Case {
    int schType;
    std::string columns;  // more columns, with the values below
    std::string values;
    bool taken;
  };
  const Case cases[] = {
      {5, "WeekDays", "3", true},
      {7, "NthWeek, NthWeekday", "5, 6", true},
      {6, "", "", true},
      {8, "CycleLength, CycleDays", "8, 15", true},
      {8, "CycleLength", "60", true},
      {8, "CycleLength", "1", false},
      {8, "CycleLength", "61", false},
      {8, "CycleDays", "-1", false},
      {9, "", "", false},
      {0, "", "", false},
      {2, "RepeatEvery", "0", false},
      {2, "RepeatEvery", "400", true},
      {5, "WeekDays", "127", true},
      {5, "WeekDays", "128", false},
      {7, "NthWeek", "6", false},
      {7, "NthWeekday", "7", false},
      {2, "EndTimes", "-1", false},
      {2, "RunCount", "-1", false},
      {2, "WorkDays", "2", true},
      {2, "WorkDays", "3", false},
      {2, "SkipHolidays", "2", false},
      {2, "EndDate, EndTimes, RunCount", "'1404/01/01', 3, 3", true},
  };
  for (const Case& c : cases) {
    const std::string sql = "INSERT INTO Tasks (DueDate, DueTime, TaskType, SchType" +
                            (c.columns.empty() ? "" : ", " + c.columns) + ") VALUES ('1403/05/10', '10:00', 3, " +
                            std::to_string(c.schType) + (c.values.empty() ? "" : ", " + c.values) + ")";
    for (const fs::path& file : {old, current}) {
      SCOPED_TRACE(file.filename().string() + ": " + sql);
      const Connection connection = Connection::OpenExisting(file.string());
      if (c.taken) {
        EXPECT_NO_THROW(connection.Execute(sql));
      } else {
        EXPECT_THROW(connection.Execute(sql), DatabaseError);
      }
    }
  }
}

TEST_F(SchemaUpgradeTest, AnUpgradeThatFailsLeavesTheFileAtItsVersion) {
  struct Case {
    const char* name;
    // Makes the file, and returns what must live while the program starts.
    std::function<std::shared_ptr<void>(const fs::path&)> make;
  };
  const Case cases[] = {
      {"a row the new table refuses",
       [](const fs::path& p) -> std::shared_ptr<void> {
         test::MakeVersion0Database(p);
         const Connection connection = Connection::OpenExisting(p.string());
         connection.Execute(kOldRows);
         // Written by something that did not keep to the table's checks.
         connection.Execute("PRAGMA ignore_check_constraints = 1");
         connection.Execute("UPDATE Tasks SET Active = 2 WHERE TaskID = 20");
         return nullptr;
       }},
      {"a column of the old table missing",
       [](const fs::path& p) -> std::shared_ptr<void> {
         test::MakeVersion0Database(p);
         Connection::OpenExisting(p.string()).Execute("ALTER TABLE Tasks DROP COLUMN ProgParam");
         return nullptr;
       }},
      {"the table of the second step already there: the first step's work goes too",
       [](const fs::path& p) -> std::shared_ptr<void> {
         test::MakeVersion0Database(p);
         const Connection connection = Connection::OpenExisting(p.string());
         connection.Execute(kOldRows);
         connection.Execute("CREATE TABLE History (Note TEXT)");
         return nullptr;
       }},
      {"another program reading the file until the upgrade gives up",
       [](const fs::path& p) -> std::shared_ptr<void> {
         test::MakeVersion0Database(p);
         auto reader = std::make_shared<Connection>(Connection::OpenExisting(p.string()));
         reader->Execute(kOldRows);
         reader->Execute("BEGIN");
         reader->Execute("SELECT count(*) FROM Tasks");
         return reader;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(old);
    std::shared_ptr<void> keep = c.make(old);
    const auto before = Contents(old);
    test::FakeTaskRunnerFactory runners;
    try {
      Start(old, runners);
      ADD_FAILURE() << "opened";
    } catch (const InvalidDatabaseError& e) {
      EXPECT_EQ(e.what(), kInvalidDatabase);
      EXPECT_NE(e.Detail().find("from schema version 0 to " + std::to_string(kSchemaVersion)), std::string::npos)
          << e.Detail();
    }
    keep.reset();
    EXPECT_EQ(Contents(old), before);
    EXPECT_EQ(Query(old, "PRAGMA user_version"), Value(0));
    EXPECT_EQ(Folder(), std::vector<std::string>{"Zorvat.dat"});
    EXPECT_TRUE(runners.log.empty());
  }
  // Once the other program is done, the file opens and is upgraded.
  test::FakeTaskRunnerFactory runners;
  std::unique_ptr<DataModule> module;
  EXPECT_NO_THROW(module = Start(old, runners));
  EXPECT_EQ(Query(old, "PRAGMA user_version"), Value(kSchemaVersion));
  EXPECT_EQ(module->TaskList().size(), 10u);
}

}  // namespace
}  // namespace zorvat

namespace zorvat {
namespace {

TEST_F(SchemaUpgradeTest, AVersion1FileGainsTheHistoryAndKeepsEveryRow) {
  test::MakeVersion1Database(old);
  {
    const Connection connection = Connection::OpenExisting(old.string());
    connection.Execute(kOldRows);
    connection.Execute("UPDATE Tasks SET SchType = 5, WeekDays = 42, EndTimes = 3, RunCount = 1 WHERE TaskID = 4");
  }
  const auto tasksBefore = Rows(old, "Tasks", kVersion2TaskColumns);
  const auto configBefore = Rows(old, "Config", kOldConfigColumns);
  const auto modemsBefore = Rows(old, "Modems", "*");
  const fs::path current = dir / "current.dat";
  test::CopyDeliveredDatabase(current);

  test::FakeTaskRunnerFactory runners;
  {
    auto upgraded = Start(old, runners);
    EXPECT_EQ(upgraded->TaskList().size(), 10u);
    EXPECT_TRUE(upgraded->ReadHistory().empty());
    upgraded->RecordHistory({4, "خاموش", 3, HistoryResult::Performed, "", {}});
    EXPECT_EQ(upgraded->ReadHistory().size(), 1u);
  }
  EXPECT_EQ(Query(old, "PRAGMA user_version"), Value(kSchemaVersion));
  EXPECT_EQ(Rows(old, "Tasks", kVersion2TaskColumns), tasksBefore);
  EXPECT_EQ(Rows(old, "Config", kOldConfigColumns), configBefore);
  EXPECT_EQ(Rows(old, "Modems", "*"), modemsBefore);
  EXPECT_EQ(Shape(old), Shape(current));
  for (const char* name : {"History", "HistoryMoment"}) EXPECT_EQ(Definition(old, name), Definition(current, name));
  EXPECT_EQ(Query(old, "PRAGMA integrity_check"), Value("ok"));
  EXPECT_EQ(Folder(), (std::vector<std::string>{"Zorvat.dat", "current.dat"}));
}

// Existing tasks skip a missed run and are not postponed; numbers are shown in Persian digits
// from the upgrade on, as in a new file.
TEST_F(SchemaUpgradeTest, AVersion2FileGainsTheDigitsSettingAndTheCatchUpColumnsAndKeepsEveryRow) {
  test::MakeVersion2Database(old);
  {
    const Connection connection = Connection::OpenExisting(old.string());
    connection.Execute(kOldRows);
    connection.Execute("UPDATE Config SET Snooze = 30");
  }
  const auto tasksBefore = Rows(old, "Tasks", "*");
  const fs::path current = dir / "current.dat";
  test::CopyDeliveredDatabase(current);
  test::FakeTaskRunnerFactory runners;
  {
    auto upgraded = Start(old, runners);
    EXPECT_EQ(upgraded->TaskList().size(), 10u);
  }
  EXPECT_EQ(Query(old, "PRAGMA user_version"), Value(kSchemaVersion));
  EXPECT_EQ(Shape(old), Shape(current));
  std::vector<std::string> tasksAfter;
  for (const std::string& row : tasksBefore) tasksAfter.push_back(row + "i:0 null null i:0 i:0 ");
  EXPECT_EQ(Rows(old, "Tasks", "*"), tasksAfter);
  EXPECT_EQ(Query(old, "SELECT Snooze || ' ' || PersianDigits FROM Config"), Value("30 1"));
  EXPECT_EQ(Query(old, "PRAGMA integrity_check"), Value("ok"));
}

// A number a deleted task had, even one only the history still names, is never given again; the
// rows keep every value, and a look back has no floor for the tasks of the file.
TEST_F(SchemaUpgradeTest, AVersion3FileGainsTheHighestNumberAndKeepsEveryRow) {
  test::MakeVersion3Database(old);
  {
    const Connection connection = Connection::OpenExisting(old.string());
    connection.Execute(kOldRows);
    connection.Execute(
        "INSERT INTO History (Moment, LocalDate, LocalTime, TaskID, TaskType, Result) "
        "VALUES (1, '1403/05/10', '10:00:00', 35, 3, 'performed')");
  }
  const auto tasksBefore = Rows(old, "Tasks", "*");
  const fs::path current = dir / "current.dat";
  test::CopyDeliveredDatabase(current);
  test::FakeTaskRunnerFactory runners;
  {
    auto upgraded = Start(old, runners);
    Dataset& tasks = upgraded->TaskTable();
    tasks.Append();
    EXPECT_EQ(tasks.FieldByName("TaskID"), Value(36));
    tasks.Cancel();
  }
  EXPECT_EQ(Query(old, "PRAGMA user_version"), Value(kSchemaVersion));
  EXPECT_EQ(Shape(old), Shape(current));
  EXPECT_EQ(Definition(old, "TasksRaiseLastTaskID"), Definition(current, "TasksRaiseLastTaskID"));
  std::vector<std::string> tasksAfter;
  for (const std::string& row : tasksBefore) tasksAfter.push_back(row + "null i:0 i:0 ");
  EXPECT_EQ(Rows(old, "Tasks", "*"), tasksAfter);
  EXPECT_EQ(Query(old, "SELECT LastTaskID FROM Config"), Value(35));
  EXPECT_EQ(Query(old, "PRAGMA integrity_check"), Value("ok"));
}

// The table is made anew to take the cycle's code: every value stays, the cycle's columns start
// empty, a later task still raises the highest number, and the month names start Iranian.
TEST_F(SchemaUpgradeTest, AVersion4FileTakesTheCycleAndKeepsEveryRowAndTheHighestNumber) {
  test::MakeVersion4Database(old);
  {
    const Connection connection = Connection::OpenExisting(old.string());
    connection.Execute(kOldRows);
    connection.Execute(
        "UPDATE Tasks SET SchType = 5, WeekDays = 9, EndDate = '1405/01/01', RunCount = 2, CatchUp = 30, "
        "PostponedTo = 1700000000, RuleSince = 1690000000 WHERE TaskID = 4");
    connection.Execute("DELETE FROM Tasks WHERE TaskID = 21");
  }
  const auto tasksBefore = Rows(old, "Tasks", "*");
  const auto configBefore = Rows(old, "Config", "*");
  const fs::path current = dir / "current.dat";
  test::CopyDeliveredDatabase(current);
  test::FakeTaskRunnerFactory runners;
  {
    auto upgraded = Start(old, runners);
    Dataset& tasks = upgraded->TaskTable();
    tasks.Append();
    EXPECT_EQ(tasks.FieldByName("TaskID"), Value(22));
    tasks.Cancel();
  }
  EXPECT_EQ(Query(old, "PRAGMA user_version"), Value(kSchemaVersion));
  EXPECT_EQ(Shape(old), Shape(current));
  EXPECT_EQ(Definition(old, "TasksRaiseLastTaskID"), Definition(current, "TasksRaiseLastTaskID"));
  std::vector<std::string> tasksAfter;
  for (const std::string& row : tasksBefore) tasksAfter.push_back(row + "i:0 i:0 ");
  EXPECT_EQ(Rows(old, "Tasks", "*"), tasksAfter);
  EXPECT_EQ(Rows(old, "Config", "*"), std::vector<std::string>{configBefore.at(0) + "i:0 "});
  const Connection connection = Connection::OpenExisting(old.string());
  connection.Execute(
      "INSERT INTO Tasks (TaskID, DueDate, DueTime, TaskType, SchType, CycleLength, CycleDays) "
      "VALUES (40, '1405/01/01', '08:00', 3, 8, 8, 15)");
  EXPECT_EQ(Query(old, "SELECT LastTaskID FROM Config"), Value(40));
  EXPECT_EQ(Query(old, "PRAGMA integrity_check"), Value("ok"));
}

TEST_F(SchemaUpgradeTest, AFailedStepFromVersion1LeavesTheFileAtVersion1) {
  struct Case {
    const char* name;
    const char* sql;  // run on the version 1 file before the start
  };
  const Case cases[] = {
      {"a table of that name already there", "CREATE TABLE History (Note TEXT)"},
      // The table is made, then its index fails: the table goes with it.
      {"an index of that name already there", "CREATE INDEX HistoryMoment ON Tasks (DueDate)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(old);
    test::MakeVersion1Database(old);
    Connection::OpenExisting(old.string()).Execute(c.sql);
    const auto before = Contents(old);
    test::FakeTaskRunnerFactory runners;
    try {
      Start(old, runners);
      ADD_FAILURE() << "opened";
    } catch (const InvalidDatabaseError& e) {
      EXPECT_EQ(e.what(), kInvalidDatabase);
      EXPECT_NE(e.Detail().find("from schema version 1 to " + std::to_string(kSchemaVersion)), std::string::npos)
          << e.Detail();
    }
    EXPECT_EQ(Contents(old), before);
    EXPECT_EQ(Query(old, "PRAGMA user_version"), Value(1));
    EXPECT_TRUE(runners.log.empty());
  }
}

}  // namespace
}  // namespace zorvat
