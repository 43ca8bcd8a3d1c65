#include "core/store/data_module.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <limits>

#include "core/calendar/date_strings.h"
#include "core/calendar/month_naming.h"
#include "core/settings/paths.h"
#include "core/store/schema_upgrade.h"
#include "core/store/store_texts.h"
#include "core/task/occurrence.h"
#include "core/text.h"

namespace zorvat {

std::atomic<std::int32_t> WarningLeadSeconds{0};

namespace {

struct TableColumns {
  std::string_view table;
  std::vector<std::string_view> columns;
};

// The tables and columns the program reads and writes; a file without them is not ours.
const std::array<TableColumns, 4>& Schema() {
  static const std::array<TableColumns, 4> schema{{
      {"Config",
       {"RunMinimized", "ShowAbout", "LoadAtStartup", "Snooze", "DefaultTab", "TNHost", "TNUser", "TNPass", "ModemID",
        "PersianDigits", "LastTaskID"}},
      {"Tasks",
       {"TaskID",   "Des",          "DueDate",  "DueTime",     "TaskType",   "SchType",     "ProgPath", "ProgParam",
        "Active",   "RepeatEvery",  "WeekDays", "NthWeek",     "NthWeekday", "EndDate",     "EndTimes", "RunCount",
        "WorkDays", "SkipHolidays", "CatchUp",  "PostponedTo", "RuleSince",  "CycleLength", "CycleDays"}},
      {"Modems", {"ModemID", "Des", "Command"}},
      {"History", {"EntryID", "Moment", "LocalDate", "LocalTime", "TaskID", "Des", "TaskType", "Result", "Reason"}},
  }};
  return schema;
}

}  // namespace

// Reads only: a file that fails here is left exactly as it was.
void CheckSchema(const Connection& connection) {
  for (const TableColumns& table : Schema()) {
    Statement info = connection.Prepare("SELECT name FROM pragma_table_info(?1)");
    info.Bind(1, table.table);
    std::vector<std::string> found;
    while (info.Step()) found.push_back(info.Column(0).AsString());
    for (const std::string_view column : table.columns) {
      if (std::find(found.begin(), found.end(), column) == found.end()) {
        throw InvalidDatabaseError(connection.Path() + " has no column " + std::string(table.table) + "." +
                                   std::string(column));
      }
    }
  }
  if (connection.QueryValue("SELECT count(*) FROM Config").AsInteger() < 1) {
    throw InvalidDatabaseError(connection.Path() + " has no Config row");
  }
}

namespace {

void ApplyActive(TaskRunner& runner, bool active) { active ? runner.Resume() : runner.Pause(); }

// Whether the value is a whole number from `low` to `high`.
bool IntegerIn(const Value& value, std::int64_t low, std::int64_t high) {
  try {
    const std::int64_t number = value.AsInteger();
    return number >= low && number <= high;
  } catch (const ConvertError&) {
    return false;
  }
}

// An end date left blank, or only the separators of the date's edit mask: no end date.
std::string EndDateOf(const std::string& text) {
  if (text.find_first_not_of(" /") == std::string::npos) return {};
  return NormalizeSolarDate(text).value_or(text);
}

// `read` is FieldByName or OldValue. A missing type or repeat fails here, naming the field,
// before any runner is touched.
template <typename Read>
Task ReadTask(Read read) {
  const auto field = [&](std::string_view name) -> const Value& { return read(name); };
  const auto converted = [&](std::string_view name, auto convert) {
    try {
      return convert(field(name));
    } catch (const ConvertError& e) {
      throw ConvertError("Tasks." + std::string(name) + ": " + e.what());
    }
  };
  const auto integer = [&](std::string_view name) {
    return converted(name, [](const Value& value) { return value.AsInt32(); });
  };
  Task values;
  values.id = integer("TaskID");
  // A row written in another form ("9:05", by an older copy or by hand) runs as its fixed form;
  // one that names no date or time goes to the runner as it is.
  const std::string dueDate = field("DueDate").AsString();
  const std::string dueTime = field("DueTime").AsString();
  values.dueDate = NormalizeSolarDate(dueDate).value_or(dueDate);
  values.dueTime = NormalizeClock(dueTime).value_or(dueTime);
  values.action = static_cast<Action>(integer("TaskType"));
  values.repeat = static_cast<Repeat>(integer("SchType"));
  values.program = field("ProgPath").AsString();
  values.arguments = field("ProgParam").AsString();
  values.active = integer("Active") != 0;
  RepeatRule& repeat = values.rule;
  repeat.every = integer("RepeatEvery");
  repeat.weekDays = integer("WeekDays");
  repeat.nthWeek = integer("NthWeek");
  repeat.nthWeekday = integer("NthWeekday");
  repeat.endDate = EndDateOf(field("EndDate").AsString());
  repeat.endTimes = integer("EndTimes");
  repeat.runCount = integer("RunCount");
  repeat.workDays = integer("WorkDays");
  repeat.skipHolidays = integer("SkipHolidays") != 0;
  repeat.catchUpMinutes = integer("CatchUp");
  repeat.cycleLength = integer("CycleLength");
  repeat.cycleDays = converted("CycleDays", [](const Value& value) { return value.AsInteger(); });
  if (const Value& postponed = field("PostponedTo"); !postponed.IsNull()) repeat.postponedTo = postponed.AsInteger();
  if (const Value& since = field("RuleSince"); !since.IsNull()) repeat.ruleSince = since.AsInteger();
  return values;
}

Task CurrentTask(const Dataset& tasks) {
  return ReadTask([&](std::string_view name) -> const Value& { return tasks.FieldByName(name); });
}

Task StoredTask(const Dataset& tasks) {
  return ReadTask([&](std::string_view name) -> const Value& { return tasks.OldValue(name); });
}

// The first thing that keeps a task's repetition from running as saved, as the refusal the
// post is met with; nothing when there is none. The dates are in their fixed forms where they
// are valid, so they compare byte by byte.
std::optional<TaskRefusedError> RepeatRuleFault(const Task& task) {
  const RepeatRule& rule = task.rule;
  constexpr std::int32_t kEveryWeekDay = (1 << (wdFriday + 1)) - 1;
  // A cycle's interval is its length: `every` does not apply to it.
  if (task.repeat == Repeat::Cycle) {
    switch (CycleFaultOf(rule.cycleLength, rule.cycleDays)) {
      case CycleFault::Length:
        return TaskRefusedError(TaskField::CycleLength, texts::kInvalidCycleLength);
      case CycleFault::NoDay:
        return TaskRefusedError(TaskField::CycleDays, texts::kNoCycleDay);
      case CycleFault::DayBeyondLength:
        return TaskRefusedError(TaskField::CycleDays, texts::kCycleDayBeyondLength);
      case CycleFault::None:
        break;
    }
  } else if (rule.every < 1) {
    return TaskRefusedError(TaskField::Every, texts::kRepeatEveryTooSmall);
  }
  if (task.repeat == Repeat::Weekly && (rule.weekDays & kEveryWeekDay) == 0) {
    return TaskRefusedError(TaskField::WeekDays, texts::kNoWeekDay);
  }
  if (task.repeat == Repeat::MonthNthWeekday) {
    if (rule.nthWeek < 1 || rule.nthWeek > kLastNthWeek)
      return TaskRefusedError(TaskField::NthWeek, texts::kInvalidNthWeek);
    if (rule.nthWeekday < wdSaturday || rule.nthWeekday > wdFriday) {
      return TaskRefusedError(TaskField::NthWeekday, texts::kInvalidNthWeekday);
    }
  }
  if (!rule.endDate.empty()) {
    if (!IsSolarDate(rule.endDate)) return TaskRefusedError(TaskField::EndDate, texts::kInvalidEndDate);
    if (rule.endDate < task.dueDate) return TaskRefusedError(TaskField::EndDate, texts::kEndBeforeStart);
  }
  if (rule.endTimes < 0) return TaskRefusedError(TaskField::EndTimes, texts::kNegativeEndTimes);
  if (rule.catchUpMinutes < 0 || rule.catchUpMinutes > kMaxCatchUpMinutes) {
    return TaskRefusedError(TaskField::CatchUp, texts::kInvalidCatchUp);
  }
  return std::nullopt;
}

// A program path or parameters with a control character: it would reach the program's start,
// the description and every terminal that lists the task.
bool ProgramFault(const Task& task) { return HasControlCharacter(task.program) || HasControlCharacter(task.arguments); }

// Whether the row enters a one-time moment that has already come: a new one-time task, or a
// change of a task's moment or repeat into one. The runner's own rule decides, so what is saved
// is what it will wait for. A stored moment left as it was is not entered anew.
bool EntersPastOnce(const Task& values, const Task* stored, std::chrono::system_clock::time_point now) {
  if (values.repeat != Repeat::Once) return false;
  if (stored != nullptr && stored->repeat == values.repeat && stored->dueDate == values.dueDate &&
      stored->dueTime == values.dueTime) {
    return false;
  }
  return !NextRunDate(values.dueDate, values.dueTime, Repeat::Once, now).has_value();
}

// Whether two versions of a row give the task the same moments: its runs counted so far count
// towards the same end only then.
bool SameRule(const Task& a, const Task& b) {
  RepeatRule ruleA = a.rule;
  RepeatRule ruleB = b.rule;
  ruleA.runCount = ruleB.runCount = 0;
  ruleA.catchUpMinutes = ruleB.catchUpMinutes = 0;
  ruleA.postponedTo = ruleB.postponedTo = std::nullopt;
  ruleA.ruleSince = ruleB.ruleSince = std::nullopt;
  return a.dueDate == b.dueDate && a.dueTime == b.dueTime && a.action == b.action && a.repeat == b.repeat &&
         ruleA == ruleB;
}

}  // namespace

// The runner change of a task post under way, undone when the row cannot be written.
struct DataModule::PendingEdit {
  TaskRunner* updated = nullptr;        // an existing runner that was updated ...
  Task stored;                          // ... from these stored values
  std::unique_ptr<TaskRunner> created;  // or a new runner, listed once the row is stored
  std::optional<Task> added;            // or, in one transaction, a new row awaiting its runner
};

TaskRefusedError::TaskRefusedError(TaskField field, std::string_view message)
    : Error(std::string(message)), field_(field) {}

PastMomentError::PastMomentError() : TaskRefusedError(TaskField::Moment, texts::kPastOnceMoment) {}

InvalidDatabaseError::InvalidDatabaseError(std::string detail)
    : InvalidDatabaseError(texts::kInvalidDatabase, std::move(detail)) {}

InvalidDatabaseError::InvalidDatabaseError(std::string message, std::string detail)
    : Error(std::move(message)), detail_(std::move(detail)) {}

UnwritableDatabaseError::UnwritableDatabaseError(std::string detail)
    : InvalidDatabaseError(texts::kDatabaseNotWritable, std::move(detail)) {}

namespace {

// Why the program could not write `path` or make its journal beside it; empty when it can.
std::string WhyNotWritable(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  for (const std::string& what : {folder, path}) {
    if (::access(what.c_str(), W_OK) != 0) return what + " cannot be written: " + std::strerror(errno);
  }
  return {};
}

}  // namespace

namespace {

template <typename Query>
MonthNaming StoredMonthNamingBy(const Query& query) {
  if (query("SELECT count(*) FROM pragma_table_info('Config') WHERE name = 'MonthNames'") == Value(0)) {
    return MonthNaming::Iranian;
  }
  const Value stored = query("SELECT MonthNames FROM Config LIMIT 1");
  return stored.IsNull() ? MonthNaming::Iranian : MonthNamingOfCode(stored.AsInteger());
}

}  // namespace

MonthNaming StoredMonthNaming(const Connection& connection) {
  return StoredMonthNamingBy([&](std::string_view sql) { return connection.QueryValue(sql); });
}

MonthNaming StoredMonthNaming(DataModule& module) {
  return StoredMonthNamingBy([&](std::string_view sql) { return module.ExecuteStatement(sql).First(); });
}

Value ResultSet::First() const { return Rows.empty() || Rows.front().empty() ? Value() : Rows.front().front(); }

DataModule::DataModule(DataModuleServices services) : services_(std::move(services)) { DataModuleCreate(); }

DataModule::~DataModule() { DataModuleDestroy(); }

void DataModule::DataModuleCreate() {
  // Whatever keeps the file from being used, the user is told the same; the detail says what.
  try {
    OpenDatabase();
    ClearTaskList();
    config_ = std::make_unique<Dataset>(conMain, "Config");
    tasks_ = std::make_unique<Dataset>(conMain, "Tasks");
    modems_ = std::make_unique<Dataset>(conMain, "Modems", "ModemID");
    AttachHooks();
    config_->Open();
    tasks_->Open();
    modems_->Open();
    tasks_->First();
    config_->Refresh();
    if (!services_.readOnly) UseWriteAheadLog();
    history_ = std::make_unique<History>(conMain, services_.clock);
  } catch (const InvalidDatabaseError&) {
    throw;
  } catch (const std::exception& e) {
    throw InvalidDatabaseError(e.what());
  }
  // Rows that aged while the program was not running go now, not at the next recording.
  try {
    if (!services_.readOnly) history_->Prune();
  } catch (const std::exception& e) {
    Report(e);
  }
  CreateStoredRunners();
  // The entry follows the box from the start, not only from the first orderly exit: a crash
  // before it would leave the box untrue. Written anew, it also names where the executable is now.
  RegisterStartup();
}

void DataModule::OpenDatabase() {
  const std::string path = services_.databasePath.empty() ? GetDatabaseFile() : services_.databasePath;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) throw InvalidDatabaseError("no database file at " + path);
  if (services_.readOnly) {
    conMain = Connection::OpenReadOnly(path);
    conMain.Execute(kBusyTimeout);
    // A file of an earlier version is read as its upgrade would make it, from a copy: the file
    // itself is not written.
    if (SchemaIsOlder(conMain)) {
      conMain = Connection::CopyInMemory(conMain);
      UpgradeSchema(conMain);
    }
    CheckSchema(conMain);
    return;
  }
  // Every post writes the file, and its journal lies beside it.
  if (const std::string why = WhyNotWritable(path); !why.empty()) throw UnwritableDatabaseError(why);
  conMain = Connection::OpenExisting(path);
  conMain.Execute(kBusyTimeout);
  if (conMain.ReadOnly()) throw UnwritableDatabaseError(path + " cannot be written");
  UpgradeSchema(conMain);
  CheckSchema(conMain);
}

