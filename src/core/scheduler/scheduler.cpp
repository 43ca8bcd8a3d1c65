#include "core/scheduler/scheduler.h"

#include <time.h>

#include <algorithm>
#include <exception>
#include <utility>

namespace zorvat {

Scheduler::Scheduler(const Clock& clock, MainThread& mainThread, const std::atomic<int>& snoozeSeconds,
                     SchedulerServices services)
    : FClock(clock), FMainThread(mainThread), FSnoozeSeconds(snoozeSeconds), FServices(std::move(services)) {}

Scheduler::~Scheduler() { Stop(); }

std::shared_ptr<TTask> Scheduler::CreateTask(std::int32_t taskId, TaskRule rule, bool paused) {
  auto task = std::make_shared<TTask>(*this, taskId, std::move(rule), paused);
  PostponeDropped(task);
  bool atStart = false;
  {
    const std::lock_guard lock(FTasksMutex);
    atStart = !FLastPass.has_value();
  }
  if (atStart) task->AtStart();
  if (task->Ended()) {
    Ended(task);
    return task;
  }
  {
    const std::lock_guard lock(FTasksMutex);
    FTasks.push_back(task);
  }
  // A new task can only bring the wake moment nearer: no need to look at every other one,
  // which made a start with many tasks take quadratic time.
  if (const auto wake = task->PendingWake()) WakeChanged(wake);
  Reschedule();
  return task;
}

void Scheduler::SetWarning(TaskWarning* warning) { FWarning.store(warning); }

void Scheduler::SetLastRecorded(std::map<std::int32_t, time_point> lastRecorded) {
  const std::lock_guard lock(FTasksMutex);
  FLastRecorded = std::move(lastRecorded);
}

// Called by a runner's pass, with FTasksMutex held.
std::optional<Scheduler::time_point> Scheduler::LastRecorded(std::int32_t taskId) {
  const auto found = FLastRecorded.find(taskId);
  if (found == FLastRecorded.end()) return std::nullopt;
  return found->second;
}

void Scheduler::Start() {
  const std::lock_guard lock(FLoopMutex);
  if (FThread.joinable() || FStopping) return;
  FTimer = FClock.MakeTimer();
  FThread = std::thread([this] { Loop(); });
}

void Scheduler::Stop() {
  {
    const std::lock_guard lock(FLoopMutex);
    FStopping = true;
    FAlive->store(false);
    if (FTimer) FTimer->WakeUp();
  }
  FActionsStop.request_stop();
  if (FThread.joinable()) FThread.join();
  WaitForActions();
  RunKept();
}

void Scheduler::Keep(std::function<void()> work) {
  {
    const std::lock_guard lock(FKeptMutex);
    FKept.push_back(std::move(work));
  }
  FMainThread.Post([this, alive = FAlive] {
    if (alive->load()) RunKept();
  });
}

void Scheduler::RunKept() {
  std::vector<std::function<void()>> kept;
  {
    const std::lock_guard lock(FKeptMutex);
    kept.swap(FKept);
  }
  for (const auto& work : kept) {
    try {
      work();
    } catch (const std::exception& e) {
      Log(std::string("recording a run: ") + e.what());
    }
  }
}

void Scheduler::Reschedule() {
  const std::lock_guard lock(FLoopMutex);
  if (FTimer) FTimer->WakeUp();
}

bool Scheduler::Stopping() {
  const std::lock_guard lock(FLoopMutex);
  return FStopping;
}

void Scheduler::Loop() {
  bool zoneChanged = false;
  while (!Stopping()) {
    // The C library reads the zone again before any local time is made from it.
    if (zoneChanged) ::tzset();
    const time_point now = FClock.Now();
    Pass(now, zoneChanged);
    zoneChanged = FTimer->SleepUntil(NextWake(now)) == WallTimer::Wake::ZoneChanged;
  }
}

void Scheduler::RunPass(time_point now) { Pass(now, false); }

std::optional<Scheduler::time_point> Scheduler::NextWake(time_point now) {
  const int snooze = SnoozeSeconds();
  std::optional<time_point> earliest;
  const std::lock_guard lock(FTasksMutex);
  for (const auto& task : FTasks) {
    const auto next = task->NextEvent(now, snooze);
    if (next && (!earliest || *next < *earliest)) earliest = next;
  }
  return earliest;
}

void Scheduler::Pass(time_point now, bool zoneChanged) {
  ReapWorkers();
  const int snooze = SnoozeSeconds();
  std::vector<std::pair<std::shared_ptr<TTask>, TTask::Step>> steps;
  std::vector<std::pair<std::shared_ptr<TTask>, time_point>> missedRuns;
  {
    const std::lock_guard lock(FTasksMutex);
    // The wall clock set back, or local times moved to other instants: every runner looks for
    // its occurrence again from now, as at a fresh start.
    const bool recompute = zoneChanged || (FLastPass && now < *FLastPass);
    FLastPass = now;
    std::erase_if(FTasks, [](const std::shared_ptr<TTask>& task) { return task->Ended(); });
    for (const auto& task : FTasks) {
      try {
        std::optional<time_point> missed;
        const TTask::Step step = task->Pass(now, snooze, recompute, missed);
        if (missed) missedRuns.emplace_back(task, *missed);
        if (step != TTask::Step::None) steps.emplace_back(task, step);
      } catch (const std::exception& e) {
        Log("task " + std::to_string(task->TaskID()) + ": " + e.what());
      }
    }
  }
  for (const auto& [task, moment] : missedRuns) Record(task, HistoryResult::Missed, {}, moment);
  bool wakeChanged = false;
  std::vector<std::shared_ptr<TTask>> warnings;
  for (const auto& [task, step] : steps) {
    switch (step) {
      case TTask::Step::Warn:
        warnings.push_back(task);
        break;
      case TTask::Step::Act:
        Act(task);
        break;
      case TTask::Step::Ended:
        Ended(task);
        break;
      case TTask::Step::Moved:
      case TTask::Step::None:
        break;
    }
    PostponeDropped(task);
    wakeChanged = wakeChanged || task->TaskType() == ttPowerOn;
  }
  if (!warnings.empty()) Warn(std::move(warnings));
  if (wakeChanged) WakeChanged();
}

void Scheduler::OnWorker(std::function<void()> work) {
  const std::lock_guard lock(FWorkersMutex);
  ++FRunning;
  FWorkers.emplace_back([this, work = std::move(work)] {
    work();
    const std::lock_guard done(FWorkersMutex);
    FFinished.push_back(std::this_thread::get_id());
    --FRunning;
    FWorkersIdle.notify_all();
  });
}

void Scheduler::Warn(std::vector<std::shared_ptr<TTask>> tasks) {
  // A description may ask the system for a permission, which can take long: never on the UI
  // thread, and not on the thread that keeps the other tasks' time. The warnings of one pass
  // reach the window in the order of the tasks.
  OnWorker([this, tasks = std::move(tasks)] {
    for (const auto& task : tasks) {
      std::string description;
      try {
        description = task->GetDescription();
      } catch (const std::exception& e) {
        Log("task " + std::to_string(task->TaskID()) + ": " + e.what());
      }
      FMainThread.Post([this, alive = FAlive, weak = std::weak_ptr<TTask>(task), description] {
        const auto runner = weak.lock();
        if (!runner || !alive->load()) return;
        TaskWarning* const warning = FWarning.load();
        // Only one warning is on screen at a time; the others try again in their next pass.
        const bool shown = warning != nullptr && !warning->IsWarningShown();
        runner->WarningTaken(shown);
        if (shown) warning->ShowWarning(runner, description, [runner] { runner->WarningClosed(); });
      });
    }
  });
}

void Scheduler::Act(const std::shared_ptr<TTask>& task) {
  OnWorker([this, task] {
    ActionResult result;
    try {
      result = task->PerformAction();
      if (!result.done) {
        Log("task " + std::to_string(task->TaskID()) + ": the action did not take place: " + result.reason);
      }
    } catch (const std::exception& e) {
      result = {false, e.what()};
      Log("task " + std::to_string(task->TaskID()) + ": the action failed: " + e.what());
    }
    const bool done = result.done;
    const bool ended = task->ActionDone(!done);
    Record(task, done ? HistoryResult::Performed : HistoryResult::Failed, std::move(result.reason));
    Counted(task);
    PostponeDropped(task);
    if (ended) Ended(task);
    if (!done) {
      FMainThread.Post([this, alive = FAlive, task] {
        if (alive->load() && FServices.actionFailed) FServices.actionFailed(task);
      });
    }
    if (task->TaskType() == ttPowerOn) WakeChanged();
    Reschedule();
  });
}

void Scheduler::Ended(const std::shared_ptr<TTask>& task) {
  if (task->Missed()) {
    const TaskRule rule = task->Rule();
    Record(task, HistoryResult::Missed, {}, FromSolarMoment({rule.dueDate, rule.dueTime}));
  }
  FMainThread.Post([this, alive = FAlive, task] {
    // At exit the runners stop and every row stays.
    if (alive->load() && FServices.taskEnded) FServices.taskEnded(task);
  });
}

void Scheduler::Record(const std::shared_ptr<TTask>& task, HistoryResult result, std::string reason,
                       std::optional<time_point> moment) {
  if (!FServices.record) return;
  HistoryEntry entry;
  entry.taskId = task->TaskID();
  entry.taskType = task->TaskType();
  entry.result = result;
  entry.reason = std::move(reason);
  entry.moment = moment;
  try {
    // As the row describes it, without asking the system anything.
    entry.description = task->GetDescription(PowerPermissions{});
  } catch (const std::exception& e) {
    Log("task " + std::to_string(entry.taskId) + ": " + e.what());
  }
  Keep([this, entry = std::move(entry)] { FServices.record(entry); });
}

void Scheduler::Counted(const std::shared_ptr<TTask>& task) {
  Keep([this, id = task->TaskID(), count = task->RunCount()] {
    if (FServices.runCounted) FServices.runCounted(id, count);
  });
}

void Scheduler::PostponeDropped(const std::shared_ptr<TTask>& task) {
  if (!task->TakePostponeDropped()) return;
  Keep([this, id = task->TaskID()] {
    if (FServices.postponeEnded) FServices.postponeEnded(id);
  });
}

const Holidays& Scheduler::HolidayCalendar() const {
  static const Holidays builtIn;
  return FServices.holidays ? *FServices.holidays : builtIn;
}

void Scheduler::WaitForActions() {
  std::unique_lock lock(FWorkersMutex);
  FWorkersIdle.wait(lock, [this] { return FRunning == 0; });
  lock.unlock();
  ReapWorkers();
}

void Scheduler::ReapWorkers() {
  std::list<std::thread> finished;
  {
    const std::lock_guard lock(FWorkersMutex);
    for (auto it = FWorkers.begin(); it != FWorkers.end();) {
      const auto done = std::find(FFinished.begin(), FFinished.end(), it->get_id());
      if (done == FFinished.end()) {
        ++it;
        continue;
      }
      FFinished.erase(done);
      finished.splice(finished.end(), FWorkers, it++);
    }
  }
  for (auto& worker : finished) worker.join();
}

void Scheduler::BeforeSleep() {
  std::vector<std::shared_ptr<TTask>> powerOn;
  {
    const std::lock_guard lock(FTasksMutex);
    for (const auto& task : FTasks) {
      if (task->TaskType() == ttPowerOn) powerOn.push_back(task);
    }
  }
  for (const auto& task : powerOn) task->SetNextRun();
  {
    // The machine may have used the alarm already: arm it again even when nothing changed.
    const std::lock_guard lock(FWakeMutex);
    FArmedWake.reset();
  }
  WakeChanged();
}

void Scheduler::TaskChanged(bool wakeMayChange) {
  if (wakeMayChange) WakeChanged();
  Reschedule();
}

void Scheduler::WakeChanged(std::optional<time_point> added) {
  // At exit the runners stop one by one; the timer dies with the process anyway.
  if (!FAlive->load()) return;
  const std::lock_guard wakeLock(FWakeMutex);
  std::optional<time_point> earliest;
  if (added && FArmedWake) {
    // The armed moment is the earliest of the others.
    earliest = *FArmedWake && **FArmedWake < *added ? **FArmedWake : *added;
  } else {
    const std::lock_guard lock(FTasksMutex);
    for (const auto& task : FTasks) {
      const auto wake = task->PendingWake();
      if (wake && (!earliest || *wake < *earliest)) earliest = wake;
    }
  }
  if (FArmedWake && *FArmedWake == earliest) return;
  FArmedWake = earliest;
  if (!FServices.armWakeTimer) return;
  const std::string refusal = FServices.armWakeTimer(earliest);
  if (refusal.empty()) return;
  Log("the wake timer: " + refusal);
  // The user hears of it once a run: the reason does not change from one task to the next.
  if (std::exchange(FWakeRefusalTold, true)) return;
  FMainThread.Post([this, alive = FAlive, refusal] {
    if (alive->load() && FServices.wakeRefused) FServices.wakeRefused(refusal);
  });
}

PowerPermissions Scheduler::Permissions(std::uint8_t taskType) const {
  const auto ask = [](const std::function<bool()>& query) { return !query || query(); };
  PowerPermissions permissions;
  if (taskType == ttRestart || taskType == ttShutdown) permissions.shutdown = ask(FServices.permissions.shutdown);
  if (taskType == ttStandby) permissions.suspend = ask(FServices.permissions.suspend);
  if (taskType == ttHibernate) permissions.hibernate = ask(FServices.permissions.hibernate);
  return permissions;
}

void Scheduler::Log(const std::string& message) const {
  if (FServices.log) FServices.log(message);
}

}  // namespace zorvat
