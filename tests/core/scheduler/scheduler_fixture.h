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
#include "fakes/queued_main_thread.h"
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
  bool IsWarningShown() const override { return static_cast<bool>(close_); }
  void ShowWarning(const std::shared_ptr<ScheduledTask>& task, const std::string& description,
                   std::function<void()> closed) override {
    shown.push_back(task->TaskID());
    descriptions.push_back(description);
    close_ = std::move(closed);
  }
  void Close() {
    auto close = std::move(close_);
    close_ = nullptr;
    close();
  }
  std::vector<std::int32_t> shown;
  std::vector<std::string> descriptions;

 private:
  std::function<void()> close_;
};

struct Performed {
  std::int32_t taskId;
  Action taskType;
  time_point at;
};

class SchedulerTest : public testing::Test {
 protected:
  SchedulerTest() {
    tzset();
    scheduler_.SetWarning(&warning_);
  }
  ~SchedulerTest() override {
    scheduler_.Stop();
    tzset();
  }

  SchedulerServices Services() {
    SchedulerServices services;
    services.systemAction = [this](const Task& task) {
      const std::lock_guard lock(mutex_);
      if (actionThrows_) throw std::runtime_error("no such program");
      performed_.push_back({ruleIds_.at(task.program), task.action, clock_.Now()});
      return ActionResult(actionTakesPlace_, actionTakesPlace_ ? "" : refusal_);
    };
    services.rebootModem = [this](std::stop_token stop) {
      std::unique_lock lock(mutex_);
      ++modemTries_;
      modemTried_.notify_all();
      // A modem that does not answer: each try waits as an echo does, unless it is stopped.
      if (modemTryTakes_ > std::chrono::milliseconds::zero()) {
        std::condition_variable_any wait;
        wait.wait_for(lock, stop, modemTryTakes_, [] { return false; });
      }
      return modemTries_ >= modemAnswersAt_;
    };
    services.armWakeTimer = [this](std::optional<time_point> at) {
      armed_.push_back(at);
      return at ? wakeRefusal_ : std::string();
    };
    services.wakeRefused = [this](const std::string& reason) { wakeRefusals_.push_back(reason); };
    services.actionFailed = [this](const std::shared_ptr<ScheduledTask>& task) { failed_.push_back(task->TaskID()); };
    services.taskEnded = [this](const std::shared_ptr<ScheduledTask>& task) { ended_.push_back(task->TaskID()); };
    services.runCounted = [this](std::int32_t taskId, std::int32_t runCount) {
      counted_.emplace_back(taskId, runCount);
    };
    services.postponeEnded = [this](std::int32_t taskId) { postponeEnded_.push_back(taskId); };
    services.record = [this](const HistoryEntry& entry) { recorded_.push_back(entry); };
    services.holidays = holidays_;
    services.log = [this](const std::string& message) {
      const std::lock_guard lock(mutex_);
      log_.push_back(message);
    };
    return services;
  }

  // A task whose program path names it, so the recorded actions tell which task acted. Made as
  // the data module makes every runner: paused, then resumed unless the task is inactive.
  std::shared_ptr<ScheduledTask> Add(std::int32_t id, Action type, Repeat sch, const char* date, const char* time,
                                     bool paused = false) {
    return Add(id, type, sch, date, time, RepeatRule{}, paused);
  }
  std::shared_ptr<ScheduledTask> Add(std::int32_t id, Action type, Repeat sch, const char* date, const char* time,
                                     const RepeatRule& repeat, bool paused = false) {
    const std::string tag = "task" + std::to_string(id);
    ruleIds_[tag] = id;
    auto task = scheduler_.CreateTask(
        Task{.id = id, .action = type, .repeat = sch, .dueDate = date, .dueTime = time, .program = tag, .rule = repeat},
        true);
    if (!paused) task->Resume();
    return task;
  }

  // Passes once a second from `from` to `to` inclusive, as the thread would, with the UI
  // thread answering after each.
  void Run(time_point from, time_point to, const std::function<void(time_point)>& each = nullptr) {
    for (time_point now = from; now <= to; now += std::chrono::seconds(1)) {
      clock_.Set(now);
      scheduler_.RunPass(now);
      scheduler_.WaitForActions();
      main_.RunPending();
      if (each) each(now);
    }
  }

  // Passes from each wake-up the scheduler chooses to the next, as its thread makes them, the
  // UI thread answering after each and every warning continued at once.
  std::vector<std::string> Wakes(time_point start, std::size_t most) {
    std::vector<std::string> wakes;
    for (time_point now = start; wakes.size() < most;) {
      const std::optional<time_point> wake = scheduler_.NextWake(now);
      if (!wake) {
        wakes.emplace_back("nothing");
        break;
      }
      now = *wake;
      const std::size_t warnings = warning_.shown.size(), actions = performed_.size();
      Run(now, now);
      const bool warned = warning_.shown.size() > warnings;
      if (warned) warning_.Close();
      wakes.push_back(Local(now) + (warned ? " warns" : performed_.size() > actions ? " acts" : " passes"));
    }
    return wakes;
  }

  // The real thread (after Start) asleep again after every change so far, the actions it
  // started done and the UI thread's calls made; the moment it sleeps until.
  std::optional<time_point> Settle() {
    do {
      clock_.NextSleep();
      scheduler_.WaitForActions();
    } while (main_.RunPending() > 0);
    return clock_.NextSleep();
  }

  std::vector<time_point> PerformedAt(std::int32_t id) const {
    std::vector<time_point> at;
    for (const auto& p : performed_) {
      if (p.taskId == id) at.push_back(p.at);
    }
    return at;
  }

  ScopedEnv tz_{"TZ", "Asia/Tehran"};
  ManualClock clock_{std::chrono::system_clock::time_point{}};
  QueuedMainThread main_;
  std::atomic<int> warningLead_{0};
  std::mutex mutex_;
  std::map<std::string, std::int32_t> ruleIds_;
  std::vector<Performed> performed_;
  bool actionThrows_ = false;
  bool actionTakesPlace_ = true;
  std::string refusal_ = "refused by the system";
  std::string wakeRefusal_;
  std::vector<std::string> wakeRefusals_;
  std::vector<std::int32_t> failed_;
  int modemTries_ = 0;
  int modemAnswersAt_ = 1;
  std::chrono::milliseconds modemTryTakes_{0};
  std::condition_variable modemTried_;
  std::vector<std::optional<time_point>> armed_;
  std::vector<std::int32_t> ended_;
  std::vector<std::pair<std::int32_t, std::int32_t>> counted_;  // task id, runs so far
  std::vector<std::int32_t> postponeEnded_;                     // task ids
  std::vector<HistoryEntry> recorded_;                          // what reached the UI thread for the history
  // The scheduler's holidays: the built-in days and what a test reads into it before adding tasks.
  std::shared_ptr<Holidays> holidays_ = std::make_shared<Holidays>();
  std::vector<std::string> log_;
  FakeWarning warning_;
  Scheduler scheduler_{clock_, main_, warningLead_, Services()};
};

}  // namespace zorvat::test
