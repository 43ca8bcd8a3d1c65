/*
 * Tests ParseCommandLine, which turns an argument list into a Command. The Command holds a kind,
 * flags such as json or force, an id, a file or a page, and for add a Task with its action, its
 * normalized due time and date, and a repeat rule. Refused input throws CommandError, whose text
 * names the argument, quotes its value with non-UTF-8 bytes escaped, and adds the reason; its
 * status is kExitRefused. When given the folder the command was typed in, the parser also rewrites
 * a relative program path in the argument list to the absolute one it found, so a later parse
 * elsewhere reads the same task.
 */
#include "core/control/command_line.h"

#include <gtest/gtest.h>

#include <functional>

#include "core/control/control_texts.h"
#include "core/store/store_texts.h"
#include "core/store/task_runner_interface.h"
#include "support/temp_dir.h"

namespace zorvat {
namespace {

// An expected command starts from a default Command with only its kind set, so each case spells
// out just the fields its arguments should change; the comparison relies on Command's equality to
// cover every field.
Command Of(CommandKind kind, const std::function<void(Command&)>& fill = {}) {
  Command command;
  command.kind = kind;
  if (fill) fill(command);
  return command;
}

// The add form: an Add command whose task holds the action and the due time as the parser should
// store it, zero-padded, with anything else left to fill.
Command Adding(Action action, const char* time, const std::function<void(Task&)>& fill = {}) {
  Command command;
  command.kind = CommandKind::Add;
  command.task.action = action;
  command.task.dueTime = time;
  if (fill) fill(command.task);
  return command;
}

TEST(CommandLineTest, EachCommandLineReadsAsItsCommand) {
  struct Case {
    std::vector<std::string> arguments;
    Command expected;
  };
  // Digits may be Persian or Arabic-Indic, as in "۱۲" and "١٢" for 12, and an option's value may
  // follow the option as a separate argument or come after "=".
  const Case cases[] = {
      {{}, Of(CommandKind::Start)},
      {{"--minimized"}, Of(CommandKind::Start, [](Command& c) { c.minimized = true; })},
      {{"--help"}, Of(CommandKind::Help)},
      {{"--version"}, Of(CommandKind::Version)},
      {{"list"}, Of(CommandKind::List)},
      {{"list", "--json"}, Of(CommandKind::List, [](Command& c) { c.json = true; })},
      {{"next", "--json"}, Of(CommandKind::Next, [](Command& c) { c.json = true; })},
      {{"history"}, Of(CommandKind::History)},
      {{"history", "--limit", "20", "--json"},
       Of(CommandKind::History,
          [](Command& c) {
            // Options after history may come in any order; --limit 20 and --json set separate
            // fields.
            c.limit = 20;
            c.json = true;
          })},
      {{"history", "--limit=۵"}, Of(CommandKind::History, [](Command& c) { c.limit = 5; })},
      {{"remove", "12"}, Of(CommandKind::Remove, [](Command& c) { c.taskId = 12; })},
      {{"enable", "۱۲"}, Of(CommandKind::Enable, [](Command& c) { c.taskId = 12; })},
      {{"disable", "١٢"}, Of(CommandKind::Disable, [](Command& c) { c.taskId = 12; })},
      {{"now", "monitor-off"}, Of(CommandKind::Now, [](Command& c) { c.action = Action::MonitorOff; })},
      {{"export"}, Of(CommandKind::Export)},
      {{"export", "tasks.json"}, Of(CommandKind::Export, [](Command& c) { c.file = "tasks.json"; })},
      {{"export", "--force", "tasks.json"},
       Of(CommandKind::Export,
          [](Command& c) {
            // With --force placed before it, the file name is still read as the one positional
            // argument.
            c.file = "tasks.json";
            c.force = true;
          })},
      // a file's name is the system's: any bytes
      {{"export", "t\xFF.json"}, Of(CommandKind::Export, [](Command& c) { c.file = "t\xFF.json"; })},
      {{"import", "tasks.json"}, Of(CommandKind::Import, [](Command& c) { c.file = "tasks.json"; })},
      {{"import", "--settings", "tasks.json"},
       Of(CommandKind::Import,
          [](Command& c) {
            c.file = "tasks.json";
            // --settings is a flag of import and is kept alongside the file.
            c.settings = true;
          })},
      {{"show"}, Of(CommandKind::Show)},
      {{"show", "support"}, Of(CommandKind::Show, [](Command& c) { c.page = "support"; })},
      {{"quit"}, Of(CommandKind::Quit)},
      // add: the default is once, today or tomorrow by the execution's clock
      {{"add", "shutdown", "--time", "22:30"}, Adding(Action::Shutdown, "22:30")},
      {{"add", "--time=7:5", "wake"}, Adding(Action::PowerOn, "07:05")},
      {{"add", "lock", "--date", "۱۴۰۳/۶/۱", "--time", "۰۹:۰۵"},
       Adding(Action::Lock, "09:05", [](Task& t) { t.dueDate = "1403/06/01"; })},
      {{"add", "restart", "--time", "٢٣:٠٠", "--date", "١٤٠٣/١٢/٣٠"},
       Adding(Action::Restart, "23:00", [](Task& t) { t.dueDate = "1403/12/30"; })},
      {{"add", "standby", "--time", "01:00", "--once"}, Adding(Action::Standby, "01:00")},
      {{"add", "hibernate", "--time", "01:00", "--daily", "--inactive"},
       Adding(Action::Hibernate, "01:00",
              [](Task& t) {
                // --inactive clears active, so the default task is an active one.
                t.repeat = Repeat::Daily;
                t.active = false;
              })},
      {{"add", "logoff", "--time", "01:00", "--monthly"},
       Adding(Action::LogOff, "01:00", [](Task& t) { t.repeat = Repeat::Monthly; })},
      {{"add", "logoff", "--time", "01:00", "--yearly", "--times", "3"},
       Adding(Action::LogOff, "01:00",
              [](Task& t) {
                t.repeat = Repeat::Yearly;
                // --times puts a count limit on the repeating task.
                t.rule.endTimes = 3;
              })},
      {{"add", "lock", "--time", "08:00", "--weekly", "sat,mon,fri"},
       Adding(Action::Lock, "08:00",
              [](Task& t) {
                t.repeat = Repeat::Weekly;
                // Each weekday is one bit, shifted by its wd constant, and the order of the list
                // in the argument makes no difference.
                t.rule.weekDays = (1 << wdSaturday) | (1 << wdMonday) | (1 << wdFriday);
              })},
      {{"add", "lock", "--time", "08:00", "--weekly", "tue", "--every", "2", "weeks"},
       Adding(Action::Lock, "08:00",
              [](Task& t) {
                t.repeat = Repeat::Weekly;
                // --every together with --weekly stores the interval in weeks, while the weekday
                // list keeps the repeat weekly.
                t.rule.weekDays = 1 << wdTuesday;
                t.rule.every = 2;
              })},
      {{"add", "lock", "--time", "08:00", "--every", "۳", "days", "--until", "1404/1/1", "--workdays",
        "--skip-holidays"},
       Adding(Action::Lock, "08:00",
              [](Task& t) {
                // "--every 3 days" alone chooses Daily with an interval of 3; --until is stored
                // zero-padded, and --workdays with no value falls back to Saturday to Wednesday.
                t.repeat = Repeat::Daily;
                t.rule.every = 3;
                t.rule.endDate = "1404/01/01";
                t.rule.workDays = wkSaturdayToWednesday;
                t.rule.skipHolidays = true;
              })},
      // the working week: Saturday to Wednesday unless told Saturday to Thursday; an ACTION
      // after the option stays the command's
      {{"add", "lock", "--time", "08:00", "--daily", "--workdays", "sat-thu"},
       Adding(Action::Lock, "08:00",
              [](Task& t) {
                t.repeat = Repeat::Daily;
                // The value sat-thu selects the Saturday-to-Thursday working week.
                t.rule.workDays = wkSaturdayToThursday;
              })},
      {{"add", "--time", "08:00", "--daily", "--workdays=sat-wed", "lock"},
       Adding(Action::Lock, "08:00",
              [](Task& t) {
                t.repeat = Repeat::Daily;
                t.rule.workDays = wkSaturdayToWednesday;
              })},
      {{"add", "--time", "08:00", "--daily", "--workdays", "lock"},
       Adding(Action::Lock, "08:00",
              [](Task& t) {
                t.repeat = Repeat::Daily;
                // "lock" after a bare --workdays is not taken as its value: the working week gets
                // the default, and lock stays the action.
                t.rule.workDays = wkSaturdayToWednesday;
              })},
      {{"add", "lock", "--time", "08:00", "--every", "2", "years"},
       Adding(Action::Lock, "08:00",
              [](Task& t) {
                // A unit of years chooses Yearly, with the number as its interval.
                t.repeat = Repeat::Yearly;
                t.rule.every = 2;
              })},
      // months by --every alone are monthly; with --last-day or --nth, that rule every N months
      {{"add", "lock", "--time", "08:00", "--every", "2", "months"},
       Adding(Action::Lock, "08:00",
              [](Task& t) {
                t.repeat = Repeat::Monthly;
                t.rule.every = 2;
              })},
      {{"add", "lock", "--time", "08:00", "--every", "2", "months", "--last-day"},
       Adding(Action::Lock, "08:00",
              [](Task& t) {
                // --last-day combined with --every months keeps MonthLastDay and stores the
                // interval of 2.
                t.repeat = Repeat::MonthLastDay;
                t.rule.every = 2;
              })},
      {{"add", "lock", "--time", "08:00", "--last-day"},
       Adding(Action::Lock, "08:00", [](Task& t) { t.repeat = Repeat::MonthLastDay; })},
      {{"add", "lock", "--time", "08:00", "--nth", "2", "wed"},
       Adding(Action::Lock, "08:00",
              [](Task& t) {
                t.repeat = Repeat::MonthNthWeekday;
                // The number after --nth is the week within the month and the name after it is the
                // weekday, both kept in the rule.
                t.rule.nthWeek = 2;
                t.rule.nthWeekday = wdWednesday;
              })},
      {{"add", "lock", "--time", "08:00", "--nth", "last", "fri", "--every", "3", "months"},
       Adding(Action::Lock, "08:00",
              [](Task& t) {
                t.repeat = Repeat::MonthNthWeekday;
                // "last" is stored as kLastNthWeek in place of a week number.
                t.rule.nthWeek = kLastNthWeek;
                t.rule.nthWeekday = wdFriday;
                t.rule.every = 3;
              })},
      // a cycle: numbers and ranges in any order, Persian and Arabic digits, the days after it too
      {{"add", "wake", "--time", "07:00", "--cycle", "8", "--on", "1-4"},
       Adding(Action::PowerOn, "07:00",
              [](Task& t) {
                t.repeat = Repeat::Cycle;
                t.rule.cycleLength = 8;
                // Day n of the cycle is bit n - 1, so "1-4" sets bits 0 to 3, giving 0b1111.
                t.rule.cycleDays = 0b1111;
              })},
      {{"add", "wake", "--time", "07:00", "--on=5,1,2", "--cycle=۸"},
       Adding(Action::PowerOn, "07:00",
              [](Task& t) {
                t.repeat = Repeat::Cycle;
                t.rule.cycleLength = 8;
                // "5,1,2" sets bits 4, 0 and 1, giving 0b10011, and --on may come before --cycle.
                t.rule.cycleDays = 0b10011;
              })},
      {{"add", "wake", "--time", "07:00", "--cycle", "٦٠", "--on", "١-٣, 6 ,60", "--skip-holidays", "--times", "9"},
       Adding(Action::PowerOn, "07:00",
              [](Task& t) {
                t.repeat = Repeat::Cycle;
                t.rule.cycleLength = 60;
                // Blanks around entries are allowed; days 1 to 3 and 6 give 0b100111, and day 60
                // is added through CycleDayBit.
                t.rule.cycleDays = 0b100111 | CycleDayBit(60);
                t.rule.skipHolidays = true;
                t.rule.endTimes = 9;
              })},
      // the program's path and its arguments are taken as typed, dashes and digits too
      {{"add", "run", "--time", "08:00", "--program", "/opt/۱/tool", "--args", "--verbose -n 2"},
       Adding(Action::RunProgram, "08:00",
              [](Task& t) {
                // The path and the --args text are stored as typed; "--verbose" inside the value
                // is not read as an option.
                t.program = "/opt/۱/tool";
                t.arguments = "--verbose -n 2";
              })},
      {{"add", "modem-reboot", "--time", "03:00"}, Adding(Action::ModemReboot, "03:00")},
  };
  for (const Case& c : cases) {
    std::string line;
    // The arguments are joined with blanks only for the trace, so a failure shows which command
    // line it came from.
    for (const std::string& argument : c.arguments) line += argument + " ";
    SCOPED_TRACE(line);
    // The expected commands are compared whole, so a change to any field the case does not mention
    // also fails.
    EXPECT_EQ(ParseCommandLine(c.arguments), c.expected);
  }
}

TEST(CommandLineTest, RefusedInputNamesTheArgumentAndWhyWithStatusOne) {
  struct Case {
    std::vector<std::string> arguments;
    std::string message;
  };
  using namespace std::string_literals;
  // Each message is the argument's name, then its value in double quotes when it has one, then ":
  // " and the reason.
  const Case cases[] = {
      {{"reboot"}, "COMMAND \"reboot\": "s + texts::kUnknownCommand},
      {{"add", "boot", "--time", "08:00"}, "ACTION \"boot\": "s + texts::kUnknownAction},
      {{"now", "sleep"}, "ACTION \"sleep\": "s + texts::kUnknownAction},
      {{"now"}, "ACTION: "s + texts::kMissingArgument},
      {{"add", "lock", "--time", "25:00"}, "--time \"25:00\": "s + texts::kInvalidDateTime},
      {{"add", "lock", "--time", "۲۵:۰۰"}, "--time \"۲۵:۰۰\": "s + texts::kInvalidDateTime},
      {{"add", "lock", "--time", "10:00", "--date", "1405/13/01"},
       "--date \"1405/13/01\": "s + texts::kInvalidDateTime},
      {{"add", "lock", "--date", "1405/01/01"}, "--time: "s + texts::kMissingArgument},
      {{"add", "--time", "10:00"}, "ACTION: "s + texts::kMissingArgument},
      {{"add", "lock", "shutdown", "--time", "10:00"}, "\"shutdown\": "s + texts::kExtraArgument},
      {{"add", "lock", "--time"}, "--time: "s + texts::kMissingArgument},
      {{"add", "lock", "--time", "10:00", "--weekly"}, "--weekly: "s + texts::kNoWeekDay},
      {{"add", "lock", "--time", "10:00", "--weekly", "--daily"}, "--weekly: "s + texts::kNoWeekDay},
      {{"add", "lock", "--time", "10:00", "--weekly", ","}, "--weekly \",\": "s + texts::kNoWeekDay},
      {{"add", "lock", "--time", "10:00", "--weekly", "sat,sun,xyz"}, "--weekly \"xyz\": "s + texts::kUnknownWeekday},
      {{"add", "lock", "--time", "10:00", "--every", "0", "days"}, "--every \"0\": "s + texts::kRepeatEveryTooSmall},
      {{"add", "lock", "--time", "10:00", "--every", "2", "hours"}, "--every \"hours\": "s + texts::kUnknownUnit},
      {{"add", "lock", "--time", "10:00", "--daily", "--weekly", "sat"}, "--weekly: "s + texts::kConflictingRepeat},
      {{"add", "lock", "--time", "10:00", "--every", "2", "days", "--monthly"},
       "--monthly: "s + texts::kConflictingRepeat},
      {{"add", "lock", "--time", "10:00", "--last-day", "--nth", "1", "sat"}, "--nth: "s + texts::kConflictingRepeat},
      {{"add", "lock", "--time", "10:00", "--nth", "5", "sat"}, "--nth \"5\": "s + texts::kInvalidNthWeek},
      {{"add", "lock", "--time", "10:00", "--nth", "2", "day"}, "--nth \"day\": "s + texts::kInvalidNthWeekday},
      {{"add", "lock", "--time", "10:00", "--daily", "--until", "1404/12/30"},
       "--until \"1404/12/30\": "s + texts::kInvalidEndDate},
      {{"add", "lock", "--time", "10:00", "--daily", "--times", "-1"}, "--times \"-1\": "s + texts::kNotANumber},
      {{"add", "lock", "--time", "10:00", "--daily", "--times", "0"}, "--times \"0\": "s + texts::kNotANumber},
      {{"add", "lock", "--time", "10:00", "--until", "1404/01/01"}, "--until: "s + texts::kRepeatOfOnce},
      {{"add", "lock", "--time", "10:00", "--daily", "--workdays", "sat-fri"},
       "--workdays \"sat-fri\": "s + texts::kUnknownWorkWeek},
      {{"add", "lock", "--time", "10:00", "--daily", "--workdays=all"},
       "--workdays \"all\": "s + texts::kUnknownWorkWeek},
      {{"add", "lock", "--time", "10:00", "--workdays", "sat-thu"}, "--workdays: "s + texts::kRepeatOfOnce},
      {{"add", "lock", "--time", "10:00", "--once", "--skip-holidays"}, "--skip-holidays: "s + texts::kRepeatOfOnce},
      {{"add", "lock", "--time", "10:00", "--cycle", "1", "--on", "1"},
       "--cycle \"1\": "s + texts::kInvalidCycleLength},
      {{"add", "lock", "--time", "10:00", "--cycle", "61", "--on", "1"},
       "--cycle \"61\": "s + texts::kInvalidCycleLength},
      {{"add", "lock", "--time", "10:00", "--cycle", "x", "--on", "1"},
       "--cycle \"x\": "s + texts::kInvalidCycleLength},
      {{"add", "lock", "--time", "10:00", "--cycle", "8"}, "--on: "s + texts::kNoCycleDay},
      {{"add", "lock", "--time", "10:00", "--on", "1-4"}, "--on: "s + texts::kOnlyWithCycle},
      {{"add", "lock", "--time", "10:00", "--daily", "--on", "1"}, "--on: "s + texts::kOnlyWithCycle},
      {{"add", "lock", "--time", "10:00", "--cycle", "8", "--on", "9"}, "--on \"9\": "s + texts::kCycleDayBeyondLength},
      {{"add", "lock", "--time", "10:00", "--on", "1,5-۹", "--cycle", "8"},
       "--on \"5-۹\": "s + texts::kCycleDayBeyondLength},
      {{"add", "lock", "--time", "10:00", "--cycle", "60", "--on", "61"},
       "--on \"61\": "s + texts::kCycleDayBeyondLength},
      {{"add", "lock", "--time", "10:00", "--cycle", "8", "--on", "0"}, "--on \"0\": "s + texts::kInvalidCycleDays},
      {{"add", "lock", "--time", "10:00", "--cycle", "8", "--on", "4-1"}, "--on \"4-1\": "s + texts::kInvalidCycleDays},
      {{"add", "lock", "--time", "10:00", "--cycle", "8", "--on", "1-2-3"},
       "--on \"1-2-3\": "s + texts::kInvalidCycleDays},
      {{"add", "lock", "--time", "10:00", "--cycle", "8", "--on", "1,x"}, "--on \"x\": "s + texts::kInvalidCycleDays},
      {{"add", "lock", "--time", "10:00", "--cycle", "8", "--on", ","}, "--on \",\": "s + texts::kNoCycleDay},
      {{"add", "lock", "--time", "10:00", "--cycle", "8", "--on"}, "--on: "s + texts::kMissingArgument},
      {{"add", "lock", "--time", "10:00", "--cycle", "8", "--on", "1", "--every", "2", "days"},
       "--every: "s + texts::kConflictingRepeat},
      {{"add", "lock", "--time", "10:00", "--weekly", "sat", "--cycle", "8", "--on", "1"},
       "--cycle: "s + texts::kConflictingRepeat},
      {{"add", "run", "--time", "10:00"}, "--program: "s + texts::kNoProgram},
      {{"add", "lock", "--time", "10:00", "--program", "/bin/true"}, "--program: "s + texts::kProgramNotRun},
      {{"add", "lock", "--time", "10:00", "--colour"}, "--colour: "s + texts::kUnknownOption},
      // an option where the program's path belongs: the path was left out
      {{"add", "run", "--time", "10:00", "--program", "--inactive"}, "--program: "s + texts::kMissingArgument},
      {{"add", "run", "--program", "--time", "10:00"}, "--program: "s + texts::kMissingArgument},
      // arguments the program could never be started with
      {{"add", "run", "--time", "10:00", "--program", "/bin/echo", "--args", "-n 'a b"},
       "--args \"-n 'a b\": "s + texts::kUnclosedQuote},
      {{"add", "run", "--time", "10:00", "--program", "/bin/echo", "--args=\"a"},
       "--args \"\"a\": "s + texts::kUnclosedQuote},
      // text that is not UTF-8, quoted byte by byte
      {{"add", "run", "--time", "10:00", "--program", "/opt/t\xFFol"},
       "--program \"/opt/t\\xFFol\": "s + texts::kNotUtf8},
      {{"add", "run", "--time", "10:00", "--program", "/bin/echo", "--args", "\xC0\x80"},
       "--args \"\\xC0\\x80\": "s + texts::kNotUtf8},
      {{"add", "lock", "--time", "10:\xFF"}, "--time \"10:\\xFF\": "s + texts::kInvalidDateTime},
      {{"re\xE2"
        "boot"},
       "COMMAND \"re\\xE2"
       "boot\": "s +
           texts::kUnknownCommand},
      {{"export", "--force=yes"}, "--force \"yes\": "s + texts::kExtraArgument},
      {{"add", "lock", "--inactive=yes", "--time", "10:00"}, "--inactive \"yes\": "s + texts::kExtraArgument},
      {{"remove"}, "ID: "s + texts::kMissingArgument},
      {{"remove", "x1"}, "ID \"x1\": "s + texts::kNotANumber},
      {{"enable", "0"}, "ID \"0\": "s + texts::kNotANumber},
      {{"disable", "1", "2"}, "\"2\": "s + texts::kExtraArgument},
      {{"history", "--limit", "many"}, "--limit \"many\": "s + texts::kNotANumber},
      {{"list", "--limit", "3"}, "--limit: "s + texts::kUnknownOption},
      {{"import"}, "FILE: "s + texts::kMissingArgument},
      {{"show", "about"}, "show \"about\": "s + texts::kUnknownPage},
      {{"quit", "now"}, "\"now\": "s + texts::kExtraArgument},
      {{"--minimized", "--help"}, "--help: "s + texts::kUnknownOption},
      {{"--verbose"}, "--verbose: "s + texts::kUnknownOption},
  };
  // In the conflict cases the option reported is the later of the two repeat options, such as
  // --weekly after --daily or --every after --cycle. An argument starting with -- is not taken as
  // an option's value, so --weekly followed by --daily means no week day, and --program followed
  // by --inactive means no path.
  for (const Case& c : cases) {
    std::string line;
    for (const std::string& argument : c.arguments) line += argument + " ";
    SCOPED_TRACE(line);
    try {
      // The result is discarded and only a thrown CommandError counts, so an accepted line records
      // a failure; --help is refused after --minimized, and --limit is refused on list.
      ParseCommandLine(c.arguments);
      ADD_FAILURE() << "accepted";
    } catch (const CommandError& e) {
      // Bytes that are not UTF-8 appear as \x and two capital hex digits, so t\xFFol is quoted
      // byte by byte. --until 1404/12/30 fails because month 12 of 1404 has only 29 days, and
      // --times with 0 or -1 is refused as not a number.
      EXPECT_EQ(e.what(), c.message);
      // Each refused line, whatever its reason, must carry kExitRefused.
      EXPECT_EQ(e.Status(), kExitRefused);
    }
  }
}

// A relative program is found where the command was typed, and sent on as found there.
TEST(CommandLineTest, ARelativeProgramIsMadeAbsoluteWhereTheCommandWasTyped) {
  const test::TempDir dir;
  std::filesystem::create_directories(dir / "bin");
  test::WriteFile(dir / "bin" / "backup.sh", "#!/bin/sh\n");
  test::WriteFile(dir / "report.pdf", "%PDF");
  const std::string here = dir.Path().string();
  struct Case {
    std::vector<std::string> arguments;
    std::string program;   // as the command keeps it
    std::string argument;  // the argument it was read from, as it is sent on
  };
  // A relative name found in the folder becomes its absolute path, with "." and ".." removed. A
  // name not found there, like sh, is left for $PATH and stays as typed. Absolute paths and
  // addresses are kept as typed even when nothing exists there, as /opt/none/tool shows.
  const std::vector<Case> cases{
      {{"add", "run", "--time", "10:00", "--program", "bin/backup.sh"}, here + "/bin/backup.sh", here + "/bin/backup.sh"},
      {{"add", "run", "--time", "10:00", "--program=./bin/../bin/backup.sh"}, here + "/bin/backup.sh",
       "--program=" + here + "/bin/backup.sh"},
      // a document in the folder; a name that is not there is left for $PATH, where it is
      {{"add", "run", "--program", "report.pdf", "--time", "10:00"}, here + "/report.pdf", here + "/report.pdf"},
      {{"add", "run", "--time", "10:00", "--program", "sh", "--args", "-c 'exit 0'"}, "sh", "sh"},
      // taken as typed: absolute, or an address
      {{"add", "run", "--time", "10:00", "--program", "/opt/none/tool"}, "/opt/none/tool", "/opt/none/tool"},
      {{"add", "run", "--time", "10:00", "--program", "https://example.org/a"}, "https://example.org/a",
       "https://example.org/a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    std::vector<std::string> arguments = c.arguments;
    // The arguments are passed as a modifiable vector and the program argument is rewritten in
    // place; the --program= form keeps its prefix, with only the path after it replaced.
    const Command command = ParseCommandLine(arguments, here);
    EXPECT_EQ(command.task.program, c.program);
    std::vector<std::string> sent = c.arguments;
    // Only the argument that named backup.sh or report.pdf is expected to change, to the rewritten
    // form given in c.argument.
    for (std::string& argument : sent) {
      if (argument.ends_with("backup.sh") || argument == "report.pdf") argument = c.argument;
    }
    EXPECT_EQ(arguments, sent);
    // The running copy reads the same task from what it is sent, wherever it runs.
    EXPECT_EQ(ParseCommandLine(arguments).task, command.task);
  }

  // A relative path with a slash that is not in the folder, and a bare name that cannot be found,
  // are refused as not found.
  for (const std::string missing : {"bin/none.sh", "./nothing", "no-such-program-here"}) {
    SCOPED_TRACE(missing);
    std::vector<std::string> arguments{"add", "run", "--time", "10:00", "--program", missing};
    try {
      ParseCommandLine(arguments, here);
      ADD_FAILURE() << "accepted";
    } catch (const CommandError& e) {
      // The message quotes the program as it was typed, not a resolved form.
      EXPECT_EQ(e.what(), "--program \"" + missing + "\": " + texts::kProgramNotFound);
      EXPECT_EQ(e.Status(), kExitRefused);
    }
  }
}

}  // namespace
}  // namespace zorvat