void DataModule::UseWriteAheadLog() {
  // Each post then commits without waiting for the disk, and a killed process leaves a file
  // that opens with every committed row. The exit switches back to a rollback journal, so a
  // closed database is one file.
  // SQLite does not wait on a change of journal while another connection holds the write
  // lock: it fails at once. A write transaction of our own does wait, so the start waits in
  // one for the other's write to end, and then changes the journal.
  constexpr int kTries = 3;
  for (int tried = 1;; ++tried) {
    try {
      conMain.Execute("PRAGMA journal_mode = WAL");
      break;
    } catch (const DatabaseError& e) {
      if (!e.Busy() || tried == kTries) throw;
    }
    const Transaction wait(conMain);
  }
  conMain.Execute("PRAGMA synchronous = NORMAL");
}

void DataModule::AttachHooks() {
  config_->Hooks.AfterOpen = [this](Dataset& config) { ConfigTableAfterOpen(config); };
  config_->Hooks.BeforePost = [](Dataset& config) { ConfigTableBeforePost(config); };
  config_->Hooks.AfterPost = [this](Dataset& config) { ConfigTableAfterOpen(config); };
  DatasetHooks& tasks = tasks_->Hooks;
  tasks.AfterOpen = [this](Dataset& t) { TaskTableAfterOpen(t); };
  tasks.OnNewRecord = [this](Dataset& t) { TaskTableNewRecord(t); };
  tasks.BeforePost = [this](Dataset& t) { TaskTableBeforePost(t); };
  tasks.AfterPost = [this](Dataset& t) { TaskTableAfterPost(t); };
  tasks.OnPostError = [this](Dataset& t, const std::exception&) { TaskTablePostError(t); };
  tasks.BeforeDelete = [this](Dataset& t) { TaskTableBeforeDelete(t); };
  tasks.AfterDelete = [this](Dataset& t) { TaskTableAfterDelete(t); };
}

