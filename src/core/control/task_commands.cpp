/*
 * Reads the Tasks table into listings, fills in their next runs, and writes them as JSON or as
 * tab-separated text; it also carries out the task commands through the data module. ReadTaskRows
 * reads every row in one snapshot, either from a connection or from a file opened read only, which
 * is first upgraded in memory when its schema is older. FillNextRuns works each active task's next
 * run out from its rule, while TaskCommands::List can take it from the data module's live runners
 * instead. ListingOutput then writes either every task or only the first to run. Add, Change,
 * Remove and SetActive locate and edit rows of the data module's task dataset, cancel the edit
 * when posting fails, and Execute turns each command into output, an error line and an exit
 * status.
 */
#include "core/control/task_commands.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <ctime>
#include <limits>
#include <span>
#include <type_traits>
#include <unordered_map>
#include <utility>

#include "core/calendar/date_strings.h"
#include "core/calendar/local_time.h"
#include "core/calendar/month_naming.h"
#include "core/control/control_texts.h"
#include "core/control/json_writer.h"
#include "core/store/schema_upgrade.h"
#include "core/store/store_texts.h"
#include "core/task/occurrence.h"
#include "core/task/task_words.h"
#include "core/text.h"

namespace zorvat {

// Keys that belong to one kind appear only for it: weekdays for Weekly, nth and weekday for
// MonthNthWeekday, cycle for Cycle. "runs" is written only in Listing form and "catch_up" only in
// Exchange form.
void WriteRuleJson(JsonWriter& json, Repeat kind, const RepeatRule& repeat, RuleForm form) {
  json.BeginObject().Key("repeat").String(RepeatWord(kind));
  json.Key("every").Number(repeat.every);
  if (kind == Repeat::Weekly) {
    json.Key("weekdays").BeginArray();
    // Bit `day` of weekDays marks that weekday, so the words come out in the order of their
    // numbers from wdSaturday up to wdFriday.
    for (std::int32_t day = wdSaturday; day <= wdFriday; ++day) {
      if ((repeat.weekDays & (1 << day)) != 0) json.String(WeekdayWord(day));
    }
    json.EndArray();
  }
  if (kind == Repeat::MonthNthWeekday) {
    // kLastNthWeek is written as the word "last"; any other nthWeek is written as its number.
    if (repeat.nthWeek == kLastNthWeek) {
      json.Key("nth").String("last");
    } else {
      json.Key("nth").Number(repeat.nthWeek);
    }
    json.Key("weekday").String(WeekdayWord(repeat.nthWeekday));
  }
  if (kind == Repeat::Cycle) {
    json.Key("cycle").BeginObject().Key("length").Number(repeat.cycleLength).Key("days").BeginArray();
    // Every bit the row holds, a day past the length too: an export keeps the row as it is.
    for (std::int32_t day = 1; day <= 64; ++day) {
      // Day d is bit d-1 of cycleDays read as unsigned, so the top bit of a negative stored value
      // becomes day 64; for example, cycleDays 5 (bits 0 and 2) writes days 1 and 3.
      if (((static_cast<std::uint64_t>(repeat.cycleDays) >> (day - 1)) & 1) != 0) json.Number(day);
    }
    json.EndArray().EndObject();
  }
  // An empty end date is written as null, not as an empty string.
  repeat.endDate.empty() ? json.Key("until").Null() : json.Key("until").String(repeat.endDate);
  json.Key("times").Number(repeat.endTimes);
  if (form == RuleForm::Listing) json.Key("runs").Number(repeat.runCount);
  json.Key("workdays").String(WorkDaysWord(repeat.workDays));
  json.Key("skip_holidays").Bool(repeat.skipHolidays);
  if (form == RuleForm::Exchange) json.Key("catch_up").Number(repeat.catchUpMinutes);
  json.EndObject();
}

namespace {

// "yyyy-mm-ddThh:mm:ss+hh:mm" into `text`, as strftime writes it; its length. Four-digit years
// are worked out from the zone's offset, others left to the C library.
std::size_t WriteIsoLocalTime(std::chrono::system_clock::time_point moment, std::span<char, 32> text) {
  using namespace std::chrono;
  const std::time_t seconds = system_clock::to_time_t(moment);
  const LocalReading local = ReadLocal(seconds);
  // Floor division, so wall seconds before the epoch fall on the previous day: wall -1 gives days
  // -1 and inDay 86399, that is 23:59:59.
  const std::int64_t days = local.wall / 86400 - (local.wall % 86400 < 0 ? 1 : 0);
  const std::int64_t inDay = local.wall - days * 86400;
  const year_month_day date{sys_days{std::chrono::days{days}}};
  const int year = static_cast<int>(date.year());
  std::size_t size = 0;
  // Writes `value` right-aligned in `width` digits, zero-padded, filling from the last place
  // backwards; put(7, 2) writes "07", and digits beyond the width are dropped.
  const auto put = [&](std::int64_t value, int width) {
    for (auto place = size + static_cast<std::size_t>(width); place > size; --place, value /= 10) {
      text[place - 1] = static_cast<char>('0' + value % 10);
    }
    size += static_cast<std::size_t>(width);
  };
  const auto mark = [&](char c) { text[size++] = c; };
  // Only four-digit years are written from the worked-out wall time; any other year goes through
  // localtime_r and strftime, whose length replaces `size`.
  if (year >= 1000 && year <= 9999) {
    put(year, 4), mark('-'), put(static_cast<unsigned>(date.month()), 2), mark('-');
    put(static_cast<unsigned>(date.day()), 2), mark('T'), put(inDay / 3600, 2), mark(':');
    put(inDay / 60 % 60, 2), mark(':'), put(inDay % 60, 2);
  } else {
    std::tm fields{};
    ::localtime_r(&seconds, &fields);
    size = std::strftime(text.data(), text.size(), "%Y-%m-%dT%H:%M:%S", &fields);
  }
  const long offset = local.offset;
  // The offset is in seconds: -12600 gives 210 minutes and writes "-03:30", and % 100 keeps the
  // hour to two digits.
  const long minutes = (offset < 0 ? -offset : offset) / 60;
  mark(offset < 0 ? '-' : '+'), put(minutes / 60 % 100, 2), mark(':'), put(minutes % 60, 2);
  return size;
}

// "next" is the local ISO time of the next run or null, and "next_solar" is null together with it.
// "program" and "args" are written only for RunProgram tasks.
void WriteTask(JsonWriter& json, const TaskListing& listing) {
  const Task& task = listing.task;
  json.BeginObject();
  json.Key("id").Number(task.id);
  json.Key("active").Bool(task.active);
  json.Key("action").String(ActionWord(task.action));
  json.Key("rule");
  WriteRuleJson(json, task.repeat, task.rule, RuleForm::Listing);
  json.Key("date").String(task.dueDate);
  json.Key("time").String(task.dueTime);
  if (listing.next) {
    std::array<char, 32> next{};
    json.Key("next").String(std::string_view(next.data(), WriteIsoLocalTime(*listing.next, next)));
  } else {
    json.Key("next").Null();
  }
  // Whether next_solar is null follows listing.next, not whether nextSolar is empty.
  listing.next ? json.Key("next_solar").String(listing.nextSolar) : json.Key("next_solar").Null();
  if (task.action == Action::RunProgram) {
    json.Key("program").String(task.program);
    json.Key("args").String(task.arguments);
  }
  json.Key("description").String(listing.description);
  json.EndObject();
}

// Task 7 gives ID "7", quotes included, which names the task in a CommandError.
std::string TaskIdArgument(std::int32_t taskId) { return "ID \"" + std::to_string(taskId) + "\""; }

// Posts the pending change of the tasks; a refusal leaves the row as stored.
void PostTask(Dataset& tasks, std::string_view argument) {
  try {
    tasks.Post();
  } catch (const Error& e) {
    // Cancel before rethrowing, so the dataset leaves edit state with the stored row unchanged.
    tasks.Cancel();
    throw CommandError(argument, e.what());
  }
}

// The data module's refusal as the option it is about; anything else as the command's.
[[noreturn]] void ThrowRefusal() {
  try {
    // Rethrows the exception being handled, so this may only be called inside a catch block, as
    // Add and Change do.
    throw;
  } catch (const TaskRefusedError& e) {
    // A refused field is reported under its option, e.g. TaskField::EndDate as "--until";
    // ArgumentOf gives "add" for a field no option sets.
    throw CommandError(ArgumentOf(e.Field()), e.what());
  } catch (const Error& e) {
    throw CommandError("add", e.what());
  }
}

}  // namespace

std::string_view ArgumentOf(TaskField field) {
  switch (field) {
    case TaskField::Moment:
      return "--date/--time";
    case TaskField::Every:
      return "--every";
    case TaskField::WeekDays:
      return "--weekly";
    case TaskField::NthWeek:
    case TaskField::NthWeekday:
      return "--nth";
    case TaskField::CycleLength:
      return "--cycle";
    case TaskField::CycleDays:
      return "--on";
    case TaskField::EndDate:
      return "--until";
    case TaskField::EndTimes:
      return "--times";
    case TaskField::Program:
      return "--program/--args";
    case TaskField::CatchUp:
      break;  // no option of `add` sets it
  }
  // Reached for CatchUp and for any value outside the listed cases.
  return "add";
}

std::string IsoLocalTime(std::chrono::system_clock::time_point moment) {
  std::array<char, 32> text{};
  return std::string(text.data(), WriteIsoLocalTime(moment, text));
}

// Every task goes into one array, and the document ends with a line break.
std::string TasksJson(const std::vector<TaskListing>& tasks) {
  const ZoneMemory zone;
  JsonWriter json;
  // About what a task takes, so the text of thousands is not copied as it grows.
  json.Reserve(tasks.size() * 384);
  json.BeginArray();
  for (const TaskListing& task : tasks) WriteTask(json, task);
  json.EndArray();
  return json.TakeDocument();
}

std::string TaskJson(const std::optional<TaskListing>& task) {
  JsonWriter json;
  // With no task, the document is the single value null.
  task ? WriteTask(json, *task) : void(json.Null());
  return json.TakeDocument();
}

// One tab-separated line per task: id, on or off, action word, the solar next run or "-", and the
// description with its month names.
std::string TasksText(const std::vector<TaskListing>& tasks, MonthNaming naming) {
  std::string text;
  for (const TaskListing& task : tasks) {
    // Sixteen characters hold any int32 id, which takes at most eleven with its sign.
    char id[16];
    const auto idEnd = std::to_chars(std::begin(id), std::end(id), task.task.id).ptr;
    // Appended piece by piece: thousands of lines make no temporaries.
    text.append(id, idEnd).append(task.task.active ? "\ton\t" : "\toff\t").append(ActionWord(task.task.action));
    text.append("\t").append(task.next ? std::string_view(task.nextSolar) : "-").append("\t");
    // A description holds the program's path as typed: no byte of it acts on the terminal.
    text.append(EscapeControls(WithMonthNames(task.description, naming))).append("\n");
  }
  return text;
}

namespace {

// The columns a listing reads, in the order of their places in the statement.
enum ListedField : int {
  // The enumerators are column indexes in the SELECT, so their order must match kListedNames; a
  // new column is added to both at the same place.
  fTaskId,
  fActive,
  fTaskType,
  fSchType,
  fDueDate,
  fDueTime,
  fRepeatEvery,
  fWeekDays,
  fNthWeek,
  fNthWeekday,
  fEndDate,
  fEndTimes,
  fRunCount,
  fWorkDays,
  fSkipHolidays,
  fCatchUp,
  fProgPath,
  fProgParam,
  fDes,
  fPostponedTo,
  fCycleLength,
  fCycleDays,
  kListedFields
};
constexpr std::array<std::string_view, kListedFields> kListedNames = {
    "TaskID",   "Active",     "TaskType", "SchType",     "DueDate",     "DueTime",  "RepeatEvery",  "WeekDays",
    "NthWeek",  "NthWeekday", "EndDate",  "EndTimes",    "RunCount",    "WorkDays", "SkipHolidays", "CatchUp",
    "ProgPath", "ProgParam",  "Des",      "PostponedTo", "CycleLength", "CycleDays"};

// Builds "SELECT TaskID, Active, ..., CycleDays FROM Tasks ORDER BY TaskID"; the resize drops the
// trailing ", ". The rows come in id order.
std::string SelectTasks() {
  std::string sql = "SELECT ";
  for (const std::string_view name : kListedNames) sql.append(name).append(", ");
  sql.resize(sql.size() - 2);
  return sql + " FROM Tasks ORDER BY TaskID";
}

// The values of the current row. The numbers and texts the schema makes are read as they lie;
// anything else goes through Value, as the data module's rows convert it, errors and all.
class StoredRow {
 public:
  explicit StoredRow(const Statement& statement) : statement_(statement) {}

