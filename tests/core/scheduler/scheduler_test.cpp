#include "core/scheduler/scheduler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <thread>

#include "core/scheduler/scheduler_fixture.h"
#include "support/temp_dir.h"

namespace zorvat {
namespace {

using std::chrono::seconds;
using time_point = std::chrono::system_clock::time_point;

using test::At;
using test::SchedulerTest;

TEST_F(SchedulerTest, ActsOnceInItsMinuteAndMovesOn) {
  clock_.Set(At("1405/09/21", "09:58"));
  const auto daily = Add(1, Action::RunProgram, Repeat::Daily, "1405/01/01", "10:00");
  const auto once = Add(2, Action::RunProgram, Repeat::Once, "1405/09/21", "10:00");
  EXPECT_EQ(daily->NextRun(), (SolarMoment{"1405/09/21", "10:00"}));

  Run(At("1405/09/21", "09:59", 0), At("1405/09/21", "10:01", 30));
  EXPECT_EQ(PerformedAt(1), std::vector{At("1405/09/21", "10:00")});
  EXPECT_EQ(PerformedAt(2), std::vector{At("1405/09/21", "10:00")});
  EXPECT_EQ(daily->NextRun(), (SolarMoment{"1405/09/22", "10:00"}));
  // The one-time task ended and its row goes, once.
  EXPECT_TRUE(once->Ended());
  EXPECT_EQ(ended_, std::vector<std::int32_t>{2});
}

TEST_F(SchedulerTest, OneTimeTasksInThePastEndAtOnce) {
  // Added while the program runs; at a start the first pass decides (CatchUpAfterStart).
  Run(At("1405/09/21", "10:00", 29), At("1405/09/21", "10:00", 29));
  clock_.Set(At("1405/09/21", "10:00", 30));
  const auto past = Add(1, Action::Shutdown, Repeat::Once, "1405/09/21", "10:00");
  const auto future = Add(2, Action::Shutdown, Repeat::Once, "1405/09/21", "10:01");
  main_.RunPending();
  EXPECT_TRUE(past->Ended());
  EXPECT_FALSE(future->Ended());
  EXPECT_EQ(ended_, std::vector<std::int32_t>{1});
  Run(At("1405/09/21", "10:00", 31), At("1405/09/21", "10:02"));
  EXPECT_TRUE(PerformedAt(1).empty());
  EXPECT_EQ(PerformedAt(2), std::vector{At("1405/09/21", "10:01")});
}

TEST_F(SchedulerTest, WarningMomentFollowsTheWarningLead) {
  struct Case {
    int snooze;
    const char* date;
    const char* clock;
    int second;  // the first pass that shows the warning; nullptr date: none
  };
  const Case cases[] = {
      {60, "1405/09/21", "09:59", 0},
      {30, "1405/09/21", "09:59", 30},
      {0, nullptr, nullptr, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("snooze " + std::to_string(c.snooze));
    warningLead_ = c.snooze;
    clock_.Set(At("1405/09/21", "09:50"));
    const std::int32_t id = 100 + c.snooze;
    const auto task = Add(id, Action::Restart, Repeat::Daily, "1405/01/01", "10:00");
    std::optional<time_point> shownAt;
    Run(At("1405/09/21", "09:58", 0), At("1405/09/21", "10:00", 30), [&](time_point now) {
      if (!shownAt && !warning_.shown.empty()) shownAt = now;
      if (warning_.IsWarningShown() && now >= At("1405/09/21", "09:59", 59)) warning_.Close();  // Continue
    });
    if (c.date) {
      EXPECT_EQ(shownAt, At(c.date, c.clock, c.second));
    } else {
      EXPECT_FALSE(shownAt.has_value());
    }
    EXPECT_EQ(warning_.shown.size(), c.date ? 1u : 0u) << "one warning per occurrence";
    EXPECT_EQ(PerformedAt(id), std::vector{At("1405/09/21", "10:00")});
    task->Terminate();
    warning_.shown.clear();
  }
}

TEST_F(SchedulerTest, AWarningJustBeforeMidnightForATaskDueAtMidnight) {
  warningLead_ = 60;
  clock_.Set(At("1405/09/21", "23:50"));
  Add(1, Action::Lock, Repeat::Daily, "1405/01/01", "00:00");
  std::optional<time_point> shownAt;
  Run(At("1405/09/21", "23:58", 50), At("1405/09/22", "00:00", 5), [&](time_point now) {
    if (!shownAt && !warning_.shown.empty()) shownAt = now;
    if (warning_.IsWarningShown()) warning_.Close();
  });
  EXPECT_EQ(shownAt, At("1405/09/21", "23:59"));
  EXPECT_EQ(PerformedAt(1), std::vector{At("1405/09/22", "00:00")});
}

TEST_F(SchedulerTest, TheRunnerWaitsWhileItsWarningIsOpenAndOthersGoOn) {
  warningLead_ = 60;
  clock_.Set(At("1405/09/21", "09:50"));
  Add(1, Action::Shutdown, Repeat::Daily, "1405/01/01", "10:00");
  Add(2, Action::RunProgram, Repeat::Daily, "1405/01/01", "10:00");
  Add(3, Action::Lock, Repeat::Daily, "1405/01/01", "10:00");
  // Nobody answers the first warning until 10:00:05; the next one is answered at once.
  Run(At("1405/09/21", "09:59", 0), At("1405/09/21", "10:01", 10), [&](time_point now) {
    if (now >= At("1405/09/21", "10:00", 5) && warning_.IsWarningShown()) warning_.Close();
  });
  EXPECT_EQ(PerformedAt(2), std::vector{At("1405/09/21", "10:00")});
  EXPECT_EQ(PerformedAt(1), std::vector{At("1405/09/21", "10:00", 6)});
  // Task 3's warning found the window busy through its minute: it is shown once the window is
  // free, with its whole lead, and the lock waits for it.
  EXPECT_EQ(warning_.shown, (std::vector<std::int32_t>{1, 3}));
  EXPECT_EQ(PerformedAt(3), std::vector{At("1405/09/21", "10:01", 6)});
}

TEST_F(SchedulerTest, TypesThatNeverWarn) {
  warningLead_ = 60;
  clock_.Set(At("1405/09/21", "09:50"));
  Add(1, Action::PowerOn, Repeat::Daily, "1405/01/01", "10:00");
  Add(2, Action::RunProgram, Repeat::Daily, "1405/01/01", "10:00");
  Run(At("1405/09/21", "09:58", 0), At("1405/09/21", "10:00", 1));
  EXPECT_TRUE(warning_.shown.empty());
  EXPECT_EQ(PerformedAt(2).size(), 1u);
  for (std::int32_t code = CodeOf(kFirstAction); code <= CodeOf(kLastAction); ++code) {
    const auto type = static_cast<Action>(code);
    EXPECT_EQ(ActionWarns(type), type != Action::PowerOn && type != Action::RunProgram) << CodeOf(type);
  }
}

TEST_F(SchedulerTest, AChangedWarningLeadIsSeenOnTheNextPass) {
  clock_.Set(At("1405/09/21", "09:50"));
  Add(1, Action::Hibernate, Repeat::Daily, "1405/01/01", "10:00");
  std::optional<time_point> shownAt;
  Run(At("1405/09/21", "09:59", 0), At("1405/09/21", "09:59", 20), [&](time_point now) {
    if (now == At("1405/09/21", "09:59", 10)) warningLead_ = 60;
    if (!shownAt && !warning_.shown.empty()) shownAt = now;
  });
  EXPECT_EQ(shownAt, At("1405/09/21", "09:59", 11));
}

TEST_F(SchedulerTest, APausedRunnerDoesNothingAndMovesOnWhenResumed) {
  warningLead_ = 60;
  clock_.Set(At("1405/09/21", "09:50"));
  const auto task = Add(1, Action::MonitorOff, Repeat::Daily, "1405/01/01", "10:00", true);
  Run(At("1405/09/21", "09:58", 0), At("1405/09/21", "10:01"));
  EXPECT_TRUE(warning_.shown.empty());
  EXPECT_TRUE(PerformedAt(1).empty());
  EXPECT_EQ(task->NextRun(), (SolarMoment{"1405/09/21", "10:00"}));
  task->Resume();
  Run(At("1405/09/21", "10:01", 1), At("1405/09/21", "10:01", 1));
  EXPECT_EQ(task->NextRun(), (SolarMoment{"1405/09/22", "10:00"}));
  EXPECT_TRUE(PerformedAt(1).empty());
}

TEST_F(SchedulerTest, AMissedOccurrenceIsNotCaughtUpButTheNextOneComes) {
  clock_.Set(At("1405/09/21", "09:50"));
  const auto task = Add(1, Action::RunProgram, Repeat::Daily, "1405/01/01", "10:00");
  Run(At("1405/09/21", "09:59", 58), At("1405/09/21", "09:59", 59));
  // The machine sleeps through the minute.
  Run(At("1405/09/21", "10:07", 0), At("1405/09/21", "10:07", 0));
  EXPECT_TRUE(PerformedAt(1).empty());
  EXPECT_EQ(task->NextRun(), (SolarMoment{"1405/09/22", "10:00"}));
  Run(At("1405/09/22", "09:59", 59), At("1405/09/22", "10:00", 1));
  EXPECT_EQ(PerformedAt(1), std::vector{At("1405/09/22", "10:00")});
}

TEST_F(SchedulerTest, AFailingActionIsLoggedAndTakesNoRowWithIt) {
  actionThrows_ = true;
  clock_.Set(At("1405/09/21", "09:50"));
  const auto daily = Add(1, Action::RunProgram, Repeat::Daily, "1405/01/01", "10:00");
  const auto once = Add(2, Action::RunProgram, Repeat::Once, "1405/09/21", "10:00");
  Run(At("1405/09/21", "09:59", 59), At("1405/09/21", "10:00", 30));
  EXPECT_EQ(log_.size(), 2u);
  EXPECT_NE(log_.at(0).find("no such program"), std::string::npos);
  EXPECT_TRUE(ended_.empty());
  EXPECT_FALSE(once->Ended());
  EXPECT_EQ(daily->NextRun(), (SolarMoment{"1405/09/22", "10:00"}));
  std::sort(failed_.begin(), failed_.end());
  EXPECT_EQ(failed_, (std::vector<std::int32_t>{1, 2}));
}

// An action the system refuses (no permission, no such program, no monitor control, a modem
// that never reboots) fails like one that raises: the user is told, a repeating task moves on
// to its next occurrence instead of trying again in the same minute, and a one-time task
// keeps its row.
TEST_F(SchedulerTest, AnActionThatDoesNotTakePlaceIsAFailure) {
  actionTakesPlace_ = false;
  modemAnswersAt_ = 99;
  clock_.Set(At("1405/09/21", "09:50"));
  const auto daily = Add(1, Action::RunProgram, Repeat::Daily, "1405/01/01", "10:00");
  const auto once = Add(2, Action::MonitorOff, Repeat::Once, "1405/09/21", "10:00");
  const auto modem = Add(3, Action::ModemReboot, Repeat::Daily, "1405/01/01", "10:00");
  Run(At("1405/09/21", "09:59", 59), At("1405/09/21", "10:00", 30));
  EXPECT_EQ(PerformedAt(1), std::vector{At("1405/09/21", "10:00")});
  EXPECT_EQ(PerformedAt(2), std::vector{At("1405/09/21", "10:00")});
  EXPECT_EQ(modemTries_, 11);
  std::sort(failed_.begin(), failed_.end());
  EXPECT_EQ(failed_, (std::vector<std::int32_t>{1, 2, 3}));
  EXPECT_EQ(daily->NextRun(), (SolarMoment{"1405/09/22", "10:00"}));
  EXPECT_EQ(modem->NextRun(), (SolarMoment{"1405/09/22", "10:00"}));
  EXPECT_FALSE(once->Ended());
  EXPECT_TRUE(ended_.empty());
  EXPECT_FALSE(once->Missed());
}

// The wall clock set back: every runner looks for its occurrence from the new time, but an
// occurrence already performed is never performed again.
TEST_F(SchedulerTest, AClockSetBackIsNoticed) {
  clock_.Set(At("1405/09/21", "10:00", 30));
  const auto early = Add(1, Action::RunProgram, Repeat::Daily, "1405/01/01", "09:30");  // next: tomorrow
  const auto done = Add(2, Action::RunProgram, Repeat::Daily, "1405/01/01", "10:05");
  Run(At("1405/09/21", "10:05", 0), At("1405/09/21", "10:05", 1));
  ASSERT_EQ(PerformedAt(2).size(), 1u);
  EXPECT_EQ(early->NextRun(), (SolarMoment{"1405/09/22", "09:30"}));
  // Set back to 09:00: 09:30 comes again today; 10:05 was performed and stays tomorrow's.
  Run(At("1405/09/21", "09:00", 0), At("1405/09/21", "09:00", 0));
  EXPECT_EQ(early->NextRun(), (SolarMoment{"1405/09/21", "09:30"}));
  EXPECT_EQ(done->NextRun(), (SolarMoment{"1405/09/22", "10:05"}));
  Run(At("1405/09/21", "09:29", 59), At("1405/09/21", "09:30", 1));
  EXPECT_EQ(PerformedAt(1), std::vector{At("1405/09/21", "09:30")});
  // Set back into the minute just performed: nothing runs twice.
  Run(At("1405/09/21", "09:30", 0), At("1405/09/21", "09:30", 5));
  EXPECT_EQ(PerformedAt(1).size(), 1u);
  Run(At("1405/09/21", "10:04", 59), At("1405/09/21", "10:05", 5));
  EXPECT_EQ(PerformedAt(2).size(), 1u);
}

// A repeated and a skipped local hour (Berlin, 2026): the warning, the action and the wake timer
// go by one instant, the first one; a time inside the gap runs in the first minute after it.
TEST_F(SchedulerTest, DaylightSavingChangesMoveNoTaskOffItsInstant) {
  const test::ScopedEnv berlin("TZ", "Europe/Berlin");
  tzset();
  const time_point firstHalfPast = std::chrono::system_clock::from_time_t(1792888200);  // 02:30 in summer time
  const time_point afterGap = std::chrono::system_clock::from_time_t(1774746000);       // 03:00, 2026-03-29
  warningLead_ = 60;
  clock_.Set(firstHalfPast - std::chrono::hours(2));
  const auto lock = Add(1, Action::Lock, Repeat::Daily, "1405/01/01", "02:30");
  const auto wake = Add(2, Action::PowerOn, Repeat::Daily, "1405/01/01", "02:30");
  EXPECT_EQ(wake->PendingWake(), firstHalfPast);
  std::optional<time_point> shownAt;
  Run(firstHalfPast - seconds(61), firstHalfPast + std::chrono::hours(1) + seconds(61), [&](time_point now) {
    if (!shownAt && !warning_.shown.empty()) shownAt = now;
    if (warning_.IsWarningShown()) warning_.Close();
  });
  EXPECT_EQ(shownAt, firstHalfPast - seconds(60));
  EXPECT_EQ(PerformedAt(1), std::vector{firstHalfPast});
  EXPECT_EQ(warning_.shown.size(), 1u);
  lock->Terminate();
  wake->Terminate();

  clock_.Set(afterGap - std::chrono::hours(1));
  Add(3, Action::RunProgram, Repeat::Once, "1405/01/09", "02:30");
  Run(afterGap - seconds(2), afterGap + seconds(2));
  EXPECT_EQ(PerformedAt(3), std::vector{afterGap});
  tzset();
}

// The wake timer the system will not arm is told once in the run, with the system's reason,
// however many power-on tasks come.
TEST_F(SchedulerTest, AWakeTimerThatCannotBeArmedIsToldOnce) {
  wakeRefusal_ = "Operation not permitted";
  clock_.Set(At("1405/09/21", "09:00"));
  Add(1, Action::Shutdown, Repeat::Daily, "1405/01/01", "11:00");
  main_.RunPending();
  EXPECT_TRUE(wakeRefusals_.empty());
  Add(2, Action::PowerOn, Repeat::Daily, "1405/01/01", "11:00");
  Add(3, Action::PowerOn, Repeat::Daily, "1405/01/01", "10:00");
  main_.RunPending();
  EXPECT_EQ(wakeRefusals_, std::vector<std::string>{"Operation not permitted"});
}

// One-time tasks that end without acting are told apart from those that acted.
TEST_F(SchedulerTest, AOneTimeTaskThatEndedUnperformedIsMissed) {
  clock_.Set(At("1405/09/21", "09:59"));
  const auto late = Add(1, Action::RunProgram, Repeat::Once, "1405/09/21", "09:00");
  const auto slept = Add(2, Action::RunProgram, Repeat::Once, "1405/09/21", "10:00");
  const auto fired = Add(3, Action::RunProgram, Repeat::Once, "1405/09/21", "10:01");
  Run(At("1405/09/21", "10:01", 0), At("1405/09/21", "10:01", 0));  // 10:00 slept through
  EXPECT_TRUE(late->Missed());
  EXPECT_TRUE(slept->Missed());
  EXPECT_TRUE(fired->Ended());
  EXPECT_FALSE(fired->Missed());
}

TEST_F(SchedulerTest, TheModemIsTriedUpToElevenTimes) {
  // A day each, so the clock only moves forward.
  for (const auto& [answersAt, tries, day] :
       {std::tuple{1, 1, "1405/09/21"}, std::tuple{4, 4, "1405/09/22"}, std::tuple{99, 11, "1405/09/23"}}) {
    modemTries_ = 0;
    modemAnswersAt_ = answersAt;
    clock_.Set(At(day, "09:50"));
    const auto task = Add(answersAt, Action::ModemReboot, Repeat::Daily, "1405/01/01", "10:00");
    Run(At(day, "10:00", 0), At(day, "10:00", 2));
    EXPECT_EQ(modemTries_, tries);
    task->Terminate();
  }
}

// The program's end does not wait for the tries left: the one under way is stopped, and no
// other follows.
TEST_F(SchedulerTest, StoppingEndsTheModemsTriesAtTheOneUnderWay) {
  modemAnswersAt_ = 99;
  modemTryTakes_ = std::chrono::seconds(2);
  clock_.Set(At("1405/09/21", "09:50"));
  Add(1, Action::ModemReboot, Repeat::Daily, "1405/01/01", "10:00");
  clock_.Set(At("1405/09/21", "10:00"));
  scheduler_.RunPass(At("1405/09/21", "10:00"));
  {
    std::unique_lock lock(mutex_);
    ASSERT_TRUE(modemTried_.wait_for(lock, std::chrono::seconds(10), [this] { return modemTries_ > 0; }));
  }
  scheduler_.Stop();
  EXPECT_EQ(modemTries_, 1);
}

TEST_F(SchedulerTest, AtExitNoRowIsDeleted) {
  clock_.Set(At("1405/09/21", "09:50"));
  Add(1, Action::RunProgram, Repeat::Once, "1405/09/21", "10:00");
  clock_.Set(At("1405/09/21", "10:00"));
  scheduler_.RunPass(At("1405/09/21", "10:00"));
  scheduler_.Stop();
  main_.RunPending();
  EXPECT_EQ(PerformedAt(1).size(), 1u);
  EXPECT_TRUE(ended_.empty());
}

TEST_F(SchedulerTest, TheWakeTimerHoldsTheEarliestActivePowerOn) {
  clock_.Set(At("1405/09/21", "09:00"));
  const auto later = Add(1, Action::PowerOn, Repeat::Daily, "1405/01/01", "11:00");
  const auto sooner = Add(2, Action::PowerOn, Repeat::Once, "1405/09/21", "10:00");
  Add(3, Action::Shutdown, Repeat::Daily, "1405/01/01", "09:30");
  ASSERT_FALSE(armed_.empty());
  EXPECT_EQ(armed_.back(), At("1405/09/21", "10:00"));
  // One added after the armed moment changes nothing; one added before it is armed.
  const std::size_t arms = armed_.size();
  const auto latest = Add(4, Action::PowerOn, Repeat::Daily, "1405/01/01", "12:00");
  EXPECT_EQ(armed_.size(), arms);
  const auto soonest = Add(5, Action::PowerOn, Repeat::Once, "1405/09/21", "09:30");
  EXPECT_EQ(armed_.back(), At("1405/09/21", "09:30"));
  latest->Terminate();
  soonest->Terminate();
  EXPECT_EQ(armed_.back(), At("1405/09/21", "10:00"));
  sooner->Pause();
  EXPECT_EQ(armed_.back(), At("1405/09/21", "11:00"));
  sooner->Resume();
  EXPECT_EQ(armed_.back(), At("1405/09/21", "10:00"));
  // After the one-time wake-up, the daily one is next.
  Run(At("1405/09/21", "10:00", 0), At("1405/09/21", "10:00", 1));
  EXPECT_EQ(armed_.back(), At("1405/09/21", "11:00"));
  // Before sleep it is armed again, even unchanged.
  const std::size_t armed = armed_.size();
  scheduler_.BeforeSleep();
  EXPECT_EQ(armed_.size(), armed + 1);
  EXPECT_EQ(armed_.back(), At("1405/09/21", "11:00"));
  later->Terminate();
  EXPECT_EQ(armed_.back(), std::nullopt);
}

TEST_F(SchedulerTest, UpdatingRecomputesAndClearsTheWarning) {
  warningLead_ = 60;
  clock_.Set(At("1405/09/21", "09:50"));
  const auto task = Add(1, Action::Standby, Repeat::Daily, "1405/01/01", "10:00");
  Run(At("1405/09/21", "09:59", 0), At("1405/09/21", "09:59", 1));
  ASSERT_EQ(warning_.shown.size(), 1u);
  // The user edits the task from the warning: an hour later.
  task->UpdateTask(Task{.action = Action::Standby,
                        .repeat = Repeat::Daily,
                        .dueDate = "1405/01/01",
                        .dueTime = "11:00",
                        .program = "task1"});
  warning_.Close();
  EXPECT_EQ(task->SecondsToRun(), 3600 + 59);  // from 09:59:01
  Run(At("1405/09/21", "09:59", 2), At("1405/09/21", "10:59", 0));
  EXPECT_EQ(warning_.shown.size(), 2u);
  EXPECT_TRUE(PerformedAt(1).empty());
  EXPECT_EQ(task->PeekNextRunDate(), "1405/09/21");
}

// Each permission query asks the system, and the warning window redraws the description every
// second: a description asks only what its own action needs.
TEST_F(SchedulerTest, ADescriptionAsksOnlyThePermissionItsActionNeeds) {
  std::map<std::string, int> asked;
  SchedulerServices services;
  services.permissions.shutdown = [&] { return ++asked["shutdown"], false; };
  services.permissions.suspend = [&] { return ++asked["suspend"], true; };
  services.permissions.hibernate = [&] { return ++asked["hibernate"], true; };
  Scheduler scheduler(clock_, main_, warningLead_, services);
  clock_.Set(At("1405/09/21", "09:00"));
  const auto describe = [&](Action type) {
    asked.clear();
    return scheduler
        .CreateTask(Task{.id = CodeOf(type),
                         .action = type,
                         .repeat = Repeat::Daily,
                         .dueDate = "1405/01/01",
                         .dueTime = "10:00"},
                    true)
        ->GetDescription();
  };
  EXPECT_EQ(
      describe(Action::Shutdown),
      DescribeTask({.action = Action::Shutdown, .repeat = Repeat::Daily, .dueDate = "1405/01/01", .dueTime = "10:00"},
                   {false, true, true}));
  EXPECT_EQ(asked, (std::map<std::string, int>{{"shutdown", 1}}));
  describe(Action::Standby);
  EXPECT_EQ(asked, (std::map<std::string, int>{{"suspend", 1}}));
  describe(Action::Lock);
  EXPECT_TRUE(asked.empty());
}

// The warning window redraws its countdown every second: the description it shows is made
// once, off the UI thread, since a permission query may wait on the system for long.
TEST_F(SchedulerTest, TheWarningsDescriptionIsMadeOffTheUiThread) {
  std::vector<std::thread::id> askedOn;
  SchedulerServices services = Services();
  services.permissions.shutdown = [&] { return askedOn.push_back(std::this_thread::get_id()), false; };
  Scheduler scheduler(clock_, main_, warningLead_, services);
  scheduler.SetWarning(&warning_);
  warningLead_ = 60;
  clock_.Set(At("1405/09/21", "09:00"));
  scheduler.CreateTask(
      Task{.id = 1, .action = Action::Shutdown, .repeat = Repeat::Daily, .dueDate = "1405/01/01", .dueTime = "10:00"},
      false);
  clock_.Set(At("1405/09/21", "09:59"));
  scheduler.RunPass(clock_.Now());
  scheduler.WaitForActions();
  main_.RunPending();
  ASSERT_EQ(warning_.descriptions.size(), 1u);
  EXPECT_EQ(
      warning_.descriptions[0],
      DescribeTask({.action = Action::Shutdown, .repeat = Repeat::Daily, .dueDate = "1405/01/01", .dueTime = "10:00"},
                   {false, true, true}));
  ASSERT_EQ(askedOn.size(), 1u);
  EXPECT_NE(askedOn[0], std::this_thread::get_id());
  warning_.Close();
  scheduler.Stop();
}

// The UI thread updates, pauses and resumes runners while the scheduler passes; run under
// the thread sanitizer this shows the locking.
TEST_F(SchedulerTest, UiAndSchedulerThreadsShareRunnersSafely) {
  clock_.Set(At("1405/09/21", "09:59"));
  std::vector<std::shared_ptr<ScheduledTask>> tasks;
  for (int id = 1; id <= 20; ++id) tasks.push_back(Add(id, Action::RunProgram, Repeat::Daily, "1405/01/01", "10:00"));
  std::atomic<bool> done{false};
  std::thread passes([&] {
    for (int i = 0; i < 200; ++i) scheduler_.RunPass(At("1405/09/21", "09:59", i % 60));
    done = true;
  });
  while (!done) {
    for (const auto& task : tasks) {
      task->Pause();
      task->UpdateTask(Task{.action = Action::RunProgram,
                            .repeat = Repeat::Monthly,
                            .dueDate = "1405/01/01",
                            .dueTime = "10:00",
                            .program = "x"});
      task->Resume();
      (void)task->GetDescription();
      (void)task->SecondsToRun();
    }
    main_.RunPending();
  }
  passes.join();
  EXPECT_TRUE(PerformedAt(1).empty());
}

}  // namespace
}  // namespace zorvat
