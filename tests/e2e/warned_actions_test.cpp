// The real program never lets a power action happen without its warning, nor twice, nor loses
// what became of it: a run put off with an hour's lead, a start inside a task's lead, two
// warnings due in one minute, a run caught up at a start, and the history row of a shutdown that
// ends the program before its own call returns.

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <string>
#include <thread>

#include "core/task/occurrence.h"
#include "core/store/sqlite.h"
#include "e2e/desktop_program.h"
#include "support/task_rows.h"

namespace zorvat {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::kTimeout;
using time_point = std::chrono::system_clock::time_point;

const std::string kWarningCaption = "تعويق";
const SolarMoment kDue{"1405/09/21", "10:00"};

std::int64_t Seconds(time_point moment) {
  return std::chrono::floor<std::chrono::seconds>(moment).time_since_epoch().count();
}

class WarnedActions : public test::DesktopProgram {
 protected:
  struct Program {
    fs::path path;
    fs::path database;
    fs::path errors;
  };

  Program Prepared(const std::string& name, const std::string& config, const std::vector<test::TaskRow>& rows) {
    Program program;
    program.path = Install(name);
    program.database = program.path.parent_path() / "Zorvat.dat";
    program.errors = program.path.string() + ".stderr";
    SetConfig(program.database, "ShowAbout = 0, RunMinimized = 1, " + config);
    test::InsertTasks(program.database, rows);
    return program;
  }

  Value Stored(const Program& program, const std::string& sql) const {
    try {
      return Connection::OpenExisting(program.database.string()).QueryValue(sql);
    } catch (const DatabaseError&) {
      return Value();
    }
  }

  static std::vector<std::string> ShownWarnings() { return Windows(kWarningCaption); }

  // Lets the program's clock pass `moment` by a second and a half of real time.
  void PassBeyond(time_point moment) {
    SetProgramClock(moment - 2s);
    std::this_thread::sleep_until(RealTime(moment) + 1500ms);
  }