  // A stored integer within int32 range is taken directly; an integer out of that range or any
  // other storage goes through Value::AsInt32, so it fails as the data module's conversion does.
  std::int32_t Integer(int column) const {
    if (statement_.ColumnStored(column) == Statement::Stored::Integer) {
      const std::int64_t number = statement_.ColumnInteger(column);
      if (number >= std::numeric_limits<std::int32_t>::min() && number <= std::numeric_limits<std::int32_t>::max()) {
        return static_cast<std::int32_t>(number);
      }
    }
    return Converted(column, [](const Value& value) { return value.AsInt32(); });
  }
  bool Boolean(int column) const {
    // Any nonzero integer is true.
    if (statement_.ColumnStored(column) == Statement::Stored::Integer) return statement_.ColumnInteger(column) != 0;
    return Converted(column, [](const Value& value) { return value.AsBoolean(); });
  }
  std::string Text(int column) const {
    const Statement::Stored stored = statement_.ColumnStored(column);
    // Text and null are read directly; any other storage is converted by Value::AsString.
    if (stored == Statement::Stored::Text || stored == Statement::Stored::Null) {
      return std::string(statement_.ColumnText(column));
    }
    return statement_.Column(column).AsString();
  }
  std::int64_t Integer64(int column) const {
    if (statement_.ColumnStored(column) == Statement::Stored::Integer) return statement_.ColumnInteger(column);
    return Converted(column, [](const Value& value) { return value.AsInteger(); });
  }
  // An integer or null, as the runners read it.
  std::optional<std::int64_t> Moment(int column) const {
    const Statement::Stored stored = statement_.ColumnStored(column);
    // Null means no postponement, which is not the same as moment zero.
    if (stored == Statement::Stored::Null) return std::nullopt;
    if (stored == Statement::Stored::Integer) return statement_.ColumnInteger(column);
    return Converted(column, [](const Value& value) { return value.AsInteger(); });
  }

