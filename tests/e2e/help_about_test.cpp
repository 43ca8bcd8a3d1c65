// The about window and the help in the real program on a desktop of its own: the about window
// shown at start before the main window, an end asked for while it shows, F1 opening the help
// window on the page's topic, and what the user is told when the help cannot open.

#include <gtest/gtest.h>
#include <signal.h>

#include <string>

#include "core/settings/ini_file.h"
#include "e2e/desktop_program.h"

namespace zorvat {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::kTimeout;

const std::string kCaption = test::kMainCaption;
using test::kAboutCaption;
const std::string kScheduleHelp = "فهرست زمان‌بندی‌ها - راهنمای زروات";

class HelpAndAbout : public test::DesktopProgram {
 protected:
  // The program on the clock of now, with the page it shows first.
  std::unique_ptr<test::Child> Start(const fs::path& program, int page = 1) {
    SetProgramClock(std::chrono::system_clock::now());
    fs::create_directories(dir / "config");
    test::WriteFile(dir / "config" / "Zorvat.ini", "[Settings]\nActiveTab=" + std::to_string(page) + "\n");
    errors_ = program.string() + ".stderr";
    return std::make_unique<test::Child>(program, environment_.empty() ? ProgramEnvironment() : environment_, errors_);
  }

  std::string Report() const { return test::ReadFile(errors_); }

  // The main window, once it shows.
  std::string MainWindow(test::Child& running) const {
    std::vector<std::string> found;
    EXPECT_TRUE(WaitFor(running, [&] { return !(found = Windows(kCaption)).empty(); })) << Report();
    return found.empty() ? std::string() : found.front();
  }

  std::vector<std::string> environment_;
  fs::path errors_;
};

TEST_F(HelpAndAbout, TheAboutWindowAtStartClosesByItselfAndTheMainWindowComesAfter) {
  const fs::path program = Install("about");  // the delivered settings show it at start
  const std::unique_ptr<test::Child> running = Start(program);
  ASSERT_TRUE(WaitFor(*running, [] { return !Windows(kAboutCaption).empty(); })) << Report();
  EXPECT_TRUE(Windows(kCaption).empty());
  // Its countdown ends, then the start goes on.
  MainWindow(*running);
  EXPECT_TRUE(Windows(kAboutCaption).empty());
  running->Signal(SIGTERM);
  EXPECT_EQ(running->Exit(kTimeout), 0) << Report();
}

TEST_F(HelpAndAbout, AnEndAskedForWhileTheAboutWindowShowsEndsTheProgramInOrder) {
  const fs::path program = Install("about-end");
  const std::unique_ptr<test::Child> running = Start(program, 2);
  ASSERT_TRUE(WaitFor(*running, [] { return !Windows(kAboutCaption).empty(); })) << Report();
  running->Signal(SIGTERM);
  EXPECT_EQ(running->Exit(kTimeout), 0) << Report();
  // What the main window remembers was written on the way out.
  EXPECT_EQ(IniFile(dir / "config" / "Zorvat.ini").ReadInteger("Settings", "ActiveTab", -1), 2);
  EXPECT_FALSE(IniFile(dir / "config" / "Zorvat.ini").ReadString("Personal", "Name", "").empty());
}

TEST_F(HelpAndAbout, F1InTheMainWindowOpensTheHelpWindowOnThePagesTopic) {
  const fs::path program = Install("help");
  InstallHelp(program);
  SetConfig(program.parent_path() / "Zorvat.dat", "ShowAbout = 0");
  const std::unique_ptr<test::Child> running = Start(program, 1);
  const std::string window = MainWindow(*running);
  Keys(window, {"F1"});
  EXPECT_TRUE(WaitFor(*running, [] { return !Windows(kScheduleHelp).empty(); })) << Report();
  running->Signal(SIGTERM);
  EXPECT_EQ(running->Exit(kTimeout), 0) << Report();
}

TEST_F(HelpAndAbout, WithoutItsHelpFileF1SaysSoAndOpensNothing) {
  const fs::path program = Install("no-help");
  SetConfig(program.parent_path() / "Zorvat.dat", "ShowAbout = 0");
  const std::unique_ptr<test::Child> running = Start(program, 1);
  const std::string window = MainWindow(*running);
  Keys(window, {"F1"});
  // A plain box, captioned with the program's title.
  EXPECT_TRUE(WaitFor(*running, [] { return Windows("Zorvat").size() == 1; })) << Report();
  EXPECT_TRUE(Windows(kScheduleHelp).empty());
  running->Signal(SIGTERM);
  EXPECT_EQ(running->Exit(kTimeout), 0) << Report();
}

TEST_F(HelpAndAbout, AHelpEngineThatCannotBeSetUpIsSaidOnceAtStart) {
  const fs::path program = Install("no-engine");
  InstallHelp(program);
  SetConfig(program.parent_path() / "Zorvat.dat", "ShowAbout = 0");
  // The cache folder the engine keeps its collection in is a file.
  test::WriteFile(dir / "not-a-folder", "");
  environment_ = ProgramEnvironment();
  std::erase_if(environment_, [](const std::string& entry) { return entry.starts_with("XDG_CACHE_HOME="); });
  environment_.push_back("XDG_CACHE_HOME=" + (dir / "not-a-folder").string());
  const std::unique_ptr<test::Child> running = Start(program, 1);
  EXPECT_TRUE(WaitFor(*running, [] { return Windows("Warning!").size() == 1; })) << Report();
  running->Signal(SIGTERM);
  EXPECT_EQ(running->Exit(kTimeout), 0) << Report();
}

}  // namespace
}  // namespace zorvat