  const time_point dueAt_ = *FromSolarMoment(kDue);
};

// An hour's lead, and Later by ten minutes: the shutdown comes at 10:10 after a warning of its
// own, and neither at 09:10 nor at 10:00.
TEST_F(WarnedActions, ARunPutOffWithAnHoursLeadComesTenMinutesAfterItsMoment) {
  const Program program =
      Prepared("later-lead", "Snooze = 3600", {{1, kDue.date, kDue.clock, Action::Shutdown, Repeat::Daily, "", ""}});
  const auto report = [&] { return test::ReadFile(program.errors); };
  SetProgramClock(dueAt_ - 1h - 10s);
  test::Child running(program.path, ProgramEnvironment(), program.errors);
  // The main window first (no tray here to hide it in): shown after the keys, it would take them.
  ASSERT_TRUE(WaitFor(running, [] { return !Windows(test::kMainCaption).empty(); })) << report();
  std::vector<std::string> shown;
  ASSERT_TRUE(WaitFor(running, [&] { return (shown = ShownWarnings()).size() == 1; })) << report();
  Keys(shown.front(), {"Tab", "Tab", "Tab", "space", "Down", "Return"});
  ASSERT_TRUE(WaitFor(running, [&] { return ShownWarnings().empty(); })) << report();
  const time_point later = dueAt_ + 10min;
  EXPECT_TRUE(WaitFor(running, [&] { return Stored(program, "SELECT PostponedTo FROM Tasks") == Value(Seconds(later)); }))
      << report();

  PassBeyond(dueAt_ - 50min);
  EXPECT_TRUE(logind_.Calls("PowerOff").empty()) << "shut down at 09:10";
  // The postponed run's own warning, an hour ahead of it: answered Continue.
  ASSERT_TRUE(WaitFor(running, [&] { return (shown = ShownWarnings()).size() == 1; })) << report();
  Keys(shown.front(), {"Return"});
  ASSERT_TRUE(WaitFor(running, [&] { return ShownWarnings().empty(); })) << report();
  PassBeyond(dueAt_);
  EXPECT_TRUE(logind_.Calls("PowerOff").empty()) << "shut down at 10:00 as well";
  SetProgramClock(later - 2s);
  EXPECT_TRUE(WaitFor(running, [&] { return logind_.Calls("PowerOff").size() == 1; })) << report();
  EXPECT_GE(std::chrono::system_clock::now(), RealTime(later) - 1s);
  running.Signal(SIGTERM);
  EXPECT_EQ(running.Exit(kTimeout), 0) << report();
  EXPECT_EQ(logind_.Calls("PowerOff").size(), 1u);
}

// Started half an hour before a shutdown that warns an hour ahead: the warning comes at once and
// the shutdown only after it. Two actions due in the same minute each get their own warning.
TEST_F(WarnedActions, EveryWarnedActionWaitsForItsOwnWarning) {
  const Program program = Prepared("inside-lead", "Snooze = 3600",
                                   {{1, kDue.date, kDue.clock, Action::Lock, Repeat::Daily, "", ""},
                                    {2, kDue.date, kDue.clock, Action::Shutdown, Repeat::Daily, "", ""}});
  const auto report = [&] { return test::ReadFile(program.errors); };
  SetProgramClock(dueAt_ - 30min);
  test::Child running(program.path, ProgramEnvironment(), program.errors);
  // The lock's warning, at once; the shutdown's waits for the window.
  ASSERT_TRUE(WaitFor(running, [&] { return ShownWarnings().size() == 1; })) << report();
  SetProgramClock(dueAt_ - 2s);
  EXPECT_TRUE(WaitFor(running, [&] { return logind_.Calls("LockSession").size() == 1; })) << report();
  // The shutdown's warning now, with its lead: no shutdown until it has counted down.
  EXPECT_TRUE(WaitFor(running, [&] { return ShownWarnings().size() == 1; })) << report();
  std::this_thread::sleep_for(2s);
  EXPECT_TRUE(logind_.Calls("PowerOff").empty()) << "shut down without its warning";
  EXPECT_EQ(ShownWarnings().size(), 1u);
  SetProgramClock(dueAt_ + 1h - 2s);
  EXPECT_TRUE(WaitFor(running, [&] { return logind_.Calls("PowerOff").size() == 1; })) << report();
  running.Signal(SIGTERM);
  EXPECT_EQ(running.Exit(kTimeout), 0) << report();
  EXPECT_EQ(logind_.Calls("LockSession").size(), 1u);
  EXPECT_EQ(logind_.Calls("PowerOff").size(), 1u);
}

// At a start five minutes after a missed lock whose rule catches up an hour, the lock is caught
// up, its warning first; a shutdown whose rule was saved after its moment is not.
TEST_F(WarnedActions, AMissedRunIsCaughtUpAtAStartOnlyWhenItWasTheTasks) {
  const Program program = Prepared("start-catch-up", "Snooze = 10",
                                   {{1, kDue.date, kDue.clock, Action::Lock, Repeat::Daily, "", ""},
                                    {2, kDue.date, "09:30", Action::Shutdown, Repeat::Daily, "", ""}});
  {
    const Connection connection = Connection::OpenExisting(program.database.string());
    connection.Execute("UPDATE Tasks SET CatchUp = 60");
    Statement since = connection.Prepare("UPDATE Tasks SET RuleSince = ? WHERE TaskID = 2");
    since.Bind(1, Value(Seconds(dueAt_)));
    since.Step();
    // The lock ran yesterday, as the history says.
    Statement ran = connection.Prepare(
        "INSERT INTO History (Moment, LocalDate, LocalTime, TaskID, TaskType, Result) VALUES (?, ?, ?, 1, ?, 'performed')");
    ran.Bind(1, Value(Seconds(dueAt_ - 24h)));
    ran.Bind(2, Value("1405/09/20"));
    ran.Bind(3, Value("10:00:00"));
    ran.Bind(4, Value(CodeOf(Action::Lock)));
    ran.Step();
  }
  const auto report = [&] { return test::ReadFile(program.errors); };
  SetProgramClock(dueAt_ + 5min);
  test::Child running(program.path, ProgramEnvironment(), program.errors);
  ASSERT_TRUE(WaitFor(running, [&] { return ShownWarnings().size() == 1; })) << report();
  EXPECT_TRUE(logind_.Calls("LockSession").empty()) << "locked before its warning";
  EXPECT_TRUE(WaitFor(running, [&] { return logind_.Calls("LockSession").size() == 1; })) << report();
  std::this_thread::sleep_for(2s);
  running.Signal(SIGTERM);
  EXPECT_EQ(running.Exit(kTimeout), 0) << report();
  EXPECT_TRUE(logind_.Calls("PowerOff").empty()) << "a run before the rule was saved caught up";
  EXPECT_EQ(Stored(program, "SELECT count(*) FROM History WHERE TaskID = 2"), Value(0));
  EXPECT_EQ(Stored(program, "SELECT Result FROM History WHERE TaskID = 1 ORDER BY EntryID DESC LIMIT 1"),
            Value("performed"));
}

// A one-time shutdown cancelled from its warning (left inactive) whose moment passed while the
// program was closed: at the next start it stays as it is and nothing is recorded missed; an
// active one of the same moment is.
TEST_F(WarnedActions, ACancelledOneTimeTaskIsNotMissedAtTheNextStart) {
  const Program program = Prepared("cancelled-once", "Snooze = 10",
                                   {{1, kDue.date, kDue.clock, Action::Shutdown, Repeat::Once, "", ""},
                                    {2, kDue.date, kDue.clock, Action::Lock, Repeat::Once, "", ""}});
  Connection::OpenExisting(program.database.string()).Execute("UPDATE Tasks SET Active = 0 WHERE TaskID = 1");
  const auto report = [&] { return test::ReadFile(program.errors); };
  SetProgramClock(dueAt_ + 5min);
  test::Child running(program.path, ProgramEnvironment(), program.errors);
  EXPECT_TRUE(WaitFor(running, [&] { return Stored(program, "SELECT count(*) FROM History") == Value(1); }))
      << report();
  running.Signal(SIGTERM);
  EXPECT_EQ(running.Exit(kTimeout), 0) << report();
  EXPECT_EQ(Stored(program, "SELECT TaskID || ' ' || Result FROM History"), Value("2 missed"));
  EXPECT_EQ(Stored(program, "SELECT group_concat(TaskID || ' ' || Active) FROM Tasks"), Value("1 0"));
  EXPECT_TRUE(logind_.Calls("PowerOff").empty());
}

// logind announces the shutdown before its PowerOff call returns, as it does while the program
// holds its delay lock: the program ends, and the run is in the history and counted all the same.
TEST_F(WarnedActions, AShutdownThatEndsTheProgramIsInTheHistory) {
  const Program program =
      Prepared("shutdown-history", "Snooze = 0", {{1, kDue.date, kDue.clock, Action::Shutdown, Repeat::Daily, "", ""}});
  Connection::OpenExisting(program.database.string()).Execute("UPDATE Tasks SET EndTimes = 5");
  logind_.AddMethod("PowerOff", "b", "",
                    "self.EmitSignal('org.freedesktop.login1.Manager', 'PrepareForShutdown', 'b', [True])");
  const auto report = [&] { return test::ReadFile(program.errors); };
  SetProgramClock(dueAt_ - 12s);
  test::Child running(program.path, ProgramEnvironment(), program.errors);
  EXPECT_EQ(running.Exit(kTimeout + 12s), 0) << report();
  EXPECT_EQ(logind_.Calls("PowerOff").size(), 1u);
  EXPECT_EQ(Stored(program, "SELECT Result FROM History WHERE TaskID = 1"), Value("performed"));
  EXPECT_EQ(Stored(program, "SELECT RunCount FROM Tasks WHERE TaskID = 1"), Value(1));
}

}  // namespace
}  // namespace zorvat
