#pragma once
// The scheduler with a settable clock, a queued UI thread and a warning window the test closes:
// it records every action, warning, end and wake-timer arming the runners ask for.

#include <gtest/gtest.h>
#include <time.h>

#include <condition_variable>
#include <cstdio>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/scheduler/scheduler.h"
#include "platform/fake/queued_main_thread.h"
#include "support/temp_dir.h"

namespace zorvat::test {

using time_point = std::chrono::system_clock::time_point;

// "1405/09/21 09:59:30", in the zone in effect.
inline std::string Local(time_point moment) {
  const SolarMoment solar = ToSolarMoment(moment);
  const auto second =
      std::chrono::floor<std::chrono::seconds>(moment) - std::chrono::floor<std::chrono::minutes>(moment);
  char seconds[4];
  std::snprintf(seconds, sizeof seconds, ":%02d", static_cast<int>(second.count()));
  return solar.date + " " + solar.clock + seconds;
}

inline time_point At(const char* date, const char* clock, int second = 0) {
  const auto moment = FromSolarMoment({date, clock});
  EXPECT_TRUE(moment.has_value()) << date << " " << clock;
  return *moment + std::chrono::seconds(second);
}

// The warning window as the runners see it: it records what it was asked to show and closes
// when the test says so.
class FakeWarning final : public TaskWarning {
 public:
  bool IsWarningShown() const override { return static_cast<bool>(FClose); }
  void ShowWarning(const std::shared_ptr<TTask>& task, const std::string& description,
                   std::function<void()> closed) override {
    shown.push_back(task->TaskID());
    descriptions.push_back(description);
    FClose = std::move(closed);
  }
  void Close() {
    auto close = std::move(FClose);
    FClose = nullptr;
    close();
  }
  std::vector<std::int32_t> shown;
  std::vector<std::string> descriptions;

 private:
  std::function<void()> FClose;
};

struct Performed {
  std::int32_t taskId;
  std::uint8_t taskType;
  time_point at;
};

class SchedulerTest : public testing::Test {
 protected:
  SchedulerTest() {
    tzset();
    FScheduler.SetWarning(&FWarning);
  }
  ~SchedulerTest() override {
    FScheduler.Stop();
    tzset();
  }

  SchedulerServices Services() {
    SchedulerServices services;
    services.systemAction = [this](const TaskRule& rule) {
      const std::lock_guard lock(FMutex);
      if (FActionThrows) throw std::runtime_error("no such program");
      FPerformed.push_back({FRuleIds.at(rule.progPath), rule.taskType, FClock.Now()});
      return ActionResult(FActionTakesPlace, FActionTakesPlace ? "" : FRefusal);
    };
    services.rebootModem = [this](std::stop_token stop) {
      std::unique_lock lock(FMutex);
      ++FModemTries;
      FModemTried.notify_all();
      // A modem that does not answer: each try waits as an echo does, unless it is stopped.
      if (FModemTryTakes > std::chrono::milliseconds::zero()) {
        std::condition_variable_any wait;
        wait.wait_for(lock, stop, FModemTryTakes, [] { return false; });
      }
      return FModemTries >= FModemAnswersAt;
    };
    services.armWakeTimer = [this](std::optional<time_point> at) {
      FArmed.push_back(at);
      return at ? FWakeRefusal : std::string();
    };
    services.wakeRefused = [this](const std::string& reason) { FWakeRefusals.push_back(reason); };
    services.actionFailed = [this](const std::shared_ptr<TTask>& task) { FFailed.push_back(task->TaskID()); };
    services.taskEnded = [this](const std::shared_ptr<TTask>& task) { FEnded.push_back(task->TaskID()); };
    services.runCounted = [this](std::int32_t taskId, std::int32_t runCount) {
      FCounted.emplace_back(taskId, runCount);
    };
    services.postponeEnded = [this](std::int32_t taskId) { FPostponeEnded.push_back(taskId); };
    services.record = [this](const HistoryEntry& entry) { FRecorded.push_back(entry); };
    services.holidays = FHolidays;
    services.log = [this](const std::string& message) {
      const std::lock_guard lock(FMutex);
      FLog.push_back(message);
    };
    return services;
  }