void DataModule::CreateStoredRunners() {
  // The rows in memory are the rows of "SELECT * FROM Tasks", in the same order.
  Dataset& tasks = *tasks_;
  // Each field's place looked up once, not once a row: the names are matched without regard to
  // case, and thousands of rows are read at a start.
  std::unordered_map<std::string_view, std::size_t> places;
  const auto place = [&](std::string_view name) {
    const auto known = places.find(name);
    return known != places.end() ? known->second : places.emplace(name, tasks.FieldIndex(name)).first->second;
  };
  for (std::size_t row = 0; row < tasks.RecordCount(); ++row) {
    try {
      ListRunner(ReadTask([&](std::string_view name) -> const Value& { return tasks.ValueAt(row, place(name)); }));
    } catch (const std::exception& e) {
      // A row that cannot be read stays as it is, without a runner.
      Report(e);
    }
  }
}

void DataModule::ListRunner(const Task& values) noexcept {
  try {
    std::unique_ptr<TaskRunner> runner = CreateRunner(values);
    TaskRunner& created = *runner;
    AddToTaskList(std::move(runner));
    ApplyActive(created, values.active);
  } catch (const std::exception& e) {
    // The row stays; only its runner is missing until the task is saved again.
    Report(e);
  }
}

void DataModule::InOneTransaction(const std::function<void()>& change) {
  if (added_) throw Error("Tasks: one transaction of the data module inside another");
  added_ = std::make_unique<std::vector<Task>>();
  std::vector<Task> added;
  try {
    Transaction transaction(conMain);
    change();
    transaction.Commit();
    added = std::move(*added_);
    added_.reset();
  } catch (...) {
    added_.reset();
    ReloadRows();
    throw;
  }
  for (const Task& values : added) ListRunner(values);
}

