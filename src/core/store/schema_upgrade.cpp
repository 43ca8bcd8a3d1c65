#include "core/store/schema_upgrade.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "core/store/data_module.h"

namespace zorvat {
namespace {

// Keeps Config.LastTaskID at least as high as any inserted TaskID: with LastTaskID 7, a new task 9
// raises it to 9, while a new task 5 leaves it at 7. It is created in step 3 and again after step
// 4 rebuilds Tasks.
constexpr std::string_view kRaiseLastTaskID = R"(CREATE TRIGGER TasksRaiseLastTaskID AFTER INSERT ON Tasks BEGIN
  UPDATE Config SET LastTaskID = NEW.TaskID WHERE LastTaskID < NEW.TaskID;
END)";

// The steps from version v to v + 1, at index v. SQLite cannot widen a CHECK in place, so a
// table that changes is made anew under another name, filled, and renamed over the old one;
// the rows keep their TaskIDs, and every new column starts at the default that gives an old
// row its old meaning.
const std::array<std::vector<std::string_view>, kSchemaVersion>& Upgrades() {
  // The index is the version a list starts from. A rebuild's INSERT names only the old columns, so
  // the added ones take their defaults: RepeatEvery 1, most others 0 or null. Step 3 seeds
  // LastTaskID from both tables: Tasks up to 12 and History up to 15 give 15, and two empty tables
  // give 0. Raising kSchemaVersion without appending a list leaves an empty vector at the new
  // index, so no step would run for that version.
  static const std::array<std::vector<std::string_view>, kSchemaVersion> upgrades{{
      {
          R"(CREATE TABLE TasksUpgraded (
  TaskID    INTEGER PRIMARY KEY,
  Des       TEXT,
  DueDate   TEXT NOT NULL,
  DueTime   TEXT NOT NULL,
  TaskType  INTEGER NOT NULL CHECK (TaskType BETWEEN 1 AND 10),
  SchType   INTEGER NOT NULL CHECK (SchType BETWEEN 1 AND 7),
  ProgPath  TEXT,
  ProgParam TEXT,
  Active    INTEGER NOT NULL DEFAULT 1 CHECK (Active IN (0, 1)),
  RepeatEvery  INTEGER NOT NULL DEFAULT 1 CHECK (RepeatEvery >= 1),
  WeekDays     INTEGER NOT NULL DEFAULT 0 CHECK (WeekDays BETWEEN 0 AND 127),
  NthWeek      INTEGER NOT NULL DEFAULT 0 CHECK (NthWeek BETWEEN 0 AND 5),
  NthWeekday   INTEGER NOT NULL DEFAULT 0 CHECK (NthWeekday BETWEEN 0 AND 6),
  EndDate      TEXT,
  EndTimes     INTEGER NOT NULL DEFAULT 0 CHECK (EndTimes >= 0),
  RunCount     INTEGER NOT NULL DEFAULT 0 CHECK (RunCount >= 0),
  WorkDays     INTEGER NOT NULL DEFAULT 0 CHECK (WorkDays BETWEEN 0 AND 2),
  SkipHolidays INTEGER NOT NULL DEFAULT 0 CHECK (SkipHolidays IN (0, 1))
))",
          "INSERT INTO TasksUpgraded (TaskID, Des, DueDate, DueTime, TaskType, SchType, ProgPath, ProgParam, Active) "
          "SELECT TaskID, Des, DueDate, DueTime, TaskType, SchType, ProgPath, ProgParam, Active FROM Tasks",
          "DROP TABLE Tasks",
          "ALTER TABLE TasksUpgraded RENAME TO Tasks",
      },
      {
          R"(CREATE TABLE History (
  EntryID   INTEGER PRIMARY KEY,
  Moment    INTEGER NOT NULL,
  LocalDate TEXT NOT NULL,
  LocalTime TEXT NOT NULL,
  TaskID    INTEGER NOT NULL,
  Des       TEXT NOT NULL DEFAULT '',
  TaskType  INTEGER NOT NULL CHECK (TaskType BETWEEN 1 AND 10),
  Result    TEXT NOT NULL CHECK (Result IN ('performed', 'failed', 'missed', 'cancelled', 'continued', 'edited',
                                            'postponed')),
  Reason    TEXT NOT NULL DEFAULT ''
))",
          "CREATE INDEX HistoryMoment ON History (Moment)",
      },
      {
          "ALTER TABLE Config ADD COLUMN PersianDigits INTEGER NOT NULL DEFAULT 1 CHECK (PersianDigits IN (0, 1))",
          "ALTER TABLE Tasks ADD COLUMN CatchUp INTEGER NOT NULL DEFAULT 0 CHECK (CatchUp >= 0)",
          "ALTER TABLE Tasks ADD COLUMN PostponedTo INTEGER",
      },
      {
          "ALTER TABLE Tasks ADD COLUMN RuleSince INTEGER",
          "ALTER TABLE Config ADD COLUMN LastTaskID INTEGER NOT NULL DEFAULT 0",
          // The numbers the history still names are taken too.
          "UPDATE Config SET LastTaskID = max(coalesce((SELECT max(TaskID) FROM Tasks), 0), "
          "coalesce((SELECT max(TaskID) FROM History), 0))",
          kRaiseLastTaskID,
      },
      {
          R"(CREATE TABLE TasksUpgraded (
  TaskID    INTEGER PRIMARY KEY,
  Des       TEXT,
  DueDate   TEXT NOT NULL,
  DueTime   TEXT NOT NULL,
  TaskType  INTEGER NOT NULL CHECK (TaskType BETWEEN 1 AND 10),
  SchType   INTEGER NOT NULL CHECK (SchType BETWEEN 1 AND 8),
  ProgPath  TEXT,
  ProgParam TEXT,
  Active    INTEGER NOT NULL DEFAULT 1 CHECK (Active IN (0, 1)),
  RepeatEvery  INTEGER NOT NULL DEFAULT 1 CHECK (RepeatEvery >= 1),
  WeekDays     INTEGER NOT NULL DEFAULT 0 CHECK (WeekDays BETWEEN 0 AND 127),
  NthWeek      INTEGER NOT NULL DEFAULT 0 CHECK (NthWeek BETWEEN 0 AND 5),
  NthWeekday   INTEGER NOT NULL DEFAULT 0 CHECK (NthWeekday BETWEEN 0 AND 6),
  EndDate      TEXT,
  EndTimes     INTEGER NOT NULL DEFAULT 0 CHECK (EndTimes >= 0),
  RunCount     INTEGER NOT NULL DEFAULT 0 CHECK (RunCount >= 0),
  WorkDays     INTEGER NOT NULL DEFAULT 0 CHECK (WorkDays BETWEEN 0 AND 2),
  SkipHolidays INTEGER NOT NULL DEFAULT 0 CHECK (SkipHolidays IN (0, 1)),
  CatchUp      INTEGER NOT NULL DEFAULT 0 CHECK (CatchUp >= 0),
  PostponedTo  INTEGER,
  RuleSince    INTEGER,
  CycleLength  INTEGER NOT NULL DEFAULT 0 CHECK (CycleLength = 0 OR CycleLength BETWEEN 2 AND 60),
  CycleDays    INTEGER NOT NULL DEFAULT 0 CHECK (CycleDays >= 0)
))",
          "INSERT INTO TasksUpgraded (TaskID, Des, DueDate, DueTime, TaskType, SchType, ProgPath, ProgParam, Active, "
          "RepeatEvery, WeekDays, NthWeek, NthWeekday, EndDate, EndTimes, RunCount, WorkDays, SkipHolidays, CatchUp, "
          "PostponedTo, RuleSince) "
          "SELECT TaskID, Des, DueDate, DueTime, TaskType, SchType, ProgPath, ProgParam, Active, RepeatEvery, "
          "WeekDays, NthWeek, NthWeekday, EndDate, EndTimes, RunCount, WorkDays, SkipHolidays, CatchUp, PostponedTo, "
          "RuleSince FROM Tasks",
          // The trigger goes with the old table.
          "DROP TABLE Tasks",
          "ALTER TABLE TasksUpgraded RENAME TO Tasks",
          kRaiseLastTaskID,
          "ALTER TABLE Config ADD COLUMN MonthNames INTEGER NOT NULL DEFAULT 0 CHECK (MonthNames IN (0, 1))",
      },
  }};
  // The function-local static is built once, on the first call, and C++ makes that first
  // initialization safe across threads.
  return upgrades;
}

