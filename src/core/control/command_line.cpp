// Written here: an option library cannot give the Persian messages, the per-command grammar
// and the exit codes the command line promises.
#include "core/control/command_line.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <utility>

#include "core/calendar/date_strings.h"
#include "core/control/control_texts.h"
#include "core/store/store_texts.h"
#include "core/store/task_runner_interface.h"
#include "core/system/program_launch.h"
#include "core/task/task_words.h"
#include "core/text.h"
#include "platform/shell_words.h"
#include "platform/utf8.h"

namespace zorvat {
namespace {

std::string Quoted(std::string_view argument, std::string_view value) {
  return std::string(argument) + " \"" + std::string(value) + "\"";
}

std::optional<std::int32_t> PositiveNumber(std::string_view text) {
  const std::string latin = ToLatinDigits(text);
  std::int32_t value = 0;
  const char* end = latin.data() + latin.size();
  const auto [stop, fault] = std::from_chars(latin.data(), end, value);
  if (latin.empty() || fault != std::errc() || stop != end || value < 1) return std::nullopt;
  return value;
}

// The arguments one by one. An option's value is the text after its "=" or the next argument.
class ArgumentReader {
 public:
  explicit ArgumentReader(const std::vector<std::string>& arguments) : arguments_(arguments) {}

  bool AtEnd() const { return next_ >= arguments_.size(); }
  // The next argument as it was typed.
  const std::string& Take() { return arguments_[next_++]; }
  // The place of the argument taken last.
  std::size_t LastTaken() const { return next_ - 1; }
  bool NextIsOption() const { return !AtEnd() && arguments_[next_].starts_with("--"); }
  // The next argument, left to be taken; not at the end.
  const std::string& Next() const { return arguments_[next_]; }

  // The value of `option`, which was given without "=". A following option is no value.
  std::string TakeValue(std::string_view option) {
    if (AtEnd() || NextIsOption()) throw CommandError(option, texts::kMissingArgument);
    return Take();
  }

 private:
  const std::vector<std::string>& arguments_;
  std::size_t next_ = 0;
};

// The value is no std::optional: GCC's flow analysis takes an empty one's string for one read
// uninitialised where a reader is destroyed after an exception.
struct Option {
  std::string name;         // "--time"
  std::string value;        // what followed "="
  bool valueGiven = false;  // "=" followed the name
};

Option SplitOption(const std::string& argument) {
  const std::size_t equals = argument.find('=');
  if (equals == std::string::npos) return {argument, {}, false};
  return {argument.substr(0, equals), argument.substr(equals + 1), true};
}

// The reading of one command: its positional arguments and its options.
class CommandReader {
 public:
  CommandReader(ArgumentReader& reader) : reader_(reader) {}

  // Calls `option` for every option and `positional` for every other argument, in order.
  template <typename OnOption, typename OnPositional>
  void ReadAll(OnOption&& option, OnPositional&& positional) {
    while (!reader_.AtEnd()) {
      const std::string& argument = reader_.Take();
      if (argument.starts_with("--")) {
        option_ = SplitOption(argument);
        option(option_.name);
        if (option_.valueGiven) throw CommandError(Quoted(option_.name, option_.value), texts::kExtraArgument);
      } else {
        positional(argument);
      }
    }
  }

  // The value of the option being read.
  std::string Value() {
    if (option_.valueGiven) return TakeInline();
    return reader_.TakeValue(option_.name);
  }
  // The next argument, also one that starts with "--": the text of --args may.
  std::string RawValue() {
    if (option_.valueGiven) return TakeInline();
    if (reader_.AtEnd()) throw CommandError(option_.name, texts::kMissingArgument);
    return reader_.Take();
  }
  bool HasValue() const { return option_.valueGiven || !(reader_.AtEnd() || reader_.NextIsOption()); }
  // Whether the option being read carries its value after "=".
  bool ValueInline() const { return option_.valueGiven; }
  // The value of an option that may go without one: the text after "=", or the next argument
  // unless it is an option or `isCommands` says it is an argument of the command itself.
  template <typename IsCommands>
  std::optional<std::string> OptionalValue(IsCommands isCommands) {
    if (option_.valueGiven) return TakeInline();
    if (reader_.AtEnd() || reader_.NextIsOption() || isCommands(reader_.Next())) return std::nullopt;
    return reader_.Take();
  }

