#include "core/control/task_commands.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <ctime>
#include <span>
#include <unordered_map>
#include <utility>

#include "core/calendar/date_strings.h"
#include "core/calendar/local_time.h"
#include "core/control/control_texts.h"
#include "core/control/json_writer.h"
#include "core/store/store_texts.h"
#include "core/task/occurrence.h"
#include "core/task/task_words.h"
#include "core/text.h"

namespace zorvat {

void WriteRuleJson(JsonWriter& json, Repeat kind, const RepeatRule& repeat, RuleForm form) {
  json.BeginObject().Key("repeat").String(RepeatWord(kind));
  json.Key("every").Number(repeat.every);
  if (kind == Repeat::Weekly) {
    json.Key("weekdays").BeginArray();
    for (std::int32_t day = wdSaturday; day <= wdFriday; ++day) {
      if ((repeat.weekDays & (1 << day)) != 0) json.String(WeekdayWord(day));
    }
    json.EndArray();
  }
  if (kind == Repeat::MonthNthWeekday) {
    if (repeat.nthWeek == kLastNthWeek) {
      json.Key("nth").String("last");
    } else {
      json.Key("nth").Number(repeat.nthWeek);
    }
    json.Key("weekday").String(WeekdayWord(repeat.nthWeekday));
  }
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
  const std::int64_t days = local.wall / 86400 - (local.wall % 86400 < 0 ? 1 : 0);
  const std::int64_t inDay = local.wall - days * 86400;
  const year_month_day date{sys_days{std::chrono::days{days}}};
  const int year = static_cast<int>(date.year());
  std::size_t size = 0;
  const auto put = [&](std::int64_t value, int width) {
    for (auto place = size + static_cast<std::size_t>(width); place > size; --place, value /= 10) {
      text[place - 1] = static_cast<char>('0' + value % 10);
    }
    size += static_cast<std::size_t>(width);
  };
  const auto mark = [&](char c) { text[size++] = c; };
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
  const long minutes = (offset < 0 ? -offset : offset) / 60;
  mark(offset < 0 ? '-' : '+'), put(minutes / 60 % 100, 2), mark(':'), put(minutes % 60, 2);
  return size;
}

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
  listing.next ? json.Key("next_solar").String(listing.nextSolar) : json.Key("next_solar").Null();
  if (task.action == Action::RunProgram) {
    json.Key("program").String(task.program);
    json.Key("args").String(task.arguments);
  }
  json.Key("description").String(listing.description);
  json.EndObject();
}

std::string TaskIdArgument(std::int32_t taskId) { return "ID \"" + std::to_string(taskId) + "\""; }

// Posts the pending change of the tasks; a refusal leaves the row as stored.
void PostTask(Dataset& tasks, std::string_view argument) {
  try {
    tasks.Post();
  } catch (const Error& e) {
    tasks.Cancel();
    throw CommandError(argument, e.what());
  }
}

// The data module's refusal as the option it is about; anything else as the command's.
[[noreturn]] void ThrowRefusal() {
  try {
    throw;
  } catch (const TaskRefusedError& e) {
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
    case TaskField::EndDate:
      return "--until";
    case TaskField::EndTimes:
      return "--times";
    case TaskField::Program:
      return "--program/--args";
    case TaskField::CatchUp:
      break;  // no option of `add` sets it
  }
  return "add";
}

std::string IsoLocalTime(std::chrono::system_clock::time_point moment) {
  std::array<char, 32> text{};
  return std::string(text.data(), WriteIsoLocalTime(moment, text));
}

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
  task ? WriteTask(json, *task) : void(json.Null());
  return json.TakeDocument();
}

std::string TasksText(const std::vector<TaskListing>& tasks) {
  std::string text;
  for (const TaskListing& task : tasks) {
    char id[16];
    const auto idEnd = std::to_chars(std::begin(id), std::end(id), task.task.id).ptr;
    // Appended piece by piece: thousands of lines make no temporaries.
    text.append(id, idEnd).append(task.task.active ? "\ton\t" : "\toff\t").append(ActionWord(task.task.action));
    text.append("\t").append(task.next ? std::string_view(task.nextSolar) : "-").append("\t");
    // A description holds the program's path as typed: no byte of it acts on the terminal.
    text.append(EscapeControls(task.description)).append("\n");
  }
  return text;
}

namespace {

// A row of the data module's dataset, its fields found by their places.
class DatasetRow {
 public:
  DatasetRow(std::span<const Value> values, const std::array<std::size_t, kListedFields>& places)
      : values_(values), places_(places) {}
  std::int32_t Integer(ListedField field) const { return Field(field).AsInt32(); }
  bool Boolean(ListedField field) const { return Field(field).AsBoolean(); }
  std::string Text(ListedField field) const { return Field(field).AsString(); }
  std::optional<std::int64_t> Moment(ListedField field) const {
    const Value& value = Field(field);
    return value.IsNull() ? std::nullopt : std::optional<std::int64_t>(value.AsInteger());
  }

 private:
  const Value& Field(ListedField field) const { return values_[places_[field]]; }
  std::span<const Value> values_;
  const std::array<std::size_t, kListedFields>& places_;
};

// By number. The rows mostly come in that order already; otherwise their places are sorted,
// not the listings, which are large to swap.
void SortById(std::vector<TaskListing>& listing) {
  if (std::ranges::is_sorted(listing, {}, [](const TaskListing& task) { return task.task.id; })) return;
  std::vector<std::pair<std::int32_t, std::size_t>> order;
  order.reserve(listing.size());
  for (std::size_t i = 0; i < listing.size(); ++i) order.emplace_back(listing[i].task.id, i);
  std::ranges::stable_sort(order, {}, &std::pair<std::int32_t, std::size_t>::first);
  std::vector<TaskListing> sorted;
  sorted.reserve(listing.size());
  for (const auto& [id, place] : order) sorted.push_back(std::move(listing[place]));
  listing = std::move(sorted);
}

}  // namespace

