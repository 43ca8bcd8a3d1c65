#pragma once
// Databases as the delivered schemas of earlier versions made them. Config and Modems are the
// delivered ones, which every version shared.

#include <filesystem>

#include "core/store/sqlite.h"
#include "support/delivered_database.h"

namespace zorvat::test {

// Version 4: no cycle of days (SchType 1 to 7, no CycleLength or CycleDays), no choice of month
// names.
inline void MakeVersion4Database(const std::filesystem::path& to) {
  CopyDeliveredDatabase(to);
  const Connection connection = Connection::OpenExisting(to.string());
  connection.Execute("ALTER TABLE Config DROP COLUMN MonthNames");
  connection.Execute("DROP TABLE Tasks");
  connection.Execute(R"(CREATE TABLE Tasks (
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
  SkipHolidays INTEGER NOT NULL DEFAULT 0 CHECK (SkipHolidays IN (0, 1)),
  CatchUp      INTEGER NOT NULL DEFAULT 0 CHECK (CatchUp >= 0),
  PostponedTo  INTEGER,
  RuleSince    INTEGER
))");
  connection.Execute(R"(CREATE TRIGGER TasksRaiseLastTaskID AFTER INSERT ON Tasks BEGIN
  UPDATE Config SET LastTaskID = NEW.TaskID WHERE LastTaskID < NEW.TaskID;
END)");
  connection.Execute("PRAGMA user_version = 4");
  connection.Execute("VACUUM");
}

// Version 3: task numbers taken again after a delete (no LastTaskID), a look back without a floor
// (no RuleSince).
inline void MakeVersion3Database(const std::filesystem::path& to) {
  MakeVersion4Database(to);
  const Connection connection = Connection::OpenExisting(to.string());
  connection.Execute("DROP TRIGGER TasksRaiseLastTaskID");
  connection.Execute("ALTER TABLE Config DROP COLUMN LastTaskID");
  connection.Execute("ALTER TABLE Tasks DROP COLUMN RuleSince");
  connection.Execute("PRAGMA user_version = 3");
  connection.Execute("VACUUM");
}

// Version 2: the History table, no Persian-digits setting, no catching up or postponing a run.
inline void MakeVersion2Database(const std::filesystem::path& to) {
  MakeVersion3Database(to);
  const Connection connection = Connection::OpenExisting(to.string());
  connection.Execute("ALTER TABLE Config DROP COLUMN PersianDigits");
  connection.Execute("ALTER TABLE Tasks DROP COLUMN CatchUp");
  connection.Execute("ALTER TABLE Tasks DROP COLUMN PostponedTo");
  connection.Execute("PRAGMA user_version = 2");
  connection.Execute("VACUUM");
}

// Version 1: the repeat rule's columns, no History table.
inline void MakeVersion1Database(const std::filesystem::path& to) {
  MakeVersion2Database(to);
  const Connection connection = Connection::OpenExisting(to.string());
  connection.Execute("DROP TABLE History");
  connection.Execute("PRAGMA user_version = 1");
  connection.Execute("VACUUM");
}

// Version 0: Tasks without the repeat rule's columns, SchType 1 to 4 only, no History table,
// no schema version in the file.
inline void MakeVersion0Database(const std::filesystem::path& to) {
  MakeVersion1Database(to);
  const Connection connection = Connection::OpenExisting(to.string());
  connection.Execute("DROP TABLE Tasks");
  connection.Execute(R"(CREATE TABLE Tasks (
  TaskID    INTEGER PRIMARY KEY,
  Des       TEXT,
  DueDate   TEXT NOT NULL,                    -- solar date "yyyy/mm/dd"
  DueTime   TEXT NOT NULL,                    -- clock "hh:mm"
  TaskType  INTEGER NOT NULL CHECK (TaskType BETWEEN 1 AND 10),
  SchType   INTEGER NOT NULL CHECK (SchType BETWEEN 1 AND 4),
  ProgPath  TEXT,
  ProgParam TEXT,
  Active    INTEGER NOT NULL DEFAULT 1 CHECK (Active IN (0, 1))
))");
  connection.Execute("PRAGMA user_version = 0");
  connection.Execute("VACUUM");
}

}  // namespace zorvat::test