 private:
  // The value after "=", taken once.
  std::string TakeInline() {
    option_.valueGiven = false;
    return std::exchange(option_.value, {});
  }

  ArgumentReader& reader_;
  Option option_;
};

[[noreturn]] void UnknownOption(std::string_view option) { throw CommandError(option, texts::kUnknownOption); }
[[noreturn]] void ExtraArgument(std::string_view argument) {
  throw CommandError("\"" + std::string(argument) + "\"", texts::kExtraArgument);
}

std::int32_t ReadTaskId(std::string_view text) {
  const std::optional<std::int32_t> id = PositiveNumber(text);
  if (!id) throw CommandError(Quoted("ID", text), texts::kNotANumber);
  return *id;
}

Action ReadAction(std::string_view text) {
  const std::optional<Action> action = ActionOfWord(ToLatinDigits(text));
  if (!action) throw CommandError(Quoted("ACTION", text), texts::kUnknownAction);
  return *action;
}

// The repeat of a new task, from its options: one kind at most, and options of a repeating
// kind only with one.
class RepeatReader {
 public:
  void Kind(std::string_view option, Repeat repeat) {
    if (kind_ && !Compatible(kind_->second, repeat)) throw CommandError(option, texts::kConflictingRepeat);
    // --every N months says only "monthly"; a rule of months named by another option wins.
    if (!kind_ || kind_->second == Repeat::Monthly) kind_ = {std::string(option), repeat};
  }
  void RepeatOnly(std::string_view option) {
    if (!repeatOnly_) repeatOnly_ = std::string(option);
  }
  Repeat Result() const {
    const Repeat repeat = kind_ ? kind_->second : Repeat::Once;
    if (repeat == Repeat::Once && repeatOnly_) throw CommandError(*repeatOnly_, texts::kRepeatOfOnce);
    return repeat;
  }

 private:
  static bool Compatible(Repeat a, Repeat b) {
    const auto monthly = [](Repeat code) {
      return code == Repeat::Monthly || code == Repeat::MonthLastDay || code == Repeat::MonthNthWeekday;
    };
    return a == b || (monthly(a) && monthly(b) && (a == Repeat::Monthly || b == Repeat::Monthly));
  }