std::vector<TaskListing> ReadTasks(const Dataset& tasks) {
  std::vector<TaskListing> listing;
  listing.reserve(tasks.RecordCount());
  // Each field's place looked up once, not once a row: thousands of tasks are listed at once.
  std::array<std::size_t, kListedFields> places{};
  for (std::size_t name = 0; name < kListedFields; ++name) places[name] = tasks.FieldIndex(kListedNames[name]);
  const std::size_t count = tasks.RecordCount();
  for (std::size_t row = 0; row < count; ++row) {
    // Each row's values lie apart from the last row's: asked for a few rows ahead, they are at
    // hand when read.
    if (row + 4 < count) {
      const std::span<const Value> ahead = tasks.RowValues(row + 4);
      const auto bytes = std::as_bytes(ahead);
      for (std::size_t line = 0; line < bytes.size(); line += 64) __builtin_prefetch(bytes.data() + line);
    }
    const std::span<const Value> values = tasks.RowValues(row);
    if (values.size() != tasks.FieldNames().size()) throw Error(tasks.TableName() + ": a row without every field");
    listing.push_back(ListingOf(DatasetRow(values, places)));
  }
  SortById(listing);
  return listing;
}

namespace {

// The task's next run as of `now`, and its solar moment, "yyyy/mm/dd hh:mm".
void SetNext(TaskListing& task, std::chrono::system_clock::time_point moment) {
  const SolarMoment solar = ToSolarMoment(moment);
  task.next = moment;
  task.nextSolar = solar.date + " " + solar.clock;
}

// A postponed run still to come: its moment, counted from the start of its minute as the
// runner counts it.
std::optional<std::chrono::system_clock::time_point> PendingPostponement(const RepeatRule& repeat,
                                                                         std::chrono::system_clock::time_point now) {
  if (!repeat.postponedTo) return std::nullopt;
  const auto moment =
      std::chrono::ceil<std::chrono::minutes>(std::chrono::system_clock::time_point{std::chrono::seconds(*repeat.postponedTo)});
  if (moment <= now) return std::nullopt;
  return moment;
}

}  // namespace

void FillNextRuns(std::vector<TaskListing>& listing, const Holidays& holidays,
                  std::chrono::system_clock::time_point now) {
  const ZoneMemory zone;
  for (TaskListing& listed : listing) {
    const Task& task = listed.task;
    if (!task.active) continue;
    if (const auto postponed = PendingPostponement(task.rule, now)) {
      SetNext(listed, *postponed);
      continue;
    }
    NextOccurrence occurrence = NextRunDate(task.dueDate, task.dueTime, task.repeat, task.rule, holidays, now);
    if (occurrence.date) {
      listed.next = FromSolarMoment({*occurrence.date, task.dueTime});
      if (listed.next) listed.nextSolar = std::move(occurrence.date->append(" ").append(task.dueTime));
    }
  }
}

std::optional<TaskListing> FirstToRun(std::vector<TaskListing> tasks) {
  std::optional<TaskListing> first;
  for (TaskListing& task : tasks) {
    if (task.next && (!first || *task.next < *first->next)) first = std::move(task);
  }
  return first;
}

std::string ListingOutput(const Command& command, std::vector<TaskListing> tasks) {
  if (command.kind != CommandKind::Next) return command.json ? TasksJson(tasks) : TasksText(tasks);
  std::optional<TaskListing> task = FirstToRun(std::move(tasks));
  if (command.json) return TaskJson(task);
  return task ? TasksText({std::move(*task)}) : std::string();
}

std::vector<TaskListing> TaskCommands::List() const {
  std::vector<TaskListing> listing = ReadTasks(module_.TaskTable());
  if (nextRuns_ == NextRuns::ByRule) {
    FillNextRuns(listing, holidays_, clock_.Now());
    return listing;
  }
  // Each runner looked up once, not once a row: thousands of tasks are listed at once.
  std::unordered_map<std::int32_t, const TaskRunner*> runners;
  runners.reserve(module_.TaskList().size());
  for (const auto& runner : module_.TaskList()) {
    if (!runner->Terminated()) runners.emplace(runner->TaskID(), runner.get());
  }
  const ZoneMemory zone;
  for (TaskListing& listed : listing) {
    const auto found = runners.find(listed.task.id);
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
  return tasks.FieldByName("TaskID").AsInt32();
}

Task TaskCommands::Dated(Task task) const {
  if (!task.dueDate.empty()) return task;
  const auto now = clock_.Now();
  const std::string today = DateToSolarStr(now);
  task.dueDate = task.dueTime <= TimeToClockStr(now) ? IncSolarDay(today, 1) : today;
  return task;
}

std::int32_t TaskCommands::Add(const Task& task) {
  try {
    return PostNewTask(module_.TaskTable(), Dated(task));
  } catch (const Error&) {
    ThrowRefusal();
  }
}

void TaskCommands::Change(std::int32_t taskId, const Task& task) {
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
        out += ListingOutput(command, List());
        return kExitSuccess;
      case CommandKind::Add:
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
    return e.Status();
  } catch (const Error& e) {
    // The data module's refusal of something the command line did not name.
    err += std::string(e.what()) + "\n";
    return kExitRefused;
  }
}

}  // namespace zorvat
