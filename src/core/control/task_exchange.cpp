/*
 * Writes the stored tasks and Config settings out as JSON, reads such a file back in, and turns
 * history records into JSON. An export reads the task rows from the database file, writes each
 * row, then writes every column listed in kSettings from the Config row. An import strips a
 * byte-order mark, checks the UTF-8, parses the text and checks the header fields. It then reads
 * every task into memory before posting any of them in one transaction, and reads the settings too
 * when asked. Each failure becomes a CommandError named by its path in the file, such as
 * "tasks[2].rule.every".
 */
#include "core/control/task_exchange.h"

#include <limits>
#include <optional>
#include <utility>

#include "core/calendar/month_naming.h"
#include "core/control/command_line.h"
#include "core/control/control_texts.h"
#include "core/control/json_reader.h"
#include "core/control/json_writer.h"
#include "core/control/task_commands.h"
#include "core/store/store_texts.h"
#include "core/task/task_words.h"
#include "core/text.h"
#include "platform/utf8.h"

namespace zorvat {
namespace {

// Written as "program" in every export; on import, a file whose "program" is any other text is
// refused as not an export.
constexpr char kProgramName[] = "Zorvat";

// How a column's value is written to JSON and read back: Flag as true/false, Number and Modem as
// integers, Text as a string, Naming as a word.
enum class SettingKind { Flag, Number, Text, Modem, Naming };

// Pairs a JSON key of the "settings" object with the Config column it is stored in; the same table
// drives both export and import, so a key added here goes both ways.
struct SettingColumn {
  std::string_view key;
  std::string_view column;
  SettingKind kind;
};

// Every column of Config but the modem's password.
constexpr SettingColumn kSettings[] = {
    {"run_minimized", "RunMinimized", SettingKind::Flag},
    {"show_about", "ShowAbout", SettingKind::Flag},
    {"load_at_startup", "LoadAtStartup", SettingKind::Flag},
    {"warning_seconds", "Snooze", SettingKind::Number},
    {"default_tab", "DefaultTab", SettingKind::Number},
    {"modem_host", "TNHost", SettingKind::Text},
    {"modem_user", "TNUser", SettingKind::Text},
    {"modem", "ModemID", SettingKind::Modem},
    {"persian_digits", "PersianDigits", SettingKind::Flag},
    {"month_names", "MonthNames", SettingKind::Naming},
};

// Config.MonthNames by word, so a file says what it chose.
constexpr std::pair<MonthNaming, std::string_view> kMonthNamingWords[] = {{MonthNaming::Iranian, "iranian"},
                                                                          {MonthNaming::Dari, "dari"}};

// The stored code goes through MonthNamingOfCode; a naming the table lacks falls back to the first
// entry's word, so an export always writes a word that MonthNamingOfWord accepts.
std::string_view MonthNamingWord(const Value& stored) {
  const MonthNaming naming = MonthNamingOfCode(stored.AsInteger());
  for (const auto& [known, word] : kMonthNamingWords) {
    if (known == naming) return word;
  }
  return kMonthNamingWords[0].second;
}

// An exact, case-sensitive match against the table; any other word gives nothing, which
// SettingValue reports as kUnknownMonthNames.
std::optional<MonthNaming> MonthNamingOfWord(std::string_view word) {
  for (const auto& [naming, known] : kMonthNamingWords) {
    if (known == word) return naming;
  }
  return std::nullopt;
}

// A null column is written as false for a Flag and as JSON null for every other kind, so a Flag
// key never holds null in an export.
void WriteSetting(JsonWriter& json, const SettingColumn& setting, const Value& value) {
  json.Key(setting.key);
  if (value.IsNull()) {
    setting.kind == SettingKind::Flag ? json.Bool(false) : json.Null();
    return;
  }
  switch (setting.kind) {
    case SettingKind::Flag: json.Bool(value.AsBoolean()); break;
    case SettingKind::Number:
    case SettingKind::Modem: json.Number(value.AsInteger()); break;
    case SettingKind::Text: json.String(value.AsString()); break;
    case SettingKind::Naming:
      json.String(MonthNamingWord(value));
      break;
  }
}

// Keys are written in a fixed order. The rule uses the Exchange form, so the runs counted so far
// are left out, and the next run in the listing is never written.
void WriteTask(JsonWriter& json, const TaskListing& listing) {
  const Task& task = listing.task;
  json.BeginObject();
  json.Key("id").Number(task.id);
  json.Key("active").Bool(task.active);
  json.Key("action").String(ActionWord(task.action));
  json.Key("date").String(task.dueDate);
  json.Key("time").String(task.dueTime);
  json.Key("rule");
  WriteRuleJson(json, task.repeat, task.rule, RuleForm::Exchange);
  json.Key("program").String(task.program);
  json.Key("args").String(task.arguments);
  json.Key("description").String(listing.description);
  json.EndObject();
}

// Reading: each value is named by its path in the file ("tasks[2].rule.every"), so a refusal
// says where to look.
[[noreturn]] void Malformed(const std::string& path, std::string_view what) {
  throw CommandError(path, std::string(texts::kMalformedExport) + ": " + std::string(what));
}

// With an empty path the name stands alone: Join("", "tasks") is "tasks", while Join("tasks[2]",
// "rule") is "tasks[2].rule".
std::string Join(const std::string& path, std::string_view name) {
  return path.empty() ? std::string(name) : path + "." + std::string(name);
}

// An absent member throws only when it is required and otherwise gives nullptr. A member that is
// present with the wrong kind always throws, even an optional one, so an explicit null where an
// object or number is expected is refused.
const JsonValue* Member(const JsonValue& object, std::string_view name, JsonValue::Kind kind, const std::string& path,
                        bool required) {
  const JsonValue* value = object.Find(name);
  if (value == nullptr) {
    if (required) Malformed(Join(path, name), "missing");
    return nullptr;
  }
  if (value->kind != kind) Malformed(Join(path, name), "expected " + std::string(JsonKindName(kind)));
  return value;
}

// The range is checked before the cast, so a value outside int32 is refused by name instead of
// being narrowed.
std::int32_t Int32(const JsonValue& value, const std::string& path) {
  if (value.number < std::numeric_limits<std::int32_t>::min() || value.number > std::numeric_limits<std::int32_t>::max()) {
    Malformed(path, "the number is out of range");
  }
  return static_cast<std::int32_t>(value.number);
}

// An absent member gives nothing and callers supply the default; a present one must be a number
// within int32.
std::optional<std::int32_t> OptionalInt32(const JsonValue& object, std::string_view name, const std::string& path) {
  const JsonValue* value = Member(object, name, JsonValue::Kind::Number, path, false);
  if (value == nullptr) return std::nullopt;
  return Int32(*value, Join(path, name));
}

// For example, Quoted("tasks[0].action", "boot") gives: tasks[0].action "boot".
std::string Quoted(const std::string& path, std::string_view word) { return path + " \"" + std::string(word) + "\""; }

// Only a string is accepted; the code returned is used by ReadRule as a bit position and stored as
// is for nthWeekday.
std::int32_t WeekdayCode(const JsonValue& value, const std::string& path) {
  if (value.kind != JsonValue::Kind::String) Malformed(path, "expected a string");
  const std::optional<std::int32_t> day = WeekdayOfWord(value.text);
  if (!day) throw CommandError(Quoted(path, value.text), texts::kUnknownWeekday);
  return *day;
}

// {"length": 8, "days": [1, 2, 3, 4]}. Whether the days fit the length is the data module's to
// say, as for a task of the editor; a number no bit holds is refused here.
void ReadCycle(const JsonValue& cycle, const std::string& path, RepeatRule& repeat) {
  // The length itself is not bounded here. Each day must lie between 1 and kMaxCycleLength and is
  // ORed in as a bit, so a day named twice is harmless and an empty array adds no days.
  repeat.cycleLength = Int32(*Member(cycle, "length", JsonValue::Kind::Number, path, true), path + ".length");
  const JsonValue& days = *Member(cycle, "days", JsonValue::Kind::Array, path, true);
  for (std::size_t i = 0; i < days.items.size(); ++i) {
    const std::string dayPath = path + ".days[" + std::to_string(i) + "]";
    const JsonValue& day = days.items[i];
    if (day.kind != JsonValue::Kind::Number) Malformed(dayPath, "expected a number");
    if (day.number < 1 || day.number > kMaxCycleLength) {
      throw CommandError(Quoted(dayPath, std::to_string(day.number)), texts::kCycleDayBeyondLength);
    }
    repeat.cycleDays |= CycleDayBit(static_cast<std::int32_t>(day.number));
  }
}

// Only "repeat" is required. Every other key may be absent: every defaults to 1, times and
// catch_up to 0, and the rest keep the value the Task started with, since weekdays and cycle days
// are ORed into it.
void ReadRule(const JsonValue& rule, const std::string& path, Task& task) {
  const std::string& repeatWord = Member(rule, "repeat", JsonValue::Kind::String, path, true)->text;
  const std::optional<Repeat> kind = RepeatOfWord(repeatWord);
  if (!kind) throw CommandError(Quoted(path + ".repeat", repeatWord), texts::kUnknownRepeat);
  task.repeat = *kind;

  RepeatRule& repeat = task.rule;
  repeat.every = OptionalInt32(rule, "every", path).value_or(1);
  if (const JsonValue* days = Member(rule, "weekdays", JsonValue::Kind::Array, path, false)) {
    for (std::size_t i = 0; i < days->items.size(); ++i) {
      // Each weekday sets one bit of its code; for example, code 3 sets the value 8, and a weekday
      // listed twice sets the same bit.
      repeat.weekDays |= 1 << WeekdayCode(days->items[i], path + ".weekdays[" + std::to_string(i) + "]");
    }
  }
  // nth and weekday use Find instead of Member because nth takes two kinds, a number or the word
  // "last"; weekday's kind is checked in WeekdayCode.
  if (const JsonValue* nth = rule.Find("nth")) {
    if (nth->kind == JsonValue::Kind::String && nth->text == "last") {
      repeat.nthWeek = kLastNthWeek;
    } else if (nth->kind == JsonValue::Kind::Number) {
      repeat.nthWeek = Int32(*nth, path + ".nth");
    } else {
      Malformed(path + ".nth", "expected a number or \"last\"");
    }
  }
  if (const JsonValue* weekday = rule.Find("weekday")) repeat.nthWeekday = WeekdayCode(*weekday, path + ".weekday");
  if (const JsonValue* cycle = Member(rule, "cycle", JsonValue::Kind::Object, path, false)) {
    ReadCycle(*cycle, path + ".cycle", repeat);
  }
  // A null "until" counts the same as an absent one and leaves the end date as it was.
  if (const JsonValue* until = rule.Find("until"); until != nullptr && until->kind != JsonValue::Kind::Null) {
    if (until->kind != JsonValue::Kind::String) Malformed(path + ".until", "expected a string or null");
    repeat.endDate = until->text;
  }
  repeat.endTimes = OptionalInt32(rule, "times", path).value_or(0);
  if (const JsonValue* workdays = Member(rule, "workdays", JsonValue::Kind::String, path, false)) {
    const std::optional<std::int32_t> code = WorkDaysOfWord(workdays->text);
    if (!code) throw CommandError(Quoted(path + ".workdays", workdays->text), texts::kUnknownWorkDays);
    repeat.workDays = *code;
  }
  if (const JsonValue* skip = Member(rule, "skip_holidays", JsonValue::Kind::Bool, path, false)) {
    repeat.skipHolidays = skip->boolean;
  }
  repeat.catchUpMinutes = OptionalInt32(rule, "catch_up", path).value_or(0);
}

// The name, such as "tasks[2] (id 7)", is the subject of the CommandError raised when the data
// module refuses this task.
struct ImportedTask {
  Task task;
  std::string name;  // where it is in the file, and its number there
};

// The file's id is read only to name the task; the task is appended and gets a new number when
// posted. The action, date, time and rule are required, while active, program and args keep the
// Task's defaults when absent.
ImportedTask ReadTask(const JsonValue& object, const std::string& path) {
  if (object.kind != JsonValue::Kind::Object) Malformed(path, "expected an object");
  ImportedTask imported;
  imported.name = path;
  if (const std::optional<std::int32_t> id = OptionalInt32(object, "id", path)) {
    imported.name += " (id " + std::to_string(*id) + ")";
  }
  Task& task = imported.task;
  const std::string& action = Member(object, "action", JsonValue::Kind::String, path, true)->text;
  const std::optional<Action> known = ActionOfWord(action);
  if (!known) throw CommandError(Quoted(path + ".action", action), texts::kUnknownAction);
  task.action = *known;
  task.dueDate = Member(object, "date", JsonValue::Kind::String, path, true)->text;
  task.dueTime = Member(object, "time", JsonValue::Kind::String, path, true)->text;
  if (const JsonValue* active = Member(object, "active", JsonValue::Kind::Bool, path, false)) task.active = active->boolean;
  ReadRule(*Member(object, "rule", JsonValue::Kind::Object, path, true), path + ".rule", task);
  if (const JsonValue* program = Member(object, "program", JsonValue::Kind::String, path, false)) {
    task.program = program->text;
  }
  if (const JsonValue* args = Member(object, "args", JsonValue::Kind::String, path, false)) task.arguments = args->text;
  return imported;
}

// A setting of the file as the value its column stores; nothing for a modem this database
// does not know, which leaves the setting as it is.
std::optional<Value> SettingValue(DataModule& module, const SettingColumn& setting, const JsonValue& value,
                                  const std::string& path) {
  // Flag becomes 1 or 0, and Naming becomes the enum's integer. Text and Modem accept null as a
  // null value, but Number and Flag refuse null. A modem number missing from Modems gives nothing,
  // so ImportSettings leaves that column as it was.
  const bool null = value.kind == JsonValue::Kind::Null;
  switch (setting.kind) {
    case SettingKind::Flag:
      if (value.kind != JsonValue::Kind::Bool) Malformed(path, "expected true or false");
      return std::make_optional<Value>(value.boolean ? 1 : 0);
    case SettingKind::Number:
      if (value.kind != JsonValue::Kind::Number) Malformed(path, "expected a number");
      return std::make_optional<Value>(value.number);
    case SettingKind::Text:
      if (null) return std::make_optional<Value>();
      if (value.kind != JsonValue::Kind::String) Malformed(path, "expected a string or null");
      if (HasControlCharacter(value.text)) throw CommandError(path, texts::kControlCharacterInText);
      return std::make_optional<Value>(value.text);
    case SettingKind::Modem: {
      if (null) return std::make_optional<Value>();
      if (value.kind != JsonValue::Kind::Number) Malformed(path, "expected a number or null");
      const ResultSet known = module.ExecuteStatement("SELECT ModemID FROM Modems WHERE ModemID = ?", {value.number});
      if (known.Rows.empty()) return std::nullopt;
      return std::make_optional<Value>(value.number);
    }
    case SettingKind::Naming: {
      if (value.kind != JsonValue::Kind::String) Malformed(path, "expected a string");
      const std::optional<MonthNaming> naming = MonthNamingOfWord(value.text);
      if (!naming) throw CommandError(Quoted(path, value.text), texts::kUnknownMonthNames);
      return std::make_optional<Value>(static_cast<std::int64_t>(*naming));
    }
  }
  return std::nullopt;
}

constexpr char kModemHostPath[] = "settings.modem_host";

// Whether the settings being posted move the modem to another host. The password kept for the
// old one must not go to the new one: an earlier version's copy in Config goes with the post.
bool ModemHostChanges(Dataset& config, const std::function<void()>& forgetModemPassword) {
  // The edited TNHost is compared with its value before the edit. If it is unchanged nothing
  // happens. If it changed and no callback was given, the import is refused. Otherwise TNPass is
  // cleared in the row so that Post carries the change.
  if (config.FieldByName("TNHost").AsString() == config.OldValue("TNHost").AsString()) return false;
  if (!forgetModemPassword) throw CommandError(kModemHostPath, texts::kModemPasswordKept);
  config.SetFieldValue("TNPass", Value());
  return true;
}

// Inside the transaction that writes the new host: a password that cannot be removed keeps
// the old host.
void ForgetModemPassword(const std::function<void()>& forgetModemPassword) {
  // Any std::exception from the callback becomes a CommandError. The throw then leaves the
  // import's transaction, so the new host is not kept without its password being removed.
  try {
    forgetModemPassword();
  } catch (const std::exception& e) {
    throw CommandError(kModemHostPath, std::string(texts::kModemPasswordKept) + ": " + e.what());
  }
}

// Inside the import's transaction: a refusal leaves the stored settings to its rollback.
void ImportSettings(DataModule& module, const JsonValue& settings, const std::function<void()>& forgetModemPassword) {
  // The row is put in edit before the loop, and a key the file lacks leaves its column as it is.
  // path follows the key being set, so an Error from the data module names that key; it returns to
  // "settings" for the host check and the post. Any failure cancels the edit before the throw goes
  // on.
  Dataset& config = module.ConfigTable();
  config.Edit();
  std::string path = "settings";
  try {
    for (const SettingColumn& setting : kSettings) {
      const JsonValue* value = settings.Find(setting.key);
      if (value == nullptr) continue;
      path = "settings." + std::string(setting.key);
      if (const std::optional<Value> stored = SettingValue(module, setting, *value, path)) {
        config.SetFieldValue(setting.column, *stored);
      }
    }
    path = "settings";
    const bool hostChanges = ModemHostChanges(config, forgetModemPassword);
    config.Post();
    // The password is removed only after Post succeeds, so it is removed only when the row holds
    // the new host.
    if (hostChanges) ForgetModemPassword(forgetModemPassword);
  } catch (const CommandError&) {
    config.Cancel();
    throw;
  } catch (const Error& e) {
    config.Cancel();
    throw CommandError(path, e.what());
  }
}

}  // namespace

// The tasks come from the file at DatabasePath through ReadTaskRows, while the settings come from
// the module's Config dataset. Next runs are never filled in, since an export does not carry them.
std::string ExportJson(DataModule& module) {
  JsonWriter json;
  json.BeginObject();
  json.Key("format").Number(kExportFormat);
  json.Key("program").String(kProgramName);
  json.Key("tasks").BeginArray();
  for (const TaskListing& task : ReadTaskRows(module.DatabasePath())) WriteTask(json, task);
  json.EndArray();
  json.Key("settings").BeginObject();
  const Dataset& config = module.ConfigTable();
  for (const SettingColumn& setting : kSettings) WriteSetting(json, setting, config.FieldByName(setting.column));
  json.EndObject();
  json.EndObject();
  return json.TakeDocument();
}

int ImportJson(DataModule& module, std::string_view json, bool settings,
               const std::function<void()>& forgetModemPassword) {
  // Texts of the file become the tasks' texts, which the program shows and sends as UTF-8. A
  // byte-order mark some editors write before UTF-8 says nothing more.
  if (json.starts_with("\xEF\xBB\xBF")) json.remove_prefix(3);
  if (!IsBusUtf8(json)) throw CommandError("import", texts::kNotUtf8);
  JsonValue document;
  try {
    document = ParseJson(json);
  } catch (const JsonError& e) {
    Malformed("import", e.what());
  }
  // Both fields must be present with the right kinds before the format is compared. A format above
  // kExportFormat is reported as a later one before a format below 1 is reported as malformed.
  const JsonValue* program = document.Find("program");
  const JsonValue* format = document.Find("format");
  if (program == nullptr || program->kind != JsonValue::Kind::String || program->text != kProgramName ||
      format == nullptr || format->kind != JsonValue::Kind::Number) {
    throw CommandError("import", texts::kNotAnExport);
  }
  if (format->number > kExportFormat) {
    throw CommandError("format " + std::to_string(format->number), texts::kLaterExportFormat);
  }
  if (format->number < 1) Malformed("format", "no such format");

  // Every task is read and checked before anything is written, so a malformed file fails with the
  // database untouched. The tasks key is optional, and a file without it adds no tasks.
  std::vector<ImportedTask> imported;
  if (const JsonValue* tasks = Member(document, "tasks", JsonValue::Kind::Array, "", false)) {
    for (std::size_t i = 0; i < tasks->items.size(); ++i) {
      imported.push_back(ReadTask(tasks->items[i], "tasks[" + std::to_string(i) + "]"));
    }
  }
  // Without the settings flag the settings object is never looked at, so even a malformed one is
  // ignored; with the flag, it is read only if it is present.
  const JsonValue* settingsObject = settings ? Member(document, "settings", JsonValue::Kind::Object, "", false) : nullptr;

  Dataset& tasks = module.TaskTable();
  int added = 0;
  // A running copy's list would be ordered again, and its window told, after every task.
  const BulkChange bulk(tasks);
  module.InOneTransaction([&] {
    for (const ImportedTask& task : imported) {
      // A CommandError from PostNewTask passes through as it came. Any other Error is renamed
      // after the task's place in the file. Either throw leaves the lambda part way through,
      // taking the tasks posted before it along with the transaction.
      try {
        PostNewTask(tasks, task.task);
      } catch (const CommandError&) {
        throw;
      } catch (const Error& e) {
        throw CommandError(task.name, e.what());
      }
      ++added;
    }
    if (settingsObject != nullptr) ImportSettings(module, *settingsObject, forgetModemPassword);
  });
  // Any failure throws, so a returned count always equals the number of tasks in the file.
  return added;
}

// Each record's taskType is cast to Action to write its word, and its moment is written as local
// ISO 8601 with the UTC offset through IsoLocalTime.
std::string HistoryJson(const std::vector<HistoryRecord>& records) {
  JsonWriter json;
  json.BeginArray();
  for (const HistoryRecord& record : records) {
    json.BeginObject();
    json.Key("moment").String(IsoLocalTime(record.moment));
    json.Key("task").Number(record.taskId);
    json.Key("action").String(ActionWord(static_cast<Action>(record.taskType)));
    json.Key("result").String(HistoryResultCode(record.result));
    json.Key("reason").String(record.reason);
    json.Key("description").String(record.description);
    json.EndObject();
  }
  json.EndArray();
  return json.TakeDocument();
}

}  // namespace zorvat