  std::optional<std::pair<std::string, Repeat>> kind_;
  std::optional<std::string> repeatOnly_;
};

// A working week names the days off: every day ("all") is no choice here.
std::int32_t WorkWeekCode(std::string_view option, const std::string& word) {
  const std::optional<std::int32_t> code = WorkDaysOfWord(word);
  if (!code || *code == wkAnyDay) throw CommandError(Quoted(option, word), texts::kUnknownWorkWeek);
  return *code;
}

std::int32_t ReadWeekDays(std::string_view option, const std::string& list) {
  std::int32_t days = 0;
  std::string_view rest = list;
  while (!rest.empty()) {
    const std::size_t comma = rest.find(',');
    const std::string_view word = Trim(rest.substr(0, comma));
    rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    if (word.empty()) continue;
    const std::optional<std::int32_t> day = WeekdayOfWord(word);
    if (!day) throw CommandError(Quoted(option, word), texts::kUnknownWeekday);
    days |= 1 << *day;
  }
  if (days == 0) throw CommandError(Quoted(option, list), texts::kNoWeekDay);
  return days;
}

// The days of a cycle as typed ("1-4", "1,2,5", "1-3,6"); each item is kept with its last
// day, so that one past the cycle's length, known only once every option is read, is named.
struct CycleDayItem {
  std::string text;
  std::int32_t last;
};
struct CycleDayList {
  std::int64_t days = 0;
  std::vector<CycleDayItem> items;
};

CycleDayList ReadCycleDays(std::string_view option, const std::string& list) {
  CycleDayList read;
  std::string_view rest = list;
  while (!rest.empty()) {
    const std::size_t comma = rest.find(',');
    const std::string_view item = Trim(rest.substr(0, comma));
    rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    if (item.empty()) continue;
    const std::size_t dash = item.find('-');
    const std::optional<std::int32_t> first = PositiveNumber(item.substr(0, dash));
    const std::optional<std::int32_t> last =
        dash == std::string_view::npos ? first : PositiveNumber(item.substr(dash + 1));
    if (!first || !last || *last < *first) throw CommandError(Quoted(option, item), texts::kInvalidCycleDays);
    if (*last > kMaxCycleLength) throw CommandError(Quoted(option, item), texts::kCycleDayBeyondLength);
    for (std::int32_t day = *first; day <= *last; ++day) read.days |= CycleDayBit(day);
    read.items.push_back({std::string(item), *last});
  }
  if (read.days == 0) throw CommandError(Quoted(option, list), texts::kNoCycleDay);
  return read;
}

// The cycle's days once the rule is known: only a cycle takes them, and none past its length.
void SetCycleDays(Task& task, const std::optional<CycleDayList>& list) {
  constexpr std::string_view kOption = "--on";
  if (task.repeat != Repeat::Cycle) {
    if (list) throw CommandError(kOption, texts::kOnlyWithCycle);
    return;
  }
  if (!list) throw CommandError(kOption, texts::kNoCycleDay);
  for (const CycleDayItem& item : list->items) {
    if (item.last > task.rule.cycleLength) throw CommandError(Quoted(kOption, item.text), texts::kCycleDayBeyondLength);
  }
  task.rule.cycleDays = list->days;
}

// Where the value of --program was typed: the argument, and where in it the value begins.
struct ProgramPlace {
  std::size_t argument = 0;
  std::size_t offset = 0;
};

// A text the task keeps, and the running copy passes on over the session bus.
void CheckUtf8(std::string_view option, const std::string& value) {
  if (!IsBusUtf8(value)) throw CommandError(Quoted(option, value), texts::kNotUtf8);
}

Command ReadAdd(ArgumentReader& arguments, std::optional<ProgramPlace>& programPlace) {
  Command command;
  command.kind = CommandKind::Add;
  Task& task = command.task;
  RepeatReader repeat;
  std::optional<std::string> program;
  std::optional<std::string> programArguments;
  std::optional<CycleDayList> cycleDays;
  bool haveAction = false;
  bool haveTime = false;
  CommandReader reader(arguments);
  reader.ReadAll(
      [&](const std::string& option) {
        if (option == "--date") {
          const std::string text = reader.Value();
          const std::optional<std::string> date = NormalizeSolarDate(ToLatinDigits(text));
          if (!date) throw CommandError(Quoted(option, text), texts::kInvalidDateTime);
          task.dueDate = *date;
        } else if (option == "--time") {
          const std::string text = reader.Value();
          const std::optional<std::string> time = NormalizeClock(ToLatinDigits(text));
          if (!time) throw CommandError(Quoted(option, text), texts::kInvalidDateTime);
          task.dueTime = *time;
          haveTime = true;
        } else if (option == "--once") {
          repeat.Kind(option, Repeat::Once);
        } else if (option == "--daily") {
          repeat.Kind(option, Repeat::Daily);
        } else if (option == "--monthly") {
          repeat.Kind(option, Repeat::Monthly);
        } else if (option == "--yearly") {
          repeat.Kind(option, Repeat::Yearly);
        } else if (option == "--weekly") {
          if (!reader.HasValue()) throw CommandError(option, texts::kNoWeekDay);
          task.rule.weekDays = ReadWeekDays(option, reader.Value());
          repeat.Kind(option, Repeat::Weekly);
        } else if (option == "--every") {
          const std::string count = reader.Value();
          const std::optional<std::int32_t> every = PositiveNumber(count);
          if (!every) throw CommandError(Quoted(option, count), texts::kRepeatEveryTooSmall);
          const std::string unit = reader.Value();
          constexpr std::pair<std::string_view, Repeat> kUnits[] = {{"days", Repeat::Daily},
                                                                    {"weeks", Repeat::Weekly},
                                                                    {"months", Repeat::Monthly},
                                                                    {"years", Repeat::Yearly}};
          const auto found = std::find_if(std::begin(kUnits), std::end(kUnits),
                                          [&](const auto& entry) { return entry.first == unit; });
          if (found == std::end(kUnits)) throw CommandError(Quoted(option, unit), texts::kUnknownUnit);
          task.rule.every = *every;
          repeat.Kind(option, found->second);
          repeat.RepeatOnly(option);
        } else if (option == "--last-day") {
          repeat.Kind(option, Repeat::MonthLastDay);
        } else if (option == "--nth") {
          const std::string week = ToLatinDigits(reader.Value());
          const std::optional<std::int32_t> nth = week == "last" ? std::optional(kLastNthWeek) : PositiveNumber(week);
          if (!nth || (*nth > 4 && week != "last")) throw CommandError(Quoted(option, week), texts::kInvalidNthWeek);
          const std::string day = reader.Value();
          const std::optional<std::int32_t> weekday = WeekdayOfWord(day);
          if (!weekday) throw CommandError(Quoted(option, day), texts::kInvalidNthWeekday);
          task.rule.nthWeek = *nth;
          task.rule.nthWeekday = *weekday;
          repeat.Kind(option, Repeat::MonthNthWeekday);
        } else if (option == "--cycle") {
          const std::string text = reader.Value();
          const std::optional<std::int32_t> length = PositiveNumber(text);
          if (!length || *length < kMinCycleLength || *length > kMaxCycleLength) {
            throw CommandError(Quoted(option, text), texts::kInvalidCycleLength);
          }
          task.rule.cycleLength = *length;
          repeat.Kind(option, Repeat::Cycle);
        } else if (option == "--on") {
          cycleDays = ReadCycleDays(option, reader.Value());
        } else if (option == "--until") {
          const std::string text = reader.Value();
          const std::optional<std::string> date = NormalizeSolarDate(ToLatinDigits(text));
          if (!date) throw CommandError(Quoted(option, text), texts::kInvalidEndDate);
          task.rule.endDate = *date;
          repeat.RepeatOnly(option);
        } else if (option == "--times") {
          const std::string text = reader.Value();
          const std::optional<std::int32_t> times = PositiveNumber(text);
          if (!times) throw CommandError(Quoted(option, text), texts::kNotANumber);
          task.rule.endTimes = *times;
          repeat.RepeatOnly(option);
        } else if (option == "--workdays") {
          // An ACTION after it is the command's, not the working week.
          const std::optional<std::string> week =
              reader.OptionalValue([](const std::string& next) { return ActionOfWord(next).has_value(); });
          task.rule.workDays = WorkWeekCode(option, week.value_or("sat-wed"));
          repeat.RepeatOnly(option);
        } else if (option == "--skip-holidays") {
          task.rule.skipHolidays = true;
          repeat.RepeatOnly(option);
        } else if (option == "--program") {
          // No path begins with "--": an option there means the path was left out.
          const std::size_t offset = reader.ValueInline() ? option.size() + 1 : 0;
          program = reader.Value();
          CheckUtf8(option, *program);
          programPlace = ProgramPlace{arguments.LastTaken(), offset};
        } else if (option == "--args") {
          programArguments = reader.RawValue();
          CheckUtf8(option, *programArguments);
          // Read as the program will be started; a text it cannot split would never start it.
          if (!SplitShellWords(*programArguments)) {
            throw CommandError(Quoted(option, *programArguments), texts::kUnclosedQuote);
          }
        } else if (option == "--inactive") {
          task.active = false;
        } else {
          UnknownOption(option);
        }
      },
      [&](const std::string& argument) {
        if (haveAction) ExtraArgument(argument);
        task.action = ReadAction(argument);
        haveAction = true;
      });
  if (!haveAction) throw CommandError("ACTION", texts::kMissingArgument);
  if (!haveTime) throw CommandError("--time", texts::kMissingArgument);
  task.repeat = repeat.Result();
  SetCycleDays(task, cycleDays);
  if (task.action == Action::RunProgram && !program) throw CommandError("--program", texts::kNoProgram);
  if (task.action != Action::RunProgram && program) throw CommandError("--program", texts::kProgramNotRun);
  if (programArguments && !program) throw CommandError("--args", texts::kNoProgram);
  task.program = program.value_or("");
  task.arguments = programArguments.value_or("");
  return command;
}

// A command of options only; `json` and `limit` say which it takes.
Command ReadListing(ArgumentReader& arguments, CommandKind kind, bool takesLimit) {
  Command command;
  command.kind = kind;
  CommandReader reader(arguments);
  reader.ReadAll(
      [&](const std::string& option) {
        if (option == "--json") {
          command.json = true;
        } else if (option == "--limit" && takesLimit) {
          const std::string text = reader.Value();
          command.limit = PositiveNumber(text);
          if (!command.limit) throw CommandError(Quoted(option, text), texts::kNotANumber);
        } else {
          UnknownOption(option);
        }
      },
      [](const std::string& argument) { ExtraArgument(argument); });
  return command;
}

// A command of one positional argument and no options. `required` names the argument when it
// must be given.
template <typename Read>
Command ReadOne(ArgumentReader& arguments, CommandKind kind, std::string_view required, Read read) {
  Command command;
  command.kind = kind;
  bool given = false;
  CommandReader reader(arguments);
  reader.ReadAll([](const std::string& option) { UnknownOption(option); },
                 [&](const std::string& argument) {
                   if (given) ExtraArgument(argument);
                   read(command, argument);
                   given = true;
                 });
  if (!given && !required.empty()) throw CommandError(required, texts::kMissingArgument);
  return command;
}

// A command on a FILE with one flag of its own: export (FILE may be left out, for standard
// output) and import.
Command ReadFileCommand(ArgumentReader& arguments, CommandKind kind, std::string_view flag, bool Command::*flagged,
                        bool fileRequired) {
  Command command;
  command.kind = kind;
  bool given = false;
  CommandReader reader(arguments);
  reader.ReadAll(
      [&](const std::string& option) {
        if (option != flag) UnknownOption(option);
        command.*flagged = true;
      },
      [&](const std::string& argument) {
        if (given) ExtraArgument(argument);
        command.file = argument;
        given = true;
      });
  if (!given && fileRequired) throw CommandError("FILE", texts::kMissingArgument);
  return command;
}

// The program's own options, given without a command.
Command ReadStart(ArgumentReader& arguments) {
  Command command;
  CommandReader reader(arguments);
  reader.ReadAll(
      [&](const std::string& option) {
        if (option == "--minimized" && command.kind == CommandKind::Start) {
          command.minimized = true;
        } else if ((option == "--help" || option == "--version") && command.kind == CommandKind::Start &&
                   !command.minimized) {
          command.kind = option == "--help" ? CommandKind::Help : CommandKind::Version;
        } else {
          UnknownOption(option);
        }
      },
      [](const std::string& argument) { ExtraArgument(argument); });
  return command;
}

}  // namespace

// The argument is quoted byte for byte where it is not text: the message is shown, and sent
// over the session bus, whatever was typed.
CommandError::CommandError(std::string_view argument, std::string_view reason, int status)
    : Error(EscapedBytes(argument) + ": " + EscapedBytes(reason)), status_(status) {}

namespace {

Command Parse(const std::vector<std::string>& arguments, std::optional<ProgramPlace>& programPlace) {
  ArgumentReader reader(arguments);
  if (reader.AtEnd() || reader.NextIsOption()) return ReadStart(reader);
  const std::string word = ToLatinDigits(reader.Take());
  if (word == "list") return ReadListing(reader, CommandKind::List, false);
  if (word == "next") return ReadListing(reader, CommandKind::Next, false);
  if (word == "history") return ReadListing(reader, CommandKind::History, true);
  if (word == "add") return ReadAdd(reader, programPlace);
  const auto taskId = [](Command& command, const std::string& text) { command.taskId = ReadTaskId(text); };
  if (word == "remove") return ReadOne(reader, CommandKind::Remove, "ID", taskId);
  if (word == "enable") return ReadOne(reader, CommandKind::Enable, "ID", taskId);
  if (word == "disable") return ReadOne(reader, CommandKind::Disable, "ID", taskId);
  if (word == "now") {
    return ReadOne(reader, CommandKind::Now, "ACTION",
                   [](Command& command, const std::string& text) { command.action = ReadAction(text); });
  }
  if (word == "export") return ReadFileCommand(reader, CommandKind::Export, "--force", &Command::force, false);
  if (word == "import") return ReadFileCommand(reader, CommandKind::Import, "--settings", &Command::settings, true);
  if (word == "show") {
    return ReadOne(reader, CommandKind::Show, "", [](Command& command, const std::string& page) {
      if (page != "settings" && page != "schedule" && page != "support") {
        throw CommandError(Quoted("show", page), texts::kUnknownPage);
      }
      command.page = page;
    });
  }
  if (word == "quit") return ReadOne(reader, CommandKind::Quit, "", [](Command&, const std::string& argument) {
    ExtraArgument(argument);
  });
  throw CommandError(Quoted("COMMAND", word), texts::kUnknownCommand);
}

// The program as a running copy, working in a folder of its own, is to find it; nothing when no
// such file is found.
std::optional<std::string> ProgramFrom(const std::string& program, const std::filesystem::path& directory) {
  if (program.empty() || program.front() == '/' || IsWebAddress(program)) return program;
  const std::filesystem::path here = (directory / program).lexically_normal();
  std::error_code error;
  if (program.find('/') != std::string::npos) {
    if (!std::filesystem::exists(here, error)) return std::nullopt;
    return here.string();
  }
  if (std::filesystem::is_regular_file(here, error)) return here.string();
  // Found on $PATH now, and there again when it runs: the name is the user's choice of program.
  const std::string onPath = FindProgram(program);
  if (onPath.empty() || onPath.find('/') == std::string::npos) return std::nullopt;
  return program;
}

}  // namespace

Command ParseCommandLine(const std::vector<std::string>& arguments) {
  std::optional<ProgramPlace> programPlace;
  return Parse(arguments, programPlace);
}

Command ParseCommandLine(std::vector<std::string>& arguments, const std::string& directory) {
  std::optional<ProgramPlace> programPlace;
  Command command = Parse(arguments, programPlace);
  if (!programPlace) return command;
  const std::optional<std::string> program = ProgramFrom(command.task.program, directory);
  if (!program) throw CommandError(Quoted("--program", command.task.program), texts::kProgramNotFound);
  command.task.program = *program;
  std::string& typed = arguments[programPlace->argument];
  typed = typed.substr(0, programPlace->offset) + *program;
  return command;
}

const char kUsage[] =
    "Usage:\n"
    "  zorvat                          start; when a copy runs already: show its main window\n"
    "  zorvat --minimized              start in the tray\n"
    "  zorvat list [--json]            every task: id, active, action, rule, next run, description\n"
    "  zorvat next [--json]            the task that runs next\n"
    "  zorvat add ACTION [--date yyyy/mm/dd] --time hh:mm [RULE] [--program PATH [--args TEXT]] [--inactive]\n"
    "      ACTION: wake restart shutdown lock standby hibernate logoff monitor-off run modem-reboot\n"
    "      RULE:   --once (default) --daily --monthly --yearly\n"
    "              --weekly sat,sun,mon,tue,wed,thu,fri   --every N days|weeks|months|years\n"
    "              --last-day   --nth 1|2|3|4|last DAY\n"
    "              --cycle N --on DAYS (a cycle of N days from the date, run on DAYS: 1-4 or 1,2,5)\n"
    "              --until yyyy/mm/dd   --times N\n"
    "              --workdays [sat-wed|sat-thu] (sat-wed when not given)   --skip-holidays\n"
    "  zorvat remove ID | enable ID | disable ID\n"
    "  zorvat now ACTION               perform at once, no warning\n"
    "  zorvat history [--json] [--limit N]\n"
    "  zorvat export [FILE] [--force]  every task and setting except secrets, as JSON; --force replaces FILE\n"
    "  zorvat import FILE [--settings] adds the tasks of an export; settings only with --settings\n"
    "  zorvat show [settings|schedule|support]\n"
    "  zorvat quit\n"
    "  zorvat --help | --version\n"
    "While the program runs, every command goes to it over the session bus.\n"
    "Exit status: 0 success, 1 input refused, 2 not possible.\n";

}  // namespace zorvat
