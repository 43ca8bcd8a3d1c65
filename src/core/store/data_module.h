#pragma once
// DataModule, the data module: the only owner of the database connection, of the datasets over
// Config, Tasks and Modems and of the task runners (TaskList). It keeps the runners in step
// with the Tasks rows: a new row gets its defaults here, every post of a task row is checked
// here and updates or creates the task's runner, and a deleted row stops its runner.
//
// It lives from the first step of the program's start to its end, on the UI thread.

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/calendar/date_strings.h"
#include "core/error.h"
#include "core/store/dataset.h"
#include "core/store/history.h"
#include "core/store/sqlite.h"
#include "core/store/task_runner_interface.h"
#include "core/store/value.h"
#include "platform/clock.h"

namespace zorvat {

// Config.Snooze as last read: the warning lead time in seconds that every runner reads on each
// pass. Written only by the data module on the UI thread, which tells the runners' factory of
// each new value.
extern std::atomic<std::int32_t> WarningLeadSeconds;

// The database file is missing, not a database or not one of ours. what() is the message for
// the user; Detail() says what failed with which file.
class InvalidDatabaseError : public Error {
 public:
  explicit InvalidDatabaseError(std::string detail);
  const std::string& Detail() const { return detail_; }

 protected:
  InvalidDatabaseError(std::string message, std::string detail);

 private:
  std::string detail_;
};

// What about a task the data module refused to post: the window or command that entered it
// points the user at its own field for it.
enum class TaskField {
  Moment,
  Every,
  WeekDays,
  NthWeek,
  NthWeekday,
  CycleLength,
  CycleDays,
  EndDate,
  EndTimes,
  CatchUp,
  Program
};

// A task row the data module refuses to post; what() says why, in the program's words.
class TaskRefusedError : public Error {
 public:
  TaskRefusedError(TaskField field, std::string_view message);
  TaskField Field() const { return field_; }

 private:
  TaskField field_;
};

// A one-time task saved for a moment that has already come: refused where it is entered, so the
// window that entered it keeps its values for the user to put right.
class PastMomentError : public TaskRefusedError {
 public:
  PastMomentError();
};

// Config.DefaultTab names one of the main window's pages: settings, schedule and support.
inline constexpr std::int32_t kLastDefaultTab = 2;

// The file is there and may be whole, but the program cannot write it or its folder (a folder
// of another owner, a read-only mount): what() tells the user so, Detail() names what refused.
class UnwritableDatabaseError : public InvalidDatabaseError {
 public:
  explicit UnwritableDatabaseError(std::string detail);
};

// Set on every connection to the file before its first read: a start while another program
// writes waits for it.
inline constexpr std::string_view kBusyTimeout = "PRAGMA busy_timeout = 2000";

// Throws InvalidDatabaseError, naming the file, when a table or column the program reads or
// writes is missing or Config has no row. Reads only.
void CheckSchema(const Connection& connection);

// The rows of one statement.
struct ResultSet {
  std::vector<std::string> Columns;
  std::vector<std::vector<Value>> Rows;
  // Fields[0] of the first row; null when there is no row.
  Value First() const;
};

// Writes or removes the entry that starts the program with the user's session: the platform
// layer's SetStartupEntry(path, once, remove). An empty path means the running executable.
using StartupEntryFunction = std::function<void(const std::string& path, bool once, bool remove)>;
// Shows or logs an error the data module cannot hand to a caller (a stored task whose runner
// could not be made at start, a failure at exit).
using ErrorReporter = std::function<void(const std::exception& error)>;

struct DataModuleServices {
  const Clock& clock;
  TaskRunnerFactory& runners;
  // Empty: GetDatabaseFile(), beside the executable or the user's own copy of an installed one.
  std::string databasePath;
  // May be empty until the platform layer is wired; the exit then leaves the entry alone.
  StartupEntryFunction setStartupEntry;
  ErrorReporter reportError;
  // Only to read (the reading commands on a file they cannot write): the file and its journal are
  // left exactly as they are, and a post fails.
  bool readOnly = false;
};

class DataModule {
 public:
  // DataModuleCreate. A file of an older schema version is upgraded first (schema_upgrade.h).
  // Throws InvalidDatabaseError, leaving the file as it was, when the file is missing, is not
  // a database of our schema, is of a later version or cannot be upgraded.
  explicit DataModule(DataModuleServices services);
  // DataModuleDestroy.
  ~DataModule();
  DataModule(const DataModule&) = delete;
  DataModule& operator=(const DataModule&) = delete;

  Dataset& ConfigTable() { return *config_; }
  Dataset& TaskTable() { return *tasks_; }
  Dataset& ModemTable() { return *modems_; }
  // The database file, for readers on other threads with connections of their own.
  const std::string& DatabasePath() const { return conMain.Path(); }

  // The statement operation: runs one SQL text of the program's own with its values bound to
  // its parameters ("... where ModemID = ?"). A statement that writes runs in a transaction.
  ResultSet ExecuteStatement(std::string_view sql, const std::vector<Value>& params = {});
  // Copies the write-ahead log into the database file and empties it, so a value overwritten
  // with secure deletion on lives on in neither file. False when another connection's read
  // kept it from finishing; the data is whole either way.
  bool CheckpointLog();