void DataModule::ReloadRows() noexcept {
  try {
    for (Dataset* dataset : {tasks_.get(), config_.get()}) {
      dataset->Cancel();
      dataset->Refresh();
    }
    // The warning lead as it is stored again.
    ConfigTableAfterOpen(*config_);
  } catch (const std::exception& e) {
    Report(e);
  }
}

std::unique_ptr<TaskRunner> DataModule::CreateRunner(const Task& task) { return services_.runners.CreateTask(task); }

void DataModule::Report(const std::exception& error) const noexcept {
  if (!services_.reportError) return;
  try {
    services_.reportError(error);
  } catch (...) {
    // A report that fails has nowhere else to go.
  }
}

ResultSet DataModule::ExecuteStatement(std::string_view sql, const std::vector<Value>& params) {
  Statement statement = conMain.Prepare(sql);
  for (std::size_t i = 0; i < params.size(); ++i) statement.Bind(static_cast<int>(i + 1), params[i]);
  ResultSet result;
  for (int column = 0; column < statement.ColumnCount(); ++column)
    result.Columns.push_back(statement.ColumnName(column));
  const auto collect = [&] {
    while (statement.Step()) {
      std::vector<Value>& row = result.Rows.emplace_back();
      for (int column = 0; column < statement.ColumnCount(); ++column) row.push_back(statement.Column(column));
    }
  };
  if (statement.ReadOnly()) {
    collect();
  } else {
    Transaction transaction(conMain);
    collect();
    transaction.Commit();
  }
  return result;
}