int SchemaVersion(const Connection& connection) {
  // user_version is a signed 32-bit field of the file header, so the cast keeps its value; a newly
  // created file reads 0.
  return static_cast<int>(connection.QueryValue("PRAGMA user_version").AsInteger());
}

void RefuseUnknownVersion(const Connection& connection, int version) {
  // Negative versions are refused along with later ones, because no step list exists for them.
  if (version >= 0 && version <= kSchemaVersion) return;
  throw InvalidDatabaseError(connection.Path() + " has schema version " + std::to_string(version) +
                             "; this program reads versions 0 to " + std::to_string(kSchemaVersion));
}

}  // namespace

bool SchemaIsOlder(const Connection& connection) { return SchemaVersion(connection) < kSchemaVersion; }

void UpgradeSchema(const Connection& connection) {
  // Read outside a transaction first: a file that needs nothing is not locked for writing.
  int version = SchemaVersion(connection);
  RefuseUnknownVersion(connection, version);
  if (version == kSchemaVersion) return;
  // The version first read is kept for the failure message, because the loop advances version.
  const int found = version;
  try {
    // With no transaction open on the connection, this is BEGIN IMMEDIATE: it takes the write lock
    // before the reread, so no other writer can change the version between the reread and the
    // commit.
    Transaction transaction(connection);
    // Another copy of the program may have upgraded the file since it was read.
    version = SchemaVersion(connection);
    RefuseUnknownVersion(connection, version);
    for (; version < kSchemaVersion; ++version) {
      // A file at version 2 runs lists 2, 3 and 4, then is stamped 5; a file at 5 read here runs
      // none.
      for (const std::string_view step : Upgrades()[static_cast<std::size_t>(version)]) connection.Execute(step);
    }
    // Our own constant, never a value from the file.
    connection.Execute("PRAGMA user_version = " + std::to_string(kSchemaVersion));
    // Until this commit, other connections see neither the steps nor the new version.
    transaction.Commit();
  } catch (const InvalidDatabaseError&) {
    // A refused version keeps its own message instead of being wrapped in the upgrade-failure
    // text.
    throw;
  } catch (const std::exception& e) {
    // Leaving the try block has already destroyed the Transaction, and its rollback undid any
    // steps that ran.
    throw InvalidDatabaseError("upgrading " + connection.Path() + " from schema version " + std::to_string(found) +
                               " to " + std::to_string(kSchemaVersion) + " failed, the file is as it was: " + e.what());
  }
}

}  // namespace zorvat
