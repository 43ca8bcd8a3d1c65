#include "core/scheduler/scheduler.h"

#include <algorithm>
#include <exception>

namespace zorvat {

Scheduler::Scheduler(const Clock& clock, MainThread& mainThread, const std::atomic<int>& snoozeSeconds,
                     SchedulerServices services)
    : FClock(clock), FMainThread(mainThread), FSnoozeSeconds(snoozeSeconds), FServices(std::move(services)) {}

Scheduler::~Scheduler() { Stop(); }

std::shared_ptr<TTask> Scheduler::CreateTask(std::int32_t taskId, TaskRule rule, bool paused) {
  auto task = std::make_shared<TTask>(*this, taskId, std::move(rule), paused);
  if (task->Ended()) {
    Ended(task);
    return task;
  }
  {
    const std::lock_guard lock(FTasksMutex);
    FTasks.push_back(task);
  }
  WakeChanged();
  return task;
}

void Scheduler::SetWarning(TaskWarning* warning) { FWarning.store(warning); }

void Scheduler::Start() {
  const std::lock_guard lock(FLoopMutex);
  if (FThread.joinable() || FStopping) return;
  FThread = std::thread([this] { Loop(); });
}

void Scheduler::Stop() {
  {
    const std::lock_guard lock(FLoopMutex);
    FStopping = true;
    FAlive->store(false);
  }
  FLoopWake.notify_all();
  if (FThread.joinable()) FThread.join();
  WaitForActions();
}

void Scheduler::Loop() {
  std::unique_lock lock(FLoopMutex);
  while (!FStopping) {
    const time_point now = FClock.Now();
    lock.unlock();
    RunPass(now);
    lock.lock();
    // Just past the next second boundary of the clock, so a minute's first pass comes at its
    // start. The wait is a duration: the clock need not be the system's.
    const time_point current = FClock.Now();
    const auto next = std::chrono::ceil<std::chrono::seconds>(current + std::chrono::milliseconds(1));
    FLoopWake.wait_for(lock, next - current, [this] { return FStopping; });
  }
}

void Scheduler::RunPass(time_point now) {
  ReapWorkers();
  const SolarMoment local = ToSolarMoment(now);
  const int snooze = SnoozeSeconds();
  std::vector<std::pair<std::shared_ptr<TTask>, TTask::Step>> steps;
  {
    const std::lock_guard lock(FTasksMutex);
    std::erase_if(FTasks, [](const std::shared_ptr<TTask>& task) { return task->Ended(); });
    for (const auto& task : FTasks) {
      try {
        const TTask::Step step = task->Pass(now, local, snooze);
        if (step != TTask::Step::None) steps.emplace_back(task, step);
      } catch (const std::exception& e) {
        Log("task " + std::to_string(task->TaskID()) + ": " + e.what());
      }
    }
  }
  bool wakeChanged = false;
  for (const auto& [task, step] : steps) {
    switch (step) {
      case TTask::Step::Warn:
        Warn(task);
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
    wakeChanged = wakeChanged || task->TaskType() == ttPowerOn;
  }
  if (wakeChanged) WakeChanged();
}

void Scheduler::Warn(const std::shared_ptr<TTask>& task) {
  FMainThread.Post([this, alive = FAlive, weak = std::weak_ptr<TTask>(task)] {
    const auto runner = weak.lock();
    if (!runner || !alive->load()) return;
    TaskWarning* const warning = FWarning.load();
    // Only one warning is on screen at a time; the others try again in their next pass.
    const bool shown = warning != nullptr && !warning->IsWarningShown();
    runner->WarningTaken(shown);
    if (shown) warning->ShowWarning(runner, [runner] { runner->WarningClosed(); });
  });
}

void Scheduler::Act(const std::shared_ptr<TTask>& task) {
  const std::lock_guard lock(FWorkersMutex);
  ++FRunning;
  FWorkers.emplace_back([this, task] {
    bool failed = false;
    try {
      task->PerformAction();
    } catch (const std::exception& e) {
      failed = true;
      Log("task " + std::to_string(task->TaskID()) + ": the action failed: " + e.what());
    }
    if (task->ActionDone(failed)) Ended(task);
    if (task->TaskType() == ttPowerOn) WakeChanged();
    const std::lock_guard done(FWorkersMutex);
    FFinished.push_back(std::this_thread::get_id());
    --FRunning;
    FWorkersIdle.notify_all();
  });
}

void Scheduler::Ended(const std::shared_ptr<TTask>& task) {
  FMainThread.Post([this, alive = FAlive, task] {
    // At exit the runners stop and every row stays.
    if (alive->load() && FServices.taskEnded) FServices.taskEnded(task);
  });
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

void Scheduler::WakeChanged() {
  // At exit the runners stop one by one; the timer dies with the process anyway.
  if (!FAlive->load()) return;
  const std::lock_guard wakeLock(FWakeMutex);
  std::optional<time_point> earliest;
  {
    const std::lock_guard lock(FTasksMutex);
    for (const auto& task : FTasks) {
      const auto wake = task->PendingWake();
      if (wake && (!earliest || *wake < *earliest)) earliest = wake;
    }
  }
  if (FArmedWake && *FArmedWake == earliest) return;
  FArmedWake = earliest;
  if (FServices.armWakeTimer) FServices.armWakeTimer(earliest);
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