std::int64_t DataModule::RecordHistory(const HistoryEntry& entry) { return history_->Record(entry); }

std::vector<HistoryRecord> DataModule::ReadHistory(const HistoryFilter& filter) { return history_->Read(filter); }

std::vector<HistoryRecord> DataModule::NewestHistoryOfEachTask() { return history_->NewestOfEachTask(); }

bool DataModule::CheckpointLog() {
  // Not through ExecuteStatement: SQLite refuses a checkpoint inside a transaction.
  Statement checkpoint = conMain.Prepare("PRAGMA wal_checkpoint(TRUNCATE)");
  return checkpoint.Step() && checkpoint.Column(0).AsInteger() == 0;
}

std::vector<DataModule::SavedTask> DataModule::SavedTasks() const {
  const Dataset& tasks = *tasks_;
  std::vector<SavedTask> saved;
  saved.reserve(tasks.RecordCount());
  for (std::size_t row = 0; row < tasks.RecordCount(); ++row) {
    // The row being changed is read as stored; a row being added is not among them yet.
    const bool changing = tasks.State() == DatasetState::Edit && row == tasks.RecNo();
    const auto stored = [&](std::string_view name) -> const Value& {
      return changing ? tasks.OldValue(name) : tasks.ValueAt(row, tasks.FieldIndex(name));
    };
    try {
      saved.push_back({ReadTask(stored), stored("Des").AsString()});
    } catch (const ConvertError& e) {
      Report(e);
    }
  }
  return saved;
}

