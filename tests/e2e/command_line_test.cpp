// The command line against the real program on a desktop: a second start brings the hidden main
// window to the screen, and a task added from the command line is the running copy's at once
// and runs in its minute (the program's clock shifted with libfaketime, logind on a private
// system bus).

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "core/task/occurrence.h"
#include "core/store/store_texts.h"
#include "e2e/tray_program.h"

namespace zorvat {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::kTimeout;

const SolarMoment kStart{"1405/09/21", "09:58"};

using CommandLineDesktop = test::TrayDesktopProgram;

TEST_F(CommandLineDesktop, ASecondStartBringsTheHiddenMainWindowOfTheFirstToTheScreen) {
  const fs::path program = Install("second");
  SetConfig(program.parent_path() / "Zorvat.dat", "ShowAbout = 0, RunMinimized = 1");
  const std::unique_ptr<test::Child> running = StartAt(program, *FromSolarMoment(kStart));
  Item();  // in the tray, where the window waits hidden
  std::this_thread::sleep_for(1s);
  ASSERT_TRUE(Windows(test::kMainCaption).empty()) << Report();

  EXPECT_EQ(RunCommand(program, ""), 0) << Said(program);
  EXPECT_TRUE(WaitFor(*running, [] { return !Windows(test::kMainCaption).empty(); })) << Report();
  EXPECT_EQ(Said(program), "");

  EXPECT_EQ(RunCommand(program, "quit"), 0) << Said(program);
  EXPECT_EQ(running->Exit(kTimeout), 0) << Report();
}

TEST_F(CommandLineDesktop, ATaskAddedFromTheCommandLineIsTheRunningCopysAtOnceAndRunsInItsMinute) {
  const fs::path program = Install("added");
  SetConfig(program.parent_path() / "Zorvat.dat", "ShowAbout = 0, Snooze = 0");
  const std::unique_ptr<test::Child> running = StartAt(program, *FromSolarMoment(kStart) + 30s);
  ASSERT_TRUE(WaitFor(*running, [] { return !Windows(test::kMainCaption).empty(); })) << Report();

  ASSERT_EQ(RunCommand(program, "add lock --time ۰۹:۵۹"), 0) << Said(program);
  const std::string id = Printed(program);
  ASSERT_EQ(RunCommand(program, "list --json"), 0) << Said(program);
  EXPECT_NE(Printed(program).find("\"id\":" + id.substr(0, id.find('\n')) + ",\"active\":true,\"action\":\"lock\""),
            std::string::npos)
      << Printed(program);
  EXPECT_NE(Printed(program).find("\"next_solar\":\"" + kStart.date + " 09:59\""), std::string::npos)
      << Printed(program);

  EXPECT_TRUE(logind_.Calls("LockSession").empty());
  SetProgramClock(*FromSolarMoment({kStart.date, "09:59"}));
  EXPECT_TRUE(WaitFor(*running, [&] { return logind_.Calls("LockSession").size() == 1; })) << Report();
  // At once, as the tray does it.
  EXPECT_EQ(RunCommand(program, "now lock"), 0) << Said(program);
  EXPECT_EQ(logind_.Calls("LockSession").size(), 2u);
  running->Signal(SIGTERM);
  EXPECT_EQ(running->Exit(kTimeout), 0) << Report();
  EXPECT_EQ(logind_.Calls("LockSession").size(), 2u);
}

// A repeating task for a date ahead first runs on that date, whatever its repeat; a one-time
// task for a moment gone is refused where it is typed, and nothing is recorded of it.
TEST_F(CommandLineDesktop, ATaskNeverRunsBeforeItsDateAndAMomentGoneIsRefused) {
  const fs::path program = Install("dated");
  SetConfig(program.parent_path() / "Zorvat.dat", "ShowAbout = 0, Snooze = 0");
  const std::unique_ptr<test::Child> running = StartAt(program, *FromSolarMoment(kStart) + 30s);
  ASSERT_TRUE(WaitFor(*running, [] { return !Windows(test::kMainCaption).empty(); })) << Report();

  // 1405/10/15 is a Tuesday and no holiday; Dey has 30 days.
  const std::pair<const char*, const char*> repeats[] = {
      {"--daily", "1405/10/15"}, {"--weekly tue", "1405/10/15"}, {"--last-day", "1405/10/30"},
      {"--daily --workdays", "1405/10/15"}, {"--daily --skip-holidays", "1405/10/15"}};
  for (const auto& [repeat, first] : repeats) {
    SCOPED_TRACE(repeat);
    ASSERT_EQ(RunCommand(program, std::string("add lock --date 1405/10/15 --time 10:00 ") + repeat), 0)
        << Said(program);
    const std::string id = Printed(program).substr(0, Printed(program).find('\n'));
    ASSERT_EQ(RunCommand(program, "list --json"), 0) << Said(program);
    const std::string listed = Printed(program);
    const std::size_t task = listed.find("{\"id\":" + id + ",");
    ASSERT_NE(task, std::string::npos) << listed;
    EXPECT_EQ(listed.substr(listed.find("\"next_solar\":", task), 31), "\"next_solar\":\"" + std::string(first) + " 10:00\"")
        << listed;
  }

  EXPECT_EQ(RunCommand(program, "add shutdown --date " + kStart.date + " --time 09:00"), 1);
  EXPECT_NE(Said(program).find(texts::kPastOnceMoment), std::string::npos) << Said(program);
  ASSERT_EQ(RunCommand(program, "list"), 0) << Said(program);
  EXPECT_EQ(Printed(program).find("shutdown"), std::string::npos) << Printed(program);

  // Today's 10:00 passes without a run; the task's first date brings one.
  SetProgramClock(*FromSolarMoment({kStart.date, "10:00"}));
  std::this_thread::sleep_for(2s);
  EXPECT_TRUE(logind_.Calls("LockSession").empty()) << Report();
  ASSERT_EQ(RunCommand(program, "history --json"), 0) << Said(program);
  EXPECT_EQ(Printed(program), "[]\n");
  SetProgramClock(*FromSolarMoment({"1405/10/15", "10:00"}));
  EXPECT_TRUE(WaitFor(*running, [&] { return !logind_.Calls("LockSession").empty(); })) << Report();
  running->Signal(SIGTERM);
  EXPECT_EQ(running->Exit(kTimeout), 0) << Report();
}

// A copy started on a database that chose the Dari month names lists a yearly task by them; its
// JSON keeps the description as stored, with the Iranian name.
TEST_F(CommandLineDesktop, TheRunningCopyListsTheMonthsByTheNamesTheDatabaseChose) {
  const fs::path program = Install("dari");
  SetConfig(program.parent_path() / "Zorvat.dat", "ShowAbout = 0, MonthNames = 1");
  const std::unique_ptr<test::Child> running = StartAt(program, *FromSolarMoment(kStart) + 30s);
  ASSERT_TRUE(WaitFor(*running, [] { return !Windows(test::kMainCaption).empty(); })) << Report();

  ASSERT_EQ(RunCommand(program, "add lock --date 1405/10/15 --time 11:00 --yearly"), 0) << Said(program);
  ASSERT_EQ(RunCommand(program, "list"), 0) << Said(program);
  EXPECT_NE(Printed(program).find("\t1405/10/15 11:00\t قفل كردن سيستم  روز 15 جدي هر سال  در ساعت 11:00\n"),
            std::string::npos)
      << Printed(program);
  ASSERT_EQ(RunCommand(program, "list --json"), 0) << Said(program);
  EXPECT_NE(Printed(program).find(R"("description":" قفل كردن سيستم  روز 15 دي هر سال  در ساعت 11:00")"),
            std::string::npos)
      << Printed(program);
  running->Signal(SIGTERM);
  EXPECT_EQ(running->Exit(kTimeout), 0) << Report();
}

}  // namespace
}  // namespace zorvat
