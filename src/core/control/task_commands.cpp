#include "core/control/task_commands.h"

#include <algorithm>
#include <array>
#include <ctime>
#include <map>
#include <utility>

#include "core/calendar/date_strings.h"
#include "core/control/control_texts.h"
#include "core/control/json_writer.h"
#include "core/scheduler/occurrence.h"
#include "core/store/store_texts.h"

namespace zorvat {

std::string_view RepeatWord(std::int32_t schType) {
  switch (schType) {
    case stOnce: return "once";
    case stDaily: return "daily";
    case stMonthly: return "monthly";
    case stYearly: return "yearly";
    case stWeekly: return "weekly";
    case stMonthLastDay: return "last-day";
    case stMonthNthWeekday: return "nth";
    default: return "unknown";
  }
}

std::string_view WorkDaysWord(std::int32_t workDays) {
  switch (workDays) {
    case wkSaturdayToWednesday: return "sat-wed";
    case wkSaturdayToThursday: return "sat-thu";
    default: return "all";
  }
}

void WriteRuleJson(JsonWriter& json, std::int32_t schType, const RepeatRule& repeat, RuleForm form) {
  json.BeginObject().Key("repeat").String(RepeatWord(schType));
  json.Key("every").Number(repeat.every);
  if (schType == stWeekly) {
    json.Key("weekdays").BeginArray();
    for (std::size_t day = 0; day < std::size(kWeekdayWords); ++day) {
      if ((repeat.weekDays & (1 << day)) != 0) json.String(kWeekdayWords[day]);
    }
    json.EndArray();
  }
  if (schType == stMonthNthWeekday) {
    if (repeat.nthWeek == kLastNthWeek) {
      json.Key("nth").String("last");
    } else {
      json.Key("nth").Number(repeat.nthWeek);
    }
    const auto weekday = static_cast<std::size_t>(repeat.nthWeekday);
    json.Key("weekday").String(weekday < std::size(kWeekdayWords) ? kWeekdayWords[weekday] : "");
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

void WriteTask(JsonWriter& json, const TaskListing& task) {
  json.BeginObject();
  json.Key("id").Number(task.taskId);
  json.Key("active").Bool(task.active);
  json.Key("action").String(ActionWord(task.taskType));
  json.Key("rule");
  WriteRuleJson(json, task.schType, task.repeat, RuleForm::Listing);
  json.Key("date").String(task.dueDate);
  json.Key("time").String(task.dueTime);
  task.next ? json.Key("next").String(IsoLocalTime(*task.next)) : json.Key("next").Null();
  task.next ? json.Key("next_solar").String(task.nextSolar) : json.Key("next_solar").Null();
  if (task.taskType == ttRunProgram) {
    json.Key("program").String(task.progPath);
    json.Key("args").String(task.progParam);
  }
  json.Key("description").String(task.description);
  json.EndObject();
}

// The argument of `add` that a refusal of the data module is about.
std::string_view RefusedArgument(std::string_view message) {
  constexpr std::pair<std::string_view, std::string_view> kArguments[] = {
      {texts::kInvalidDateTime, "--date/--time"}, {texts::kRepeatEveryTooSmall, "--every"},
      {texts::kNoWeekDay, "--weekly"},           {texts::kInvalidNthWeek, "--nth"},
      {texts::kInvalidNthWeekday, "--nth"},      {texts::kInvalidEndDate, "--until"},
      {texts::kEndBeforeStart, "--until"},       {texts::kNegativeEndTimes, "--times"},
  };
  for (const auto& [text, argument] : kArguments) {
    if (message == text) return argument;
  }
  return "add";
}

std::string TaskIdArgument(std::int32_t taskId) { return "ID \"" + std::to_string(taskId) + "\""; }

// Posts the pending change of the tasks; a refusal leaves the row as stored.
void PostTask(Dataset& tasks, std::string_view argument) {
  try {
    tasks.Post();
  } catch (const Error& e) {
    tasks.Cancel();
    throw CommandError(argument.empty() ? RefusedArgument(e.what()) : argument, e.what());
  }
}

}  // namespace

std::string IsoLocalTime(std::chrono::system_clock::time_point moment) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(moment);
  std::tm local{};
  ::localtime_r(&seconds, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
  const long offset = local.tm_gmtoff;
  const long minutes = (offset < 0 ? -offset : offset) / 60;
  return std::string(text) + (offset < 0 ? "-" : "+") + FormatNumber(static_cast<std::uint32_t>(minutes / 60), 2) +
         ":" + FormatNumber(static_cast<std::uint32_t>(minutes % 60), 2);
}

std::string TasksJson(const std::vector<TaskListing>& tasks) {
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
    text += std::to_string(task.taskId) + "\t" + (task.active ? "on" : "off") + "\t" +
            std::string(ActionWord(task.taskType)) + "\t" + (task.next ? task.nextSolar : "-") + "\t" +
            task.description + "\n";
  }
  return text;
}

std::vector<TaskListing> ReadTasks(const Dataset& tasks) {
  std::vector<TaskListing> listing;
  listing.reserve(tasks.RecordCount());
  // Each field's place looked up once, not once a row: thousands of tasks are listed at once.
  std::map<std::string_view, std::size_t> places;
  for (const std::string_view name :
       {"TaskID", "Active", "TaskType", "SchType", "DueDate", "DueTime", "RepeatEvery", "WeekDays", "NthWeek",
        "NthWeekday", "EndDate", "EndTimes", "RunCount", "WorkDays", "SkipHolidays", "CatchUp", "ProgPath",
        "ProgParam", "Des"}) {
    places.emplace(name, tasks.FieldIndex(name));
  }
  for (std::size_t row = 0; row < tasks.RecordCount(); ++row) {
    const auto field = [&](std::string_view name) -> const Value& { return tasks.ValueAt(row, places.at(name)); };
    TaskListing task{
        .taskId = field("TaskID").AsInt32(),
        .active = field("Active").AsBoolean(),
        .taskType = field("TaskType").AsInt32(),
        .schType = field("SchType").AsInt32(),
        .dueDate = field("DueDate").AsString(),
        .dueTime = field("DueTime").AsString(),
        .repeat = {.every = field("RepeatEvery").AsInt32(),
                   .weekDays = field("WeekDays").AsInt32(),
                   .nthWeek = field("NthWeek").AsInt32(),
                   .nthWeekday = field("NthWeekday").AsInt32(),
                   .endDate = field("EndDate").AsString(),
                   .endTimes = field("EndTimes").AsInt32(),
                   .runCount = field("RunCount").AsInt32(),
                   .workDays = field("WorkDays").AsInt32(),
                   .skipHolidays = field("SkipHolidays").AsBoolean(),
                   .catchUpMinutes = field("CatchUp").AsInt32()},
        .progPath = field("ProgPath").AsString(),
        .progParam = field("ProgParam").AsString(),
        .description = field("Des").AsString(),
        .next = std::nullopt,
        .nextSolar = {},
    };
    listing.push_back(std::move(task));
  }
  std::ranges::sort(listing, {}, &TaskListing::taskId);
  return listing;
}

void FillNextRuns(std::vector<TaskListing>& listing, const Holidays& holidays,
                  std::chrono::system_clock::time_point now) {
  for (TaskListing& task : listing) {
    if (!task.active) continue;
    const NextOccurrence occurrence = NextRunDate(task.dueDate, task.dueTime, static_cast<std::uint8_t>(task.schType),
                                                  task.repeat, holidays, now);
    if (occurrence.date) {
      task.next = FromSolarMoment({*occurrence.date, task.dueTime});
      if (task.next) task.nextSolar = *occurrence.date + " " + task.dueTime;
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
  std::vector<TaskListing> listing = ReadTasks(FModule.tblTasks());
  FillNextRuns(listing, FHolidays, FClock.Now());
  return listing;
}

std::optional<TaskListing> TaskCommands::Next() const { return FirstToRun(List()); }

namespace {

// Every field of the row being appended or edited; a value the task leaves out is cleared, so a
// change replaces the whole task.
void WriteTaskFields(Dataset& tasks, const NewTask& task, const std::string& dueDate) {
  const auto text = [](const std::string& value) { return value.empty() ? Value() : Value(value); };
  tasks.SetFieldValue("TaskType", task.taskType);
  tasks.SetFieldValue("SchType", task.schType);
  tasks.SetFieldValue("DueDate", dueDate);
  tasks.SetFieldValue("DueTime", task.time);
  tasks.SetFieldValue("ProgPath", text(task.progPath));
  tasks.SetFieldValue("ProgParam", text(task.progParam));
  tasks.SetFieldValue("Active", task.active);
  tasks.SetFieldValue("RepeatEvery", task.repeat.every);
  tasks.SetFieldValue("WeekDays", task.repeat.weekDays);
  tasks.SetFieldValue("NthWeek", task.repeat.nthWeek);
  tasks.SetFieldValue("NthWeekday", task.repeat.nthWeekday);
  tasks.SetFieldValue("EndDate", text(task.repeat.endDate));
  tasks.SetFieldValue("EndTimes", task.repeat.endTimes);
  tasks.SetFieldValue("WorkDays", task.repeat.workDays);
  tasks.SetFieldValue("SkipHolidays", task.repeat.skipHolidays);
  tasks.SetFieldValue("CatchUp", task.repeat.catchUpMinutes);
}

// Posts what WriteTaskFields wrote; any refusal leaves the row as stored.
void PostTaskFields(Dataset& tasks, const NewTask& task, const std::string& dueDate) {
  try {
    WriteTaskFields(tasks, task, dueDate);
    tasks.Post();
  } catch (...) {
    tasks.Cancel();
    throw;
  }
}

}  // namespace

std::int32_t PostNewTask(Dataset& tasks, const NewTask& task, const std::string& dueDate) {
  tasks.Append();
  PostTaskFields(tasks, task, dueDate);
  return tasks.FieldByName("TaskID").AsInt32();
}

std::string TaskCommands::DueDate(const NewTask& task) const {
  const auto now = FClock.Now();
  std::string dueDate = task.date.value_or(DateToSolarStr(now));
  if (!task.date && task.time <= TimeToClockStr(now)) dueDate = IncSolarDay(dueDate, 1);
  return dueDate;
}

std::int32_t TaskCommands::Add(const NewTask& task) {
  try {
    return PostNewTask(FModule.tblTasks(), task, DueDate(task));
  } catch (const Error& e) {
    throw CommandError(RefusedArgument(e.what()), e.what());
  }
}

void TaskCommands::Change(std::int32_t taskId, const NewTask& task) {
  LocateTask(taskId);
  Dataset& tasks = FModule.tblTasks();
  tasks.Edit();
  try {
    PostTaskFields(tasks, task, DueDate(task));
  } catch (const Error& e) {
    throw CommandError(RefusedArgument(e.what()), e.what());
  }
}

void TaskCommands::LocateTask(std::int32_t taskId) {
  if (!FModule.tblTasks().Locate("TaskID", taskId)) throw CommandError(TaskIdArgument(taskId), texts::kNoSuchTask);
}

void TaskCommands::Remove(std::int32_t taskId) {
  LocateTask(taskId);
  FModule.tblTasks().Delete();
}

void TaskCommands::SetActive(std::int32_t taskId, bool active) {
  LocateTask(taskId);
  Dataset& tasks = FModule.tblTasks();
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