TaskRunner* DataModule::FindTask(std::int32_t taskId) const {
  const auto found = taskIndex_.find(taskId);
  if (found == taskIndex_.end()) return nullptr;
  for (TaskRunner* runner : found->second) {
    if (!runner->Terminated()) return runner;
  }
  return nullptr;
}

void DataModule::AddToTaskList(std::unique_ptr<TaskRunner> runner) {
  taskIndex_[runner->TaskID()].push_back(runner.get());
  taskList_.push_back(std::move(runner));
}

void DataModule::ClearTaskList() {
  taskIndex_.clear();
  taskList_.clear();
}

std::unique_ptr<TaskRunner> DataModule::RemoveTask(const TaskRunner& runner) {
  const auto it = std::find_if(taskList_.begin(), taskList_.end(), [&](const auto& r) { return r.get() == &runner; });
  if (it == taskList_.end()) return nullptr;
  std::unique_ptr<TaskRunner> removed = std::move(*it);
  taskList_.erase(it);
  if (const auto found = taskIndex_.find(removed->TaskID()); found != taskIndex_.end()) {
    std::erase(found->second, removed.get());
    if (found->second.empty()) taskIndex_.erase(found);
  }
  return removed;
}

void DataModule::TaskTableNewRecord(Dataset& tasks) {
  const auto now = services_.clock.Now();
  tasks.SetFieldValue("DueDate", DateToSolarStr(now));
  tasks.SetFieldValue("DueTime", TimeToClockStr(now + std::chrono::minutes(1)));
  const Value next = conMain.QueryValue(
      "SELECT max(coalesce((SELECT max(TaskID) FROM Tasks), 0), (SELECT max(LastTaskID) FROM Config)) + 1");
  tasks.SetFieldValue("TaskID", next);
}

