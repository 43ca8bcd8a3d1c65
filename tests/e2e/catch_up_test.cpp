// The real program and the runs it missed and made: a lock whose minute passed while the machine
// slept is caught up after the resume, its warning on screen before the lock; and what each run
// came to is in the History table when the program has ended.

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <string>
#include <tuple>
#include <vector>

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

class CatchUpProgram : public test::DesktopProgram {
 protected:
  // What the program's clock reads now.
  time_point ProgramNow() const { return std::chrono::system_clock::now() + offset_; }

  // The rows of the History table; none while the program holds the file locked.
  static std::int64_t HistoryRows(const fs::path& database) {
    try {
      return Connection::OpenExisting(database.string()).QueryValue("SELECT count(*) FROM History").AsInteger();
    } catch (const DatabaseError&) {
      return 0;
    }
  }
};

TEST_F(CatchUpProgram, ALockMissedWhileAsleepWarnsAfterTheResumeBeforeItLocks) {
  const fs::path program = Install("catch-up");
  const fs::path database = program.parent_path() / "Zorvat.dat";
  // Warnings are off: a caught-up lock warns all the same.
  SetConfig(database, "ShowAbout = 0, RunMinimized = 0, Snooze = 0");
  test::InsertTasks(database, {{1, kDue.date, kDue.clock, Action::Lock, Repeat::Daily, "", ""}});
  Connection::OpenExisting(database.string()).Execute("UPDATE Tasks SET CatchUp = 10 WHERE TaskID = 1");
  const fs::path errors = program.string() + ".stderr";
  const auto report = [&] { return test::ReadFile(errors); };

  const time_point due = *FromSolarMoment(kDue);
  SetProgramClock(due - 30s);
  test::Child running(program, ProgramEnvironment(), errors);
  ASSERT_TRUE(WaitFor(running, [] { return !Windows(test::kMainCaption).empty(); })) << report();

  // Asleep across the lock's minute, and back three minutes after it.
  logind_.EmitPrepareForSleep(true);
  SetProgramClock(due + 3min);
  logind_.EmitPrepareForSleep(false);
  ASSERT_TRUE(WaitFor(running, [] { return !Windows(kWarningCaption).empty(); })) << report();
  EXPECT_TRUE(logind_.Calls("LockSession").empty()) << "locked before the warning was seen";

  // On to a few seconds before the end of the warning's minute of lead: then the lock.
  SetProgramClock(ProgramNow() + 52s);
  EXPECT_TRUE(WaitFor(running, [&] { return logind_.Calls("LockSession").size() == 1; })) << report();
  EXPECT_TRUE(Windows(kWarningCaption).empty());
  running.Signal(SIGTERM);
  EXPECT_EQ(running.Exit(kTimeout), 0) << report();
  EXPECT_EQ(logind_.Calls("LockSession"), std::vector<std::vector<std::string>>{{"auto"}});
}

TEST_F(CatchUpProgram, ARunPerformedAndAFailedOneAreInTheHistory) {
  const fs::path program = Install("history");
  const fs::path database = program.parent_path() / "Zorvat.dat";
  const fs::path recorder = program.parent_path() / "record";
  const fs::path log = program.parent_path() / "ran.log";
  WriteRunRecorder(recorder);
  SetConfig(database, "ShowAbout = 0, RunMinimized = 1, Snooze = 0");
  test::InsertTasks(database, {{1, kDue.date, kDue.clock, Action::RunProgram, Repeat::Once, recorder.string(),
                                "'" + log.string() + "'"},
                               {2, kDue.date, kDue.clock, Action::Lock, Repeat::Once, "", ""}});
  logind_.SetError("LockSession", "s", "org.freedesktop.login1.NoSuchSession", "No session for the test");
  const fs::path errors = program.string() + ".stderr";
  const auto report = [&] { return test::ReadFile(errors); };

  // Time enough to start under a sanitizer on a loaded machine: a one-time task whose minute
  // has begun before the program is up is missed, not run.
  SetProgramClock(*FromSolarMoment(kDue) - 12s);
  test::Child running(program, ProgramEnvironment(), errors);
  EXPECT_TRUE(WaitFor(running, [&] { return HistoryRows(database) >= 2; })) << report();
  running.Signal(SIGTERM);
  EXPECT_EQ(running.Exit(kTimeout), 0) << report();

  EXPECT_EQ(test::ReadFile(log), "ran\n");
  const Connection connection = Connection::OpenExisting(database.string());
  Statement rows = connection.Prepare("SELECT TaskID, TaskType, Result, Reason FROM History ORDER BY TaskID");
  std::vector<std::tuple<std::int64_t, std::int64_t, std::string, std::string>> history;
  while (rows.Step()) {
    history.emplace_back(rows.Column(0).AsInteger(), rows.Column(1).AsInteger(), rows.Column(2).AsString(),
                         rows.Column(3).AsString());
  }
  ASSERT_EQ(history.size(), 2u);
  EXPECT_EQ(history[0], std::make_tuple(std::int64_t{1}, std::int64_t{CodeOf(Action::RunProgram)},
                                        std::string("performed"), std::string()));
  EXPECT_EQ(std::get<0>(history[1]), 2);
  EXPECT_EQ(std::get<2>(history[1]), "failed");
  EXPECT_NE(std::get<3>(history[1]).find("No session for the test"), std::string::npos) << std::get<3>(history[1]);
}

}  // namespace
}  // namespace zorvat
