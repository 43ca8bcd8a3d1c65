/*
 * Writes task rows into an existing database file and reads their ids back. InsertTasks prepares
 * one INSERT statement and reuses it for every row, in vector order, storing Action and Repeat as
 * their CodeOf codes. An empty vector inserts nothing.
 */
#pragma once
// Task rows written straight into a database file, as a copy of the program finds them at its
// next start.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/store/sqlite.h"
#include "core/task/task.h"

namespace zorvat::test {

struct TaskRow {
  std::int32_t id;
  std::string dueDate;
  std::string dueTime;
  Action action;
  Repeat repeat;
  std::string progPath;
  std::string progParam;
};

inline void InsertTasks(const std::filesystem::path& database, const std::vector<TaskRow>& rows) {
  const Connection connection = Connection::OpenExisting(database.string());
  Statement insert = connection.Prepare(
      "INSERT INTO Tasks (TaskID, DueDate, DueTime, TaskType, SchType, ProgPath, ProgParam) VALUES (?, ?, ?, ?, ?, ?, ?)");
  for (const TaskRow& row : rows) {
    // Resets the statement so it can be bound and stepped again for this row.
    insert.Reset();
    insert.Bind(1, Value(row.id));
    insert.Bind(2, Value(row.dueDate));
    insert.Bind(3, Value(row.dueTime));
    // TaskType takes the action's code and SchType the repeat's code.
    insert.Bind(4, Value(CodeOf(row.action)));
    insert.Bind(5, Value(CodeOf(row.repeat)));
    insert.Bind(6, Value(row.progPath));
    insert.Bind(7, Value(row.progParam));
    insert.Step();
  }
}

// The TaskIDs stored, in order.
inline std::vector<std::int64_t> StoredTaskIds(const std::filesystem::path& database) {
  const Connection connection = Connection::OpenExisting(database.string());
  // ORDER BY gives ascending ids whatever order the rows were inserted in.
  Statement rows = connection.Prepare("SELECT TaskID FROM Tasks ORDER BY TaskID");
  std::vector<std::int64_t> ids;
  while (rows.Step()) ids.push_back(rows.Column(0).AsInteger());
  return ids;
}

}  // namespace zorvat::test