void DataModule::TaskTableBeforePost(Dataset& tasks) {
  // The time is tested first; either fault gives the one message. The row keeps the fixed
  // forms: the runners compare them byte by byte, so a daily "9:05" would never come. A post
  // that is refused leaves every value as typed.
  const std::optional<std::string> dueTime = NormalizeClock(tasks.FieldByName("DueTime").AsString());
  const std::optional<std::string> dueDate =
      dueTime ? NormalizeSolarDate(tasks.FieldByName("DueDate").AsString()) : std::nullopt;
  if (!dueTime || !dueDate) throw TaskRefusedError(TaskField::Moment, texts::kInvalidDateTime);
  Task values = CurrentTask(tasks);
  if (std::optional<TaskRefusedError> fault = RepeatRuleFault(values)) throw *fault;
  if (ProgramFault(values)) throw TaskRefusedError(TaskField::Program, texts::kControlCharacterInProgram);
  // No interval applies to a cycle: what is stored and listed says so, whatever the editor's
  // hidden field held from another rule.
  if (values.repeat == Repeat::Cycle) values.rule.every = 1;

  const bool editing = tasks.State() == DatasetState::Edit;
  if (editing && added_) throw Error("Tasks: a stored row cannot be changed in one transaction with new rows");
  auto pending = std::make_unique<PendingEdit>();
  if (editing) {
    pending->stored = StoredTask(tasks);
    // The runner may have counted a run, or ended its postponement, while the row was being
    // changed: the file has it.
    ReadRunnerFields(pending->stored);
  }
  if (EntersPastOnce(values, editing ? &pending->stored : nullptr, services_.clock.Now())) throw PastMomentError();
  const bool sameRule = editing && SameRule(values, pending->stored);
  // Runs counted under another rule count towards nothing now.
  values.rule.runCount = sameRule ? pending->stored.rule.runCount : 0;
  // A postponement is of an occurrence of the rule it was made under. The file's stands unless
  // this change sets one itself.
  const bool postponing = editing && tasks.FieldByName("PostponedTo") != tasks.OldValue("PostponedTo");
  if (!sameRule) {
    if (editing) values.rule.postponedTo.reset();
  } else if (!postponing) {
    values.rule.postponedTo = pending->stored.rule.postponedTo;
  }
  // A run of another rule, or one the user held back while the task was inactive, was never
  // this task's to miss: the look back after a start stops here.
  const bool activated = values.active && !(editing && pending->stored.active);
  if (!sameRule || activated) {
    values.rule.ruleSince = std::chrono::floor<std::chrono::seconds>(services_.clock.Now()).time_since_epoch().count();
  } else {
    values.rule.ruleSince = pending->stored.rule.ruleSince;
  }
  tasks.SetFieldValue("DueTime", values.dueTime);
  tasks.SetFieldValue("DueDate", values.dueDate);
  if (values.repeat == Repeat::Cycle) tasks.SetFieldValue("RepeatEvery", values.rule.every);
  tasks.SetFieldValue("EndDate", values.rule.endDate.empty() ? Value() : Value(values.rule.endDate));
  tasks.SetFieldValue("RunCount", values.rule.runCount);
  tasks.SetFieldValue("PostponedTo", values.rule.postponedTo ? Value(*values.rule.postponedTo) : Value());
  tasks.SetFieldValue("RuleSince", values.rule.ruleSince ? Value(*values.rule.ruleSince) : Value());

  // An edited row's runner is the one of the row as stored.
  TaskRunner* runner = editing ? FindTask(pending->stored.id) : nullptr;
  if (runner != nullptr) {
    pending->updated = runner;
    pending_ = std::move(pending);
    try {
      ApplyActive(*runner, values.active);
      runner->UpdateTask(values);
      tasks.SetFieldValue("Des", runner->GetDescription());
    } catch (...) {
      TaskTablePostError(tasks);
      throw;
    }
    return;
  }
  if (added_) {
    // Its runner waits for the commit; the row is described as that runner will describe it.
    tasks.SetFieldValue("Des", services_.runners.Describe(values));
    pending->added = std::move(values);
    pending_ = std::move(pending);
    return;
  }
  // A new row, or a stored row whose runner has ended: the row gets a runner of its own.
  pending->created = CreateRunner(values);
  tasks.SetFieldValue("Des", pending->created->GetDescription());
  pending_ = std::move(pending);
}

void DataModule::ReadRunnerFields(Task& stored) {
  const ResultSet row = ExecuteStatement("SELECT RunCount, PostponedTo FROM Tasks WHERE TaskID = ?", {stored.id});
  if (row.Rows.empty()) return;
  const Value& count = row.Rows[0][0];
  const Value& postponed = row.Rows[0][1];
  if (!count.IsNull()) stored.rule.runCount = count.AsInt32();
  stored.rule.postponedTo = postponed.IsNull() ? std::nullopt : std::optional<std::int64_t>(postponed.AsInteger());
}

void DataModule::RunCounted(std::int32_t taskId, std::int32_t runCount) {
  ExecuteStatement("UPDATE Tasks SET RunCount = ? WHERE TaskID = ?", {runCount, taskId});
  // The rows in memory follow, except under a change the user is making, which a refresh
  // would post; its post reads the count from the file.
  if (tasks_ && tasks_->State() == DatasetState::Browse) tasks_->Refresh();
}

void DataModule::PostponeTask(std::int32_t taskId, std::optional<std::int64_t> postponedTo) {
  ExecuteStatement("UPDATE Tasks SET PostponedTo = ? WHERE TaskID = ?",
                   {postponedTo ? Value(*postponedTo) : Value(), Value(taskId)});
  if (tasks_ && tasks_->State() == DatasetState::Browse) tasks_->Refresh();
}

void DataModule::TaskTableAfterPost(Dataset& tasks) {
  const std::unique_ptr<PendingEdit> pending = std::move(pending_);
  if (pending && pending->added && added_) {
    added_->push_back(std::move(*pending->added));
    return;
  }
  if (!pending || !pending->created) return;
  TaskRunner& runner = *pending->created;
  AddToTaskList(std::move(pending->created));
  // Runners start paused: a new task runs unless it was saved inactive.
  ApplyActive(runner, tasks.FieldByName("Active").AsBoolean());
}