 private:
  // The value converted as the data module converts it; its failure names the field.
  template <typename Convert>
  std::invoke_result_t<Convert, const Value&> Converted(int column, Convert convert) const {
    try {
      // Only a ConvertError is rethrown, prefixed with the column, e.g. "Tasks.Active: ..."; other
      // exceptions pass through unchanged.
      return convert(statement_.Column(column));
    } catch (const ConvertError& e) {
      throw ConvertError("Tasks." + std::string(kListedNames[static_cast<std::size_t>(column)]) + ": " + e.what());
    }
  }

  // Held by reference: a StoredRow reads whatever row its statement is on and must not outlive it.
  const Statement& statement_;
};

// next and nextSolar are left empty for FillNextRuns or TaskCommands::List to fill.
TaskListing ListingOf(const StoredRow& row) {
  return TaskListing{
      .task = {.id = row.Integer(fTaskId),
               .active = row.Boolean(fActive),
               .action = static_cast<Action>(row.Integer(fTaskType)),
               .repeat = static_cast<Repeat>(row.Integer(fSchType)),
               .dueDate = row.Text(fDueDate),
               .dueTime = row.Text(fDueTime),
               .program = row.Text(fProgPath),
               .arguments = row.Text(fProgParam),
               .rule = {.every = row.Integer(fRepeatEvery),
                        .weekDays = row.Integer(fWeekDays),
                        .nthWeek = row.Integer(fNthWeek),
                        .nthWeekday = row.Integer(fNthWeekday),
                        .endDate = row.Text(fEndDate),
                        .endTimes = row.Integer(fEndTimes),
                        .runCount = row.Integer(fRunCount),
                        .workDays = row.Integer(fWorkDays),
                        .skipHolidays = row.Boolean(fSkipHolidays),
                        .cycleLength = row.Integer(fCycleLength),
                        .cycleDays = row.Integer64(fCycleDays),
                        .catchUpMinutes = row.Integer(fCatchUp),
                        .postponedTo = row.Moment(fPostponedTo)}},
      .description = row.Text(fDes),
      .next = std::nullopt,
      .nextSolar = {},
  };
}

}  // namespace

std::vector<TaskListing> ReadTaskRows(const Connection& connection) {
  std::vector<TaskListing> tasks;
  // The count only reserves room; it comes from the same snapshot as the rows when the caller has
  // begun a transaction.
  tasks.reserve(static_cast<std::size_t>(connection.QueryValue("SELECT count(*) FROM Tasks").AsInteger()));
  Statement select = connection.Prepare(SelectTasks());
  // Made once: after each Step it reads the statement's new current row.
  const StoredRow row(select);
  while (select.Step()) tasks.push_back(ListingOf(row));
  return tasks;
}

std::vector<TaskListing> ReadTaskRows(const std::string& databasePath) {
  // Read only: a file in WAL is read with its log, and neither is changed.
  const Connection connection = Connection::OpenReadOnlyUnshared(databasePath);
  connection.Execute(kBusyTimeout);
  // The count and the rows from one snapshot; it ends with the connection.
  connection.Execute("BEGIN");
  // A file whose schema is not older is read as it is.
  if (!SchemaIsOlder(connection)) return ReadTaskRows(connection);
  // A file no copy of this version has opened yet is read as its upgrade will make it.
  const Connection upgraded = Connection::CopyInMemory(connection);
  UpgradeSchema(upgraded);
  return ReadTaskRows(upgraded);
}

namespace {

// The task's next run as of `now`, and its solar moment, "yyyy/mm/dd hh:mm".
void SetNext(TaskListing& task, std::chrono::system_clock::time_point moment) {
  const SolarMoment solar = ToSolarMoment(moment);
  task.next = moment;
  // For example, date "yyyy/mm/dd" and clock "hh:mm" give "yyyy/mm/dd hh:mm".
  task.nextSolar = solar.date + " " + solar.clock;
}

// A postponed run still to come: its moment, counted from the start of its minute as the
// runner counts it.
std::optional<std::chrono::system_clock::time_point> PendingPostponement(const RepeatRule& repeat,
                                                                         std::chrono::system_clock::time_point now) {
  if (!repeat.postponedTo) return std::nullopt;
  // A stored moment past the start of a minute rounds up to the next minute: 60k + 1 seconds
  // becomes 60(k + 1).
  const auto moment =
      std::chrono::ceil<std::chrono::minutes>(std::chrono::system_clock::time_point{std::chrono::seconds(*repeat.postponedTo)});
  // A postponement at or before `now` is spent, and the rule decides the next run instead.
  if (moment <= now) return std::nullopt;
  return moment;
}

}  // namespace

void FillNextRuns(std::vector<TaskListing>& listing, const Holidays& holidays,
                  std::chrono::system_clock::time_point now) {
  const ZoneMemory zone;
  for (TaskListing& listed : listing) {
    const Task& task = listed.task;
    // Inactive tasks keep no next run, and a pending postponement wins over the rule.
    if (!task.active) continue;
    if (const auto postponed = PendingPostponement(task.rule, now)) {
      SetNext(listed, *postponed);
      continue;
    }
    NextOccurrence occurrence = NextRunDate(task.dueDate, task.dueTime, task.repeat, task.rule, holidays, now);
    if (occurrence.date) {
      // FromSolarMoment may give nothing, and nextSolar is set only when it gives a moment, so the
      // two stay paired.
      listed.next = FromSolarMoment({*occurrence.date, task.dueTime});
      if (listed.next) listed.nextSolar = std::move(occurrence.date->append(" ").append(task.dueTime));
    }
  }
}

std::optional<TaskListing> FirstToRun(std::vector<TaskListing> tasks) {
  std::optional<TaskListing> first;
  for (TaskListing& task : tasks) {
    // A strict < keeps the earlier of two equal runs, which for ReadTaskRows' order is the lower
    // id; tasks without a next run are skipped.
    if (task.next && (!first || *task.next < *first->next)) first = std::move(task);
  }
  return first;
}

std::string ListingOutput(const Command& command, std::vector<TaskListing> tasks, MonthNaming naming) {
  // Any command other than Next lists every task.
  if (command.kind != CommandKind::Next) return command.json ? TasksJson(tasks) : TasksText(tasks, naming);
  std::optional<TaskListing> task = FirstToRun(std::move(tasks));
  if (command.json) return TaskJson(task);
  // Next with text output and no task prints nothing, while with JSON it prints null.
  return task ? TasksText({std::move(*task)}, naming) : std::string();
}

std::vector<TaskListing> TaskCommands::List() const {
  std::vector<TaskListing> listing = ReadTaskRows(module_.DatabasePath());
  // ByRule works each run out from the stored rule; otherwise each run comes from the data
  // module's runner for that task.
  if (nextRuns_ == NextRuns::ByRule) {
    FillNextRuns(listing, holidays_, clock_.Now());
    return listing;
  }
  // Each runner looked up once, not once a row: thousands of tasks are listed at once.
  std::unordered_map<std::int32_t, const TaskRunner*> runners;
  runners.reserve(module_.TaskList().size());
  for (const auto& runner : module_.TaskList()) {
    // Terminated runners are left out, so their tasks show no next run; emplace keeps the first
    // runner for an id.
    if (!runner->Terminated()) runners.emplace(runner->TaskID(), runner.get());
  }
  const ZoneMemory zone;
  for (TaskListing& listed : listing) {
    const auto found = runners.find(listed.task.id);
    // Active tasks without a runner also get no next run.
    if (!listed.task.active || found == runners.end()) continue;
    if (const auto next = found->second->NextRun()) SetNext(listed, *next);
  }
  return listing;
}

std::optional<TaskListing> TaskCommands::Next() const { return FirstToRun(List()); }

namespace {

// Every field of the row being appended or edited; a value the task leaves out is cleared, so a
// change replaces the whole task.
void WriteTaskFields(Dataset& tasks, const Task& task) {
  // An empty text is stored as a null Value. TaskID, RunCount and PostponedTo are not set here.
  const auto text = [](const std::string& value) { return value.empty() ? Value() : Value(value); };
  tasks.SetFieldValue("TaskType", CodeOf(task.action));
  tasks.SetFieldValue("SchType", CodeOf(task.repeat));
  tasks.SetFieldValue("DueDate", task.dueDate);
  tasks.SetFieldValue("DueTime", task.dueTime);
  tasks.SetFieldValue("ProgPath", text(task.program));
  tasks.SetFieldValue("ProgParam", text(task.arguments));
  tasks.SetFieldValue("Active", task.active);
  tasks.SetFieldValue("RepeatEvery", task.rule.every);
  tasks.SetFieldValue("WeekDays", task.rule.weekDays);
  tasks.SetFieldValue("NthWeek", task.rule.nthWeek);
  tasks.SetFieldValue("NthWeekday", task.rule.nthWeekday);
  tasks.SetFieldValue("EndDate", text(task.rule.endDate));
  tasks.SetFieldValue("EndTimes", task.rule.endTimes);
  tasks.SetFieldValue("WorkDays", task.rule.workDays);
  tasks.SetFieldValue("SkipHolidays", task.rule.skipHolidays);
  tasks.SetFieldValue("CatchUp", task.rule.catchUpMinutes);
  tasks.SetFieldValue("CycleLength", task.rule.cycleLength);
  tasks.SetFieldValue("CycleDays", task.rule.cycleDays);
}

// Posts what WriteTaskFields wrote; any refusal leaves the row as stored.
void PostTaskFields(Dataset& tasks, const Task& task) {
  try {
    WriteTaskFields(tasks, task);
    tasks.Post();
  } catch (...) {
    tasks.Cancel();
    throw;
  }
}

}  // namespace

std::int32_t PostNewTask(Dataset& tasks, const Task& task) {
  tasks.Append();
  PostTaskFields(tasks, task);
  // Read after Post, from the row just posted.
  return tasks.FieldByName("TaskID").AsInt32();
}

Task TaskCommands::Dated(Task task) const {
  if (!task.dueDate.empty()) return task;
  const auto now = clock_.Now();
  const std::string today = DateToSolarStr(now);
  // A task with no date gets today when its time is still to come, and tomorrow otherwise: due at
  // 08:00, a task added at 09:30 or at 08:00 is dated tomorrow.
  task.dueDate = task.dueTime <= TimeToClockStr(now) ? IncSolarDay(today, 1) : today;
  return task;
}

std::int32_t TaskCommands::Add(const Task& task) {
  try {
    return PostNewTask(module_.TaskTable(), Dated(task));
  } catch (const Error&) {
    // ThrowRefusal never returns, so no value needs to follow.
    ThrowRefusal();
  }
}

void TaskCommands::Change(std::int32_t taskId, const Task& task) {
  // Locating first makes Edit act on the task's row; an unknown id throws a CommandError before
  // anything is edited.
  LocateTask(taskId);
  Dataset& tasks = module_.TaskTable();
  tasks.Edit();
  try {
    PostTaskFields(tasks, Dated(task));
  } catch (const Error&) {
    ThrowRefusal();
  }
}

void TaskCommands::LocateTask(std::int32_t taskId) {
  if (!module_.TaskTable().Locate("TaskID", taskId)) throw CommandError(TaskIdArgument(taskId), texts::kNoSuchTask);
}

void TaskCommands::Remove(std::int32_t taskId) {
  LocateTask(taskId);
  module_.TaskTable().Delete();
}

void TaskCommands::SetActive(std::int32_t taskId, bool active) {
  LocateTask(taskId);
  Dataset& tasks = module_.TaskTable();
  tasks.Edit();
  tasks.SetFieldValue("Active", active);
  PostTask(tasks, TaskIdArgument(taskId));
}

int TaskCommands::Execute(const Command& command, std::string& out, std::string& err) {
  try {
    switch (command.kind) {
      case CommandKind::List:
      case CommandKind::Next:
        // List and Next here go through the data module, with its month naming.
        out += ListingOutput(command, List(), StoredMonthNaming(module_));
        return kExitSuccess;
      case CommandKind::Add:
        // The new task's id, followed by a line break.
        out += std::to_string(Add(command.task)) + "\n";
        return kExitSuccess;
      case CommandKind::Remove:
        Remove(command.taskId);
        return kExitSuccess;
      case CommandKind::Enable:
      case CommandKind::Disable:
        SetActive(command.taskId, command.kind == CommandKind::Enable);
        return kExitSuccess;
      default:
        return kExitImpossible;
    }
  } catch (const CommandError& e) {
    err += std::string(e.what()) + "\n";
    // A CommandError carries its own exit status.
    return e.Status();
  } catch (const Error& e) {
    // The data module's refusal of something the command line did not name.
    err += std::string(e.what()) + "\n";
    return kExitRefused;
  }
}

}  // namespace zorvat
