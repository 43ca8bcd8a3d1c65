// A warned action never comes before its warning was on screen: not for a task that comes inside
// its lead (saved, enabled), not for the second of two warnings due together, not when the
// program's loop ends while the action is returning.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/scheduler/scheduler_fixture.h"

namespace zorvat {
namespace {

using namespace std::chrono_literals;
using test::At;
using test::Local;
using time_point = std::chrono::system_clock::time_point;

using WarnedRunners = test::SchedulerTest;

// Saved or enabled with less than its lead to go, a shutdown warns at once for the time left and
// acts at its moment, after the warning.
TEST_F(WarnedRunners, ATaskInsideItsLeadWarnsAtOnce) {
  struct Case {
    const char* name;
    int lead;
    const char* madeAt;
    bool enabled;  // made inactive before its lead, then made active at `madeAt`
  };
  const Case cases[] = {
      {"SavedTenMinutesAhead", 600, "09:55", false},
      {"SavedAnHourAhead", 3600, "09:30", false},
      {"EnabledAnHourAhead", 3600, "09:30", true},
  };
  std::int32_t id = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    warningLead_ = c.lead;
    performed_.clear();
    const time_point made = At("1405/09/21", c.madeAt);
    std::shared_ptr<ScheduledTask> task;
    if (c.enabled) {
      clock_.Set(At("1405/09/21", "08:00"));
      task = Add(++id, Action::Shutdown, Repeat::Daily, "1405/01/01", "10:00", true);
      Run(At("1405/09/21", "08:00"), At("1405/09/21", "08:00"));
      clock_.Set(made);
      task->Resume();
    } else {
      clock_.Set(made);
      task = Add(++id, Action::Shutdown, Repeat::Daily, "1405/01/01", "10:00");
    }
    const std::size_t warnings = warning_.shown.size();
    Run(made, made);
    ASSERT_EQ(warning_.shown.size(), warnings + 1);
    EXPECT_EQ(warning_.shown.back(), id);
    EXPECT_TRUE(performed_.empty());
    // The countdown runs to the moment and closes the window; then the action.
    const time_point due = At("1405/09/21", "10:00");
    EXPECT_EQ(task->SecondsToRun(), std::chrono::duration_cast<std::chrono::seconds>(due - made).count());
    clock_.Set(due);
    warning_.Close();
    Run(due, due);
    EXPECT_EQ(PerformedAt(id), std::vector<time_point>{due});
    task->Terminate();
  }
}

// Two shutdowns due in the same minute: each warns, one after the other, and each acts only
// after its own warning, the second with a whole lead of its own.
TEST_F(WarnedRunners, TwoWarningsInOneMinuteAreShownOneAfterTheOther) {
  warningLead_ = 60;
  clock_.Set(At("1405/09/21", "09:00"));
  Add(1, Action::Shutdown, Repeat::Daily, "1405/01/01", "10:00");
  Add(2, Action::Restart, Repeat::Daily, "1405/01/01", "10:00");
  Run(At("1405/09/21", "09:59"), At("1405/09/21", "09:59", 59));
  EXPECT_EQ(warning_.shown, std::vector<std::int32_t>{1});
  // The first window counts down to its moment and closes; the first action comes.
  clock_.Set(At("1405/09/21", "10:00"));
  warning_.Close();
  Run(At("1405/09/21", "10:00"), At("1405/09/21", "10:00"));
  EXPECT_EQ(PerformedAt(1), std::vector{At("1405/09/21", "10:00")});
  EXPECT_TRUE(PerformedAt(2).empty()) << "acted without its warning";
  EXPECT_EQ(warning_.shown, (std::vector<std::int32_t>{1, 2}));
  Run(At("1405/09/21", "10:00", 1), At("1405/09/21", "10:00", 59));
  EXPECT_TRUE(PerformedAt(2).empty()) << "its countdown cut short";
  clock_.Set(At("1405/09/21", "10:01"));
  warning_.Close();
  Run(At("1405/09/21", "10:01"), At("1405/09/21", "10:01", 1));
  EXPECT_EQ(PerformedAt(2), std::vector{At("1405/09/21", "10:01")});
  // Tomorrow both are back to their rule.
  const auto wakes = Wakes(At("1405/09/21", "10:02"), 1);
  EXPECT_EQ(wakes, std::vector<std::string>{"1405/09/22 09:59:00 warns"});
}

// The history and the run count of an action reach the UI thread's services even when the loop
// has ended before the action returned (a shutdown announces itself before its call returns).
TEST_F(WarnedRunners, WhatBecameOfARunOutlivesTheLoop) {
  clock_.Set(At("1405/09/21", "09:59"));
  Add(1, Action::RunProgram, Repeat::Daily, "1405/01/01", "10:00", RepeatRule{.endTimes = 3});
  clock_.Set(At("1405/09/21", "10:00"));
  scheduler_.RunPass(At("1405/09/21", "10:00"));
  scheduler_.WaitForActions();
  // The loop ends here: nothing posted to the UI thread is run by it any more.
  scheduler_.Stop();
  ASSERT_EQ(recorded_.size(), 1u);
  EXPECT_EQ(recorded_[0].result, HistoryResult::Performed);
  EXPECT_EQ(counted_, (std::vector<std::pair<std::int32_t, std::int32_t>>{{1, 1}}));
  main_.RunPending();
  EXPECT_EQ(recorded_.size(), 1u) << "recorded twice";
}

}  // namespace
}  // namespace zorvat