  // RecordHistory: one row of the History table, and the rows past the retention rule removed
  // (history.h). Returns the row's EntryID. Throws DatabaseError.
  std::int64_t RecordHistory(const HistoryEntry& entry);
  // The History rows, newest first, those the filter lets through.
  std::vector<HistoryRecord> ReadHistory(const HistoryFilter& filter = {});
  // Each task's last result, newest first (History::NewestOfEachTask).
  std::vector<HistoryRecord> NewestHistoryOfEachTask();

  // Runs `change`, whose posts and statements make one transaction: the task rows it adds and
  // the settings it posts are written together or not at all. The added rows get their runners
  // only once the transaction has committed. A change that throws leaves the file, the rows in
  // memory and the runners as they were, and its exception goes on to the caller. It may add
  // task rows but not change stored ones.
  void InOneTransaction(const std::function<void()>& change);

  // The saved tasks with their descriptions (Des), as the rows in memory hold them, in the
  // list's order; a change under way is not saved, so it is not there.
  struct SavedTask {
    Task task;
    std::string description;
  };
  std::vector<SavedTask> SavedTasks() const;

  // The first runner of TaskList, in list order, for the task that has not been asked to end.
  TaskRunner* FindTask(std::int32_t taskId) const;
  const std::vector<std::unique_ptr<TaskRunner>>& TaskList() const { return taskList_; }
  // Takes a runner that has ended out of TaskList and hands it to the caller (its end
  // handling), which destroys it when it is safe to. Null when the runner is not in the list.
  std::unique_ptr<TaskRunner> RemoveTask(const TaskRunner& runner);

  // The runner of the task has performed its runCount-th run: the count goes into the row at
  // once, the runner is left as it is, and a change of the row under way is kept.
  void RunCounted(std::int32_t taskId, std::int32_t runCount);
  // The task runs once at `postponedTo` (seconds since 1970 UTC), or, with nothing, by its rule
  // again: the row's PostponedTo at once, as RunCounted writes, the runner left as it is.
  void PostponeTask(std::int32_t taskId, std::optional<std::int64_t> postponedTo);

 private:
  struct PendingEdit;

  void DataModuleCreate();
  void DataModuleDestroy() noexcept;
  void OpenDatabase();
  void UseWriteAheadLog();
  void AttachHooks();
  void CreateStoredRunners();
  std::unique_ptr<TaskRunner> CreateRunner(const Task& task);
  // TaskList gets the runner of a stored row, paused when the row is inactive; a runner that
  // cannot be made is reported and the row stays.
  void ListRunner(const Task& values) noexcept;
  // The rows in memory as the file has them, after a transaction was rolled back.
  void ReloadRows() noexcept;
  // What the runner writes into the row by itself, RunCount and PostponedTo, as the file has
  // them: they may be newer than the row in memory.
  void ReadRunnerFields(Task& stored);
  void Report(const std::exception& error) const noexcept;
  void RegisterStartup() noexcept;
  static void Compact(const std::string& path) noexcept;

  void TaskTableNewRecord(Dataset& tasks);
  void TaskTableBeforePost(Dataset& tasks);
  void TaskTableAfterPost(Dataset& tasks);
  void TaskTablePostError(Dataset& tasks);
  void TaskTableBeforeDelete(Dataset& tasks);
  void TaskTableAfterDelete(Dataset& tasks);
  void TaskTableAfterOpen(Dataset& tasks);
  static void ConfigTableBeforePost(Dataset& config);
  void ConfigTableAfterOpen(Dataset& config);

  DataModuleServices services_;
  Connection conMain;
  std::unique_ptr<Dataset> config_;
  std::unique_ptr<Dataset> tasks_;
  std::unique_ptr<Dataset> modems_;
  std::unique_ptr<History> history_;
  void AddToTaskList(std::unique_ptr<TaskRunner> runner);
  void ClearTaskList();

  std::vector<std::unique_ptr<TaskRunner>> taskList_;
  // The runners of each task number, in list order: FindTask is asked for every row a list
  // ranks, and an import's thousands of rows must not each walk the list.
  std::unordered_map<std::int32_t, std::vector<TaskRunner*>> taskIndex_;
  std::unique_ptr<PendingEdit> pending_;  // the runner change of the post under way
  TaskRunner* deleting_ = nullptr;        // the runner of the row being deleted
  // Inside InOneTransaction: the rows added so far, whose runners wait for the commit.
  std::unique_ptr<std::vector<Task>> added_;
};

// The month names Config.MonthNames chose for what the user reads, in the file or through the
// module's connection. A file of an earlier schema, read where it could not be upgraded, has
// chosen none: the Iranian names.
MonthNaming StoredMonthNaming(const Connection& connection);
MonthNaming StoredMonthNaming(DataModule& module);

}  // namespace zorvat
