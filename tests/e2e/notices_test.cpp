// What the real program tells the user of what did not happen: a one-time task whose moment went
// by while it was closed (its row goes, as before, but not silently), and an action the system
// could not perform (its one-time row stays). Each is a box of its own that nobody has to
// answer: the program goes on with both open, and ends in order with them open.

#include <gtest/gtest.h>
#include <signal.h>

#include <string>

#include "core/task/occurrence.h"
#include "e2e/desktop_program.h"
#include "support/task_rows.h"

namespace zorvat {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::kTimeout;

class Notices : public test::DesktopProgram {};

TEST_F(Notices, MissedAndFailedTasksAreShownWhileTheProgramGoesOn) {
  ASSERT_TRUE(fs::exists(test::kFakeTimeLibrary));
  const fs::path program = Install("told");
  const fs::path database = program.parent_path() / "Zorvat.dat";
  const SolarMoment due{"1405/09/21", "10:00"};
  test::InsertTasks(database,
                    {{1, "1405/09/20", due.clock, Action::RunProgram, Repeat::Once, "no-such-program-missed", ""},
                     {2, due.date, due.clock, Action::RunProgram, Repeat::Once, "no-such-program-failed", ""}});
  const fs::path errors = program.string() + ".stderr";
  // Time enough to start on a loaded machine: a one-time task whose minute has begun before the
  // program is up is missed, not run.
  SetProgramClock(*FromSolarMoment(due) - 12s);
  test::Child running(program, ProgramEnvironment(), errors);

  // The missed task's box ("اطلاع"), then, with it still open, the failed action's box, captioned
  // with the program's title.
  ASSERT_TRUE(WaitFor(running, [] { return Windows("اطلاع").size() == 1; })) << test::ReadFile(errors);
  ASSERT_TRUE(WaitFor(running, [] { return Windows("Zorvat").size() == 1; })) << test::ReadFile(errors);
  EXPECT_EQ(Windows("اطلاع").size(), 1u);
  EXPECT_EQ(running.Exit(0ms), std::nullopt);

  running.Signal(SIGTERM);
  const std::optional<int> code = running.Exit(kTimeout);
  const std::string said = test::ReadFile(errors);
  EXPECT_EQ(code, 0) << said;
  const std::size_t missed = said.find("زمان اين برنامه ها");
  ASSERT_NE(missed, std::string::npos) << said;
  EXPECT_NE(said.find("no-such-program-missed", missed), std::string::npos) << said;
  const std::size_t failure = said.find("فعاليت مورد نظر انجام نشد");
  ASSERT_NE(failure, std::string::npos) << said;
  EXPECT_NE(said.find("no-such-program-failed", failure), std::string::npos) << said;
  EXPECT_EQ(test::StoredTaskIds(database), std::vector<std::int64_t>{2});
}

}  // namespace
}  // namespace zorvat
