// The start of the real program on a desktop. When its database cannot be used the user sees
// the box, answers it, and the program ends with 1, leaving the file as it was; when it can,
// the windows show numbers in the digits it holds.

#include <gtest/gtest.h>
#include <signal.h>

#include <string>

#include "e2e/desktop_program.h"

namespace zorvat {
namespace {

namespace fs = std::filesystem;
using test::kTimeout;

class Startup : public test::DesktopProgram {};

TEST_F(Startup, AnUnusableDatabaseIsToldInABoxAndTheProgramEnds) {
  const fs::path program = Install("broken", "zorvat", false);
  const fs::path database = program.parent_path() / "Zorvat.dat";
  const std::string notADatabase = "not a database\n";
  test::WriteFile(database, notADatabase);
  const fs::path errors = program.string() + ".stderr";
  test::Child running(program, ProgramEnvironment(), errors);

  std::vector<std::string> box;
  ASSERT_TRUE(WaitFor(running, [&] { return !(box = Windows("خطا")).empty(); })) << test::ReadFile(errors);
  EXPECT_EQ(running.Exit(std::chrono::milliseconds(500)), std::nullopt) << "ended before the user answered";
  test::RunToEnd({ZORVAT_TEST_XDOTOOL, "windowfocus", "--sync", box.front()});
  test::RunToEnd({ZORVAT_TEST_XDOTOOL, "key", "Return"});
  EXPECT_EQ(running.Exit(kTimeout), 1) << test::ReadFile(errors);
  EXPECT_NE(test::ReadFile(errors).find("file is not a database"), std::string::npos) << test::ReadFile(errors);
  EXPECT_EQ(test::ReadFile(database), notADatabase);
}

// The digits stored on the Settings page are those of the first window the program shows.
TEST_F(Startup, TheMainWindowShowsItsVersionInTheStoredDigits) {
  const fs::path program = Install("latin");
  SetConfig(program.parent_path() / "Zorvat.dat", "ShowAbout = 0, RunMinimized = 0, PersianDigits = 0");
  const fs::path errors = program.string() + ".stderr";
  test::Child running(program, ProgramEnvironment(), errors);
  EXPECT_TRUE(WaitFor(running, [] { return !Windows(" زروات - نسخه " ZORVAT_TEST_SHORT_VERSION).empty(); }))
      << test::ReadFile(errors);
  EXPECT_TRUE(Windows(test::kMainCaption).empty());
  running.Signal(SIGTERM);
  EXPECT_EQ(running.Exit(kTimeout), 0) << test::ReadFile(errors);
}

}  // namespace
}  // namespace zorvat