  // A task whose program path names it, so the recorded actions tell which task acted. Made as
  // the data module makes every runner: paused, then resumed unless the task is inactive.
  std::shared_ptr<TTask> Add(std::int32_t id, std::uint8_t type, std::uint8_t sch, const char* date, const char* time,
                             bool paused = false) {
    return Add(id, type, sch, date, time, RepeatRule{}, paused);
  }
  std::shared_ptr<TTask> Add(std::int32_t id, std::uint8_t type, std::uint8_t sch, const char* date, const char* time,
                             const RepeatRule& repeat, bool paused = false) {
    const std::string tag = "task" + std::to_string(id);
    FRuleIds[tag] = id;
    auto task = FScheduler.CreateTask(id, TaskRule{date, time, type, sch, tag, "", repeat}, true);
    if (!paused) task->Resume();
    return task;
  }

  // Passes once a second from `from` to `to` inclusive, as the thread would, with the UI
  // thread answering after each.
  void Run(time_point from, time_point to, const std::function<void(time_point)>& each = nullptr) {
    for (time_point now = from; now <= to; now += std::chrono::seconds(1)) {
      FClock.Set(now);
      FScheduler.RunPass(now);
      FScheduler.WaitForActions();
      FMain.RunPending();
      if (each) each(now);
    }
  }

  // Passes from each wake-up the scheduler chooses to the next, as its thread makes them, the
  // UI thread answering after each and every warning continued at once.
  std::vector<std::string> Wakes(time_point start, std::size_t most) {
    std::vector<std::string> wakes;
    for (time_point now = start; wakes.size() < most;) {
      const std::optional<time_point> wake = FScheduler.NextWake(now);
      if (!wake) {
        wakes.emplace_back("nothing");
        break;
      }
      now = *wake;
      const std::size_t warnings = FWarning.shown.size(), actions = FPerformed.size();
      Run(now, now);
      const bool warned = FWarning.shown.size() > warnings;
      if (warned) FWarning.Close();
      wakes.push_back(Local(now) + (warned ? " warns" : FPerformed.size() > actions ? " acts" : " passes"));
    }
    return wakes;
  }

  // The real thread (after Start) asleep again after every change so far, the actions it
  // started done and the UI thread's calls made; the moment it sleeps until.
  std::optional<time_point> Settle() {
    do {
      FClock.NextSleep();
      FScheduler.WaitForActions();
    } while (FMain.RunPending() > 0);
    return FClock.NextSleep();
  }

  std::vector<time_point> PerformedAt(std::int32_t id) const {
    std::vector<time_point> at;
    for (const auto& p : FPerformed) {
      if (p.taskId == id) at.push_back(p.at);
    }
    return at;
  }

  ScopedEnv FTz{"TZ", "Asia/Tehran"};
  ManualClock FClock{std::chrono::system_clock::time_point{}};
  QueuedMainThread FMain;
  std::atomic<int> FSnooze{0};
  std::mutex FMutex;
  std::map<std::string, std::int32_t> FRuleIds;
  std::vector<Performed> FPerformed;
  bool FActionThrows = false;
  bool FActionTakesPlace = true;
  std::string FRefusal = "refused by the system";
  std::string FWakeRefusal;
  std::vector<std::string> FWakeRefusals;
  std::vector<std::int32_t> FFailed;
  int FModemTries = 0;
  int FModemAnswersAt = 1;
  std::chrono::milliseconds FModemTryTakes{0};
  std::condition_variable FModemTried;
  std::vector<std::optional<time_point>> FArmed;
  std::vector<std::int32_t> FEnded;
  std::vector<std::pair<std::int32_t, std::int32_t>> FCounted;  // task id, runs so far
  std::vector<std::int32_t> FPostponeEnded;                     // task ids
  std::vector<HistoryEntry> FRecorded;                          // what reached the UI thread for the history
  // The scheduler's holidays: the built-in days and what a test reads into it before adding tasks.
  std::shared_ptr<Holidays> FHolidays = std::make_shared<Holidays>();
  std::vector<std::string> FLog;
  FakeWarning FWarning;
  Scheduler FScheduler{FClock, FMain, FSnooze, Services()};
};

}  // namespace zorvat::test
