// The warning window in the real program: before a lock task's minute the window appears, it
// closes by itself at the due second or on Esc, and the program goes on running its tasks.

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <string>

#include "core/scheduler/occurrence.h"
#include "core/store/sqlite.h"
#include "e2e/desktop_program.h"
#include "support/task_rows.h"

namespace zorvat {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::kTimeout;
using time_point = std::chrono::system_clock::time_point;

using test::kFakeTimeLibrary;
const std::string kWarningCaption = "تعويق";
constexpr int kSnooze = 5;
// The lock task's minute, and the run-program task's a minute later.
const SolarMoment kLockDue{"1405/09/21", "10:00"};
const SolarMoment kProgramDue{"1405/09/21", "10:01"};

struct WarningCase {
  const char* name;
  bool escape;          // Esc closes the window; otherwise it closes by itself at the due second
  std::size_t locks;    // LockSession calls in the end
  std::int64_t active;  // the lock task's Active in the end: Cancel (Esc) makes it inactive
};

void PrintTo(const WarningCase& c, std::ostream* out) { *out << c.name; }

class WarningWindow : public test::DesktopProgram, public testing::WithParamInterface<WarningCase> {
 protected:
  std::vector<std::string> ShownWarnings() const { return Windows(kWarningCaption); }

  void AddTasks(const fs::path& database, const fs::path& recorder, const fs::path& log) const {
    {
      const Connection connection = Connection::OpenExisting(database.string());
      Statement snooze = connection.Prepare("UPDATE Config SET Snooze = ?");
      snooze.Bind(1, Value(kSnooze));
      snooze.Step();
    }
    test::InsertTasks(database, {{1, kLockDue.date, kLockDue.clock, ttLock, stDaily, "", ""},
                                 {2, kProgramDue.date, kProgramDue.clock, ttRunProgram, stDaily, recorder.string(),
                                  "'" + log.string() + "'"}});
  }
};

TEST_P(WarningWindow, ClosingItLeavesTheProgramRunningItsTasks) {
  const WarningCase& c = GetParam();
  ASSERT_TRUE(fs::exists(kFakeTimeLibrary));
  const fs::path program = Install("warning");
  const fs::path database = program.parent_path() / "Zorvat.dat";
  const fs::path recorder = program.parent_path() / "record";
  const fs::path log = program.parent_path() / "ran.log";
  test::WriteFile(recorder, "#!/bin/sh\necho ran >> \"$1\"\n");
  fs::permissions(recorder, fs::perms::owner_all);
  AddTasks(database, recorder, log);
  const fs::path errors = program.string() + ".stderr";
  const auto report = [&] { return test::ReadFile(errors); };

  const time_point lockMinute = *FromSolarMoment(kLockDue);
  SetProgramClock(lockMinute - std::chrono::seconds(kSnooze + 3));
  test::Child running(program, ProgramEnvironment(), errors);

  std::vector<std::string> shown;
  ASSERT_TRUE(WaitFor(running, [&] { return !(shown = ShownWarnings()).empty(); })) << report();
  ASSERT_EQ(shown.size(), 1u);
  if (c.escape) {
    // There is no window manager: the window gets the focus directly.
    test::RunToEnd({ZORVAT_TEST_XDOTOOL, "windowfocus", "--sync", shown.front()});
    test::RunToEnd({ZORVAT_TEST_XDOTOOL, "key", "Escape"});
  }
  ASSERT_TRUE(WaitFor(running, [&] { return ShownWarnings().empty(); })) << report();
  if (!c.escape) {
    // Not before its last second began.
    EXPECT_GE(std::chrono::system_clock::now(), RealTime(lockMinute) - 1s);
  }
  if (c.locks > 0) {
    EXPECT_TRUE(WaitFor(running, [&] { return FLogind.Calls("LockSession").size() >= c.locks; })) << report();
  } else {
    // The lock's minute passes without a lock.
    std::this_thread::sleep_until(RealTime(lockMinute) + 1500ms);
  }
  EXPECT_EQ(running.Exit(0ms), std::nullopt) << "the program ended with the warning window\n" << report();

  // On to just before the next task's minute.
  SetProgramClock(*FromSolarMoment(kProgramDue) - 2s);
  EXPECT_TRUE(WaitFor(running, [&] { return test::ReadFile(log) == "ran\n"; })) << report();
  EXPECT_EQ(running.Exit(0ms), std::nullopt) << report();
  running.Signal(SIGTERM);
  EXPECT_EQ(running.Exit(kTimeout), 0) << report();

  EXPECT_EQ(FLogind.Calls("LockSession"), std::vector<std::vector<std::string>>(c.locks, {"auto"}));
  EXPECT_EQ(Connection::OpenExisting(database.string()).QueryValue("SELECT Active FROM Tasks WHERE TaskID = 1"),
            Value(c.active));
}

INSTANTIATE_TEST_SUITE_P(Closes, WarningWindow,
                         testing::Values(WarningCase{"ByItselfAtTheDueSecond", false, 1, 1},
                                         WarningCase{"OnEscape", true, 0, 0}),
                         [](const testing::TestParamInfo<WarningCase>& param) { return param.param.name; });

}  // namespace
}  // namespace zorvat
