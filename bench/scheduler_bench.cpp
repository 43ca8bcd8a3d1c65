// The scheduler's cost: wake-ups and CPU time while idle, memory per runner, and how soon
// after the start of a minute the actions due in it begin. Runs on the real thread, asleep on
// the kernel's clock, shifted so that the minute under test begins two seconds after the start.

#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/calendar/holidays.h"
#include "core/scheduler/scheduler.h"
#include "fakes/queued_main_thread.h"

namespace {

using namespace std::chrono;
using zorvat::Scheduler;
using zorvat::Task;

// The system's clock moved by `shift`; its timers sleep on the system's, moved back.
class ShiftedClock final : public zorvat::Clock {
 public:
  explicit ShiftedClock(system_clock::duration shift) : shift_(shift) {}
  time_point Now() const override { return system_clock::now() + shift_; }
  std::unique_ptr<zorvat::WallTimer> MakeTimer() const override {
    return std::make_unique<Timer>(zorvat::SystemClock().MakeTimer(), shift_);
  }

 private:
  class Timer final : public zorvat::WallTimer {
   public:
    Timer(std::unique_ptr<zorvat::WallTimer> system, system_clock::duration shift)
        : system_(std::move(system)), shift_(shift) {}
    Wake SleepUntil(std::optional<time_point> until) override {
      return system_->SleepUntil(until ? std::optional(*until - shift_) : std::nullopt);
    }
    void WakeUp() override { system_->WakeUp(); }

   private:
    std::unique_ptr<zorvat::WallTimer> system_;
    system_clock::duration shift_;
  };