void DataModule::TaskTablePostError(Dataset&) {
  const std::unique_ptr<PendingEdit> pending = std::move(pending_);
  if (!pending || pending->updated == nullptr) return;  // a new runner simply goes
  try {
    const Task& stored = pending->stored;
    ApplyActive(*pending->updated, stored.active);
    pending->updated->UpdateTask(stored);
  } catch (const std::exception& e) {
    Report(e);
  }
}

void DataModule::TaskTableBeforeDelete(Dataset& tasks) { deleting_ = FindTask(tasks.FieldByName("TaskID").AsInt32()); }

void DataModule::TaskTableAfterDelete(Dataset&) {
  // Stopped only once the row is gone: a delete that fails leaves the task running.
  if (deleting_ != nullptr) deleting_->Terminate();
  deleting_ = nullptr;
}

void DataModule::TaskTableAfterOpen(Dataset& tasks) {
  tasks.SetEditMask("DueTime", "99:99");
  tasks.SetEditMask("DueDate", "9999/99/99");
  tasks.SetEditMask("EndDate", "9999/99/99");
}

void DataModule::ConfigTableBeforePost(Dataset& config) {
  // Typed text would be stored as it stands in the integer column and then read by every runner.
  const Value& lead = config.FieldByName("Snooze");
  std::int64_t seconds = -1;
  try {
    seconds = lead.AsInteger();
  } catch (const ConvertError&) {
  }
  if (seconds < 0 || seconds > std::numeric_limits<std::int32_t>::max()) throw Error(texts::kInvalidWarningLead);
  config.SetFieldValue("Snooze", Value(seconds));
  const Value& tab = config.FieldByName("DefaultTab");
  if (!tab.IsNull() && !IntegerIn(tab, 0, kLastDefaultTab)) throw Error(texts::kInvalidDefaultTab);
}

void DataModule::ConfigTableAfterOpen(Dataset& config) {
  // A value no post of ours writes (the file changed by hand or by an older copy) must not
  // keep the program from starting: the runners then warn not at all, as with 0.
  const Value& stored = config.FieldByName("Snooze");
  std::int32_t lead = 0;
  if (IntegerIn(stored, 0, std::numeric_limits<std::int32_t>::max())) {
    lead = stored.AsInt32();
  } else if (!stored.IsNull()) {
    Report(Error("Config.Snooze holds " + stored.AsString() + ", not a number of seconds; no warnings are shown"));
  }
  if (WarningLeadSeconds.exchange(lead) != lead) services_.runners.WarningLeadChanged();
}

void DataModule::DataModuleDestroy() noexcept {
  RegisterStartup();
  pending_.reset();
  // Destroying a runner ends it without its end handling, so every row stays.
  for (auto& runner : taskList_) {
    runner->Terminate();
    runner.reset();
  }
  ClearTaskList();
  const std::string path = conMain.Path();
  history_.reset();  // its statements would keep the connection open
  for (Dataset* dataset : {config_.get(), tasks_.get(), modems_.get()}) {
    if (dataset != nullptr) dataset->Close();
  }
  if (conMain.Close() && !services_.readOnly) Compact(path);
}

void DataModule::RegisterStartup() noexcept {
  // The user's choice stands: the entry is written when LoadAtStartup is set and removed when
  // it is not. The stored value counts, not an edit that was never posted.
  if (!services_.setStartupEntry || !config_ || !config_->Active()) return;
  try {
    const bool load = config_->OldValue("LoadAtStartup").AsBoolean();
    services_.setStartupEntry(std::string(), false, !load);
  } catch (const std::exception& e) {
    Report(e);
  }
}

void DataModule::Compact(const std::string& path) noexcept {
  // Errors are ignored: the file is whole without the compaction.
  try {
    Connection connection = Connection::OpenExisting(path);
    connection.Execute("PRAGMA journal_mode = DELETE");
    connection.Execute("VACUUM");
    connection.Close();
  } catch (const std::exception&) {
  }
}

}  // namespace zorvat