  system_clock::duration shift_;
};

// Context switches of every thread of this process so far.
long ContextSwitches() {
  long total = 0;
  for (const auto& thread : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream status(thread.path() / "status");
    std::string line;
    while (std::getline(status, line)) {
      if (line.rfind("voluntary_ctxt_switches:", 0) == 0 || line.rfind("nonvoluntary_ctxt_switches:", 0) == 0) {
        total += std::stol(line.substr(line.find(':') + 1));
      }
    }
  }
  return total;
}

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

std::size_t HeapInUse() { return mallinfo2().uordblks; }

// Official holidays of a file besides the built-in ones, for the rules that skip them.
std::shared_ptr<const zorvat::Holidays> SomeHolidays(const std::string& extra = "") {
  auto holidays = std::make_shared<zorvat::Holidays>();
  holidays->Read("1404/04/14 a\n1404/04/15 b\n1405/04/03 c\n1405/04/04 d\n1406/03/24 e\n" + extra);
  return holidays;
}

// The rules of the task list, one after another: the four original ones, weekly on three days,
// working days without the official holidays, the month's last day off the holidays, the first
// Saturday of every second month on Saturday-to-Thursday working days.
Task RuleOfKind(int kind, const zorvat::SolarMoment& due, zorvat::Action action) {
  using namespace zorvat;
  switch (kind % 8) {
    case 4: {
      RepeatRule rule;
      rule.weekDays = 1 << wdSaturday | 1 << wdMonday | 1 << wdWednesday;
      return {.action = action, .repeat = Repeat::Weekly, .dueDate = due.date, .dueTime = due.clock, .rule = rule};
    }
    case 5: {
      RepeatRule rule;
      rule.workDays = wkSaturdayToWednesday;
      rule.skipHolidays = true;
      return {.action = action, .repeat = Repeat::Daily, .dueDate = due.date, .dueTime = due.clock, .rule = rule};
    }
    case 6: {
      RepeatRule rule;
      rule.skipHolidays = true;
      return {
          .action = action, .repeat = Repeat::MonthLastDay, .dueDate = due.date, .dueTime = due.clock, .rule = rule};
    }
    case 7: {
      RepeatRule rule;
      rule.every = 2;
      rule.nthWeek = 1;
      rule.nthWeekday = wdSaturday;
      rule.workDays = wkSaturdayToThursday;
      return {
          .action = action, .repeat = Repeat::MonthNthWeekday, .dueDate = due.date, .dueTime = due.clock, .rule = rule};
    }
    default:
      return {.action = action,
              .repeat = static_cast<Repeat>(CodeOf(Repeat::Once) + kind % 8),
              .dueDate = due.date,
              .dueTime = due.clock};
  }
}

void Idle(int tasks, int seconds) {
  const ShiftedClock clock(system_clock::duration::zero());
  zorvat::QueuedMainThread main;
  std::atomic<int> warningLead{60};
  zorvat::SchedulerServices services;
  services.holidays = SomeHolidays();
  Scheduler scheduler(clock, main, warningLead, services);
  const std::size_t heapBefore = HeapInUse();
  std::vector<std::shared_ptr<zorvat::ScheduledTask>> keep;
  keep.reserve(static_cast<std::size_t>(tasks));
  // Tasks of every repeat rule due half a day from now: none falls due, or warns, while we
  // measure.
  const zorvat::SolarMoment due = zorvat::ToSolarMoment(clock.Now() + hours(12));
  for (int i = 0; i < tasks; ++i) {
    Task task = RuleOfKind(i, due, zorvat::Action::Restart);
    task.id = i + 1;
    keep.push_back(scheduler.CreateTask(task, false));
  }
  const double perTask = static_cast<double>(HeapInUse() - heapBefore) / tasks;

  scheduler.Start();
  std::this_thread::sleep_for(milliseconds(1500));
  const long switchesBefore = ContextSwitches();
  const double cpuBefore = CpuSeconds();
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  const double cpu = CpuSeconds() - cpuBefore;
  const long switches = ContextSwitches() - switchesBefore - 1;  // our own wake-up from sleep
  scheduler.Stop();
  std::printf("%6d tasks: %5.2f wake-ups/s, %7.1f ms CPU per idle minute, %6.0f bytes per runner\n", tasks,
              static_cast<double>(switches) / seconds, cpu * 1000.0 * 60.0 / seconds, perTask);
}

void DueTogether(int tasks) {
  // The minute under test starts two seconds from now on this clock.
  const auto real = system_clock::now();
  const auto target = ceil<minutes>(real) + minutes(1);
  const auto shift = target - (real + std::chrono::seconds(2));
  const ShiftedClock clock(duration_cast<system_clock::duration>(shift));
  zorvat::QueuedMainThread main;
  std::atomic<int> warningLead{0};
  std::mutex mutex;
  std::vector<double> delays;
  zorvat::SchedulerServices services;
  services.systemAction = [&](const Task&) {
    const double delay = duration<double, std::milli>(clock.Now() - target).count();
    const std::lock_guard lock(mutex);
    delays.push_back(delay);
    return true;
  };
  const zorvat::SolarMoment due = zorvat::ToSolarMoment(target);
  // Today is no holiday for this run, whatever the calendar says: every task acts.
  services.holidays = SomeHolidays("-" + due.date + "\n");
  Scheduler scheduler(clock, main, warningLead, services);
  std::vector<std::shared_ptr<zorvat::ScheduledTask>> keep;
  // Daily tasks, weekly ones on every day and daily ones that skip the official holidays.
  for (int i = 0; i < tasks; ++i) {
    Task task{.id = i + 1,
              .action = zorvat::Action::RunProgram,
              .repeat = zorvat::Repeat::Daily,
              .dueDate = due.date,
              .dueTime = due.clock};
    if (i % 4 == 1) {
      task.repeat = zorvat::Repeat::Weekly;
      task.rule.weekDays = 0x7f;
    }
    if (i % 4 == 3) task.rule.skipHolidays = true;
    keep.push_back(scheduler.CreateTask(task, false));
  }
  scheduler.Start();
  std::this_thread::sleep_for(std::chrono::seconds(4));
  scheduler.Stop();
  std::sort(delays.begin(), delays.end());
  if (delays.size() != static_cast<std::size_t>(tasks)) {
    std::printf("%d tasks due in one minute: only %zu actions ran\n", tasks, delays.size());
    return;
  }
  std::printf("%d tasks due in one minute: actions began %.2f ms (first), %.2f ms (median), %.2f ms (last) "
              "after the minute's start\n",
              tasks, delays.front(), delays[delays.size() / 2], delays.back());
}

}  // namespace

int main() {
  std::printf("idle, measured over 20 s on every thread of the process:\n");
  for (const int tasks : {10, 1000, 10000}) Idle(tasks, 20);
  DueTogether(100);
  return 0;
}
