#include "core/scheduler/scheduler.h"

#include <time.h>

#include <algorithm>
#include <exception>
#include <utility>

namespace zorvat {

Scheduler::Scheduler(const Clock& clock, MainThread& mainThread, const std::atomic<int>& warningLeadSeconds,
                     SchedulerServices services)
    : clock_(clock), mainThread_(mainThread), warningLeadSeconds_(warningLeadSeconds), services_(std::move(services)) {}

Scheduler::~Scheduler() { Stop(); }

std::shared_ptr<ScheduledTask> Scheduler::CreateTask(Task values, bool paused) {
  auto task = std::make_shared<ScheduledTask>(*this, std::move(values), paused);
  PostponeDropped(task);
  if (!passed_.load()) task->AtStart();
  if (task->Ended()) {
    Ended(task);
    return task;
  }
  {
    // Not into tasks_, which a pass holds for its whole length: an import of thousands would
    // wait for a pass over all the others at every task.
    const std::lock_guard lock(addedMutex_);
    added_.push_back(task);
  }
  // A new task can only bring the wake moment nearer: no need to look at every other one,
  // which made a start with many tasks take quadratic time.
  if (const auto wake = task->PendingWake()) WakeChanged(wake);
  Reschedule();
  return task;
}

void Scheduler::AdoptAdded() {
  const std::lock_guard lock(addedMutex_);
  tasks_.insert(tasks_.end(), std::make_move_iterator(added_.begin()), std::make_move_iterator(added_.end()));
  added_.clear();
}

void Scheduler::SetWarning(TaskWarning* warning) { warning_.store(warning); }

void Scheduler::SetLastRecorded(std::map<std::int32_t, time_point> lastRecorded) {
  const std::lock_guard lock(tasksMutex_);
  lastRecorded_ = std::move(lastRecorded);
}

// Called by a runner's pass, with tasksMutex_ held.
std::optional<Scheduler::time_point> Scheduler::LastRecorded(std::int32_t taskId) {
  const auto found = lastRecorded_.find(taskId);
  if (found == lastRecorded_.end()) return std::nullopt;
  return found->second;
}

void Scheduler::Start() {
  const std::lock_guard lock(loopMutex_);
  if (thread_.joinable() || stopping_) return;
  timer_ = clock_.MakeTimer();
  thread_ = std::thread([this] { Loop(); });
}

void Scheduler::Stop() {
  {
    const std::lock_guard lock(loopMutex_);
    stopping_ = true;
    alive_->store(false);
    if (timer_) timer_->WakeUp();
  }
  actionsStop_.request_stop();
  if (thread_.joinable()) thread_.join();
  WaitForActions();
  RunKept();
}

void Scheduler::Keep(std::function<void()> work) {
  {
    const std::lock_guard lock(keptMutex_);
    kept_.push_back(std::move(work));
  }
  mainThread_.Post([this, alive = alive_] {
    if (alive->load()) RunKept();
  });
}

void Scheduler::RunKept() {
  std::vector<std::function<void()>> kept;
  {
    const std::lock_guard lock(keptMutex_);
    kept.swap(kept_);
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
  const std::lock_guard lock(loopMutex_);
  if (timer_) timer_->WakeUp();
}

bool Scheduler::Stopping() {
  const std::lock_guard lock(loopMutex_);
  return stopping_;
}

void Scheduler::Loop() {
  bool zoneChanged = false;
  while (!Stopping()) {
    // The C library reads the zone again before any local time is made from it.
    if (zoneChanged) ::tzset();
    const time_point now = clock_.Now();
    Pass(now, zoneChanged);
    zoneChanged = timer_->SleepUntil(NextWake(now)) == WallTimer::Wake::ZoneChanged;
  }
}

void Scheduler::RunPass(time_point now) { Pass(now, false); }

std::optional<Scheduler::time_point> Scheduler::NextWake(time_point now) {
  const int lead = WarningLeadSeconds();
  std::optional<time_point> earliest;
  const std::lock_guard lock(tasksMutex_);
  AdoptAdded();
  for (const auto& task : tasks_) {
    const auto next = task->NextEvent(now, lead);
    if (next && (!earliest || *next < *earliest)) earliest = next;
  }
  return earliest;
}

void Scheduler::Pass(time_point now, bool zoneChanged) {
  ReapWorkers();
  const int lead = WarningLeadSeconds();
  std::vector<std::pair<std::shared_ptr<ScheduledTask>, ScheduledTask::Step>> steps;
  std::vector<std::pair<std::shared_ptr<ScheduledTask>, time_point>> missedRuns;
  {
    const std::lock_guard lock(tasksMutex_);
    // The wall clock set back, or local times moved to other instants: every runner looks for
    // its occurrence again from now, as at a fresh start.
    const bool recompute = zoneChanged || (lastPass_ && now < *lastPass_);
    lastPass_ = now;
    passed_.store(true);
    AdoptAdded();
    std::erase_if(tasks_, [](const std::shared_ptr<ScheduledTask>& task) { return task->Ended(); });
    for (const auto& task : tasks_) {
      try {
        std::optional<time_point> missed;
        const ScheduledTask::Step step = task->Pass(now, lead, recompute, missed);
        if (missed) missedRuns.emplace_back(task, *missed);
        if (step != ScheduledTask::Step::None) steps.emplace_back(task, step);
      } catch (const std::exception& e) {
        Log("task " + std::to_string(task->TaskID()) + ": " + e.what());
      }
    }
  }
  for (const auto& [task, moment] : missedRuns) Record(task, HistoryResult::Missed, {}, moment);
  bool wakeChanged = false;
  std::vector<std::shared_ptr<ScheduledTask>> warnings;
  for (const auto& [task, step] : steps) {
    switch (step) {
      case ScheduledTask::Step::Warn:
        warnings.push_back(task);
        break;
      case ScheduledTask::Step::Act:
        Act(task);
        break;
      case ScheduledTask::Step::Ended:
        Ended(task);
        break;
      case ScheduledTask::Step::Moved:
      case ScheduledTask::Step::None:
        break;
    }
    PostponeDropped(task);
    wakeChanged = wakeChanged || task->TaskAction() == Action::PowerOn;
  }
  if (!warnings.empty()) Warn(std::move(warnings));
  if (wakeChanged) WakeChanged();
}

void Scheduler::OnWorker(std::function<void()> work) {
  const std::lock_guard lock(workersMutex_);
  ++running_;
  workers_.emplace_back([this, work = std::move(work)] {
    work();
    const std::lock_guard done(workersMutex_);
    finished_.push_back(std::this_thread::get_id());
    --running_;
    workersIdle_.notify_all();
  });
}

void Scheduler::Warn(std::vector<std::shared_ptr<ScheduledTask>> tasks) {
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
      mainThread_.Post([this, alive = alive_, weak = std::weak_ptr<ScheduledTask>(task), description] {
        const auto runner = weak.lock();
        if (!runner || !alive->load()) return;
        TaskWarning* const warning = warning_.load();
        // Only one warning is on screen at a time; the others try again in their next pass.
        const bool shown = warning != nullptr && !warning->IsWarningShown();
        runner->WarningTaken(shown);
        if (shown) warning->ShowWarning(runner, description, [runner] { runner->WarningClosed(); });
      });
    }
  });
}

void Scheduler::Act(const std::shared_ptr<ScheduledTask>& task) {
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
      mainThread_.Post([this, alive = alive_, task] {
        if (alive->load() && services_.actionFailed) services_.actionFailed(task);
      });
    }
    if (task->TaskAction() == Action::PowerOn) WakeChanged();
    Reschedule();
  });
}

void Scheduler::Ended(const std::shared_ptr<ScheduledTask>& task) {
  if (task->Missed()) {
    const Task values = task->Snapshot();
    Record(task, HistoryResult::Missed, {}, FromSolarMoment({values.dueDate, values.dueTime}));
  }
  mainThread_.Post([this, alive = alive_, task] {
    // At exit the runners stop and every row stays.
    if (alive->load() && services_.taskEnded) services_.taskEnded(task);
  });
}

void Scheduler::Record(const std::shared_ptr<ScheduledTask>& task, HistoryResult result, std::string reason,
                       std::optional<time_point> moment) {
  if (!services_.record) return;
  HistoryEntry entry;
  entry.taskId = task->TaskID();
  entry.taskType = CodeOf(task->TaskAction());
  entry.result = result;
  entry.reason = std::move(reason);
  entry.moment = moment;
  try {
    // As the row describes it, without asking the system anything.
    entry.description = task->GetDescription(PowerPermissions{});
  } catch (const std::exception& e) {
    Log("task " + std::to_string(entry.taskId) + ": " + e.what());
  }
  Keep([this, entry = std::move(entry)] { services_.record(entry); });
}

void Scheduler::Counted(const std::shared_ptr<ScheduledTask>& task) {
  Keep([this, id = task->TaskID(), count = task->RunCount()] {
    if (services_.runCounted) services_.runCounted(id, count);
  });
}

void Scheduler::PostponeDropped(const std::shared_ptr<ScheduledTask>& task) {
  if (!task->TakePostponeDropped()) return;
  Keep([this, id = task->TaskID()] {
    if (services_.postponeEnded) services_.postponeEnded(id);
  });
}

const Holidays& Scheduler::HolidayCalendar() const {
  static const Holidays builtIn;
  return services_.holidays ? *services_.holidays : builtIn;
}

void Scheduler::WaitForActions() {
  std::unique_lock lock(workersMutex_);
  workersIdle_.wait(lock, [this] { return running_ == 0; });
  lock.unlock();
  ReapWorkers();
}

void Scheduler::ReapWorkers() {
  std::list<std::thread> finished;
  {
    const std::lock_guard lock(workersMutex_);
    for (auto it = workers_.begin(); it != workers_.end();) {
      const auto done = std::find(finished_.begin(), finished_.end(), it->get_id());
      if (done == finished_.end()) {
        ++it;
        continue;
      }
      finished_.erase(done);
      finished.splice(finished.end(), workers_, it++);
    }
  }
  for (auto& worker : finished) worker.join();
}

void Scheduler::BeforeSleep() {
  std::vector<std::shared_ptr<ScheduledTask>> powerOn;
  {
    const std::lock_guard lock(tasksMutex_);
    AdoptAdded();
    for (const auto& task : tasks_) {
      if (task->TaskAction() == Action::PowerOn) powerOn.push_back(task);
    }
  }
  for (const auto& task : powerOn) task->SetNextRun();
  {
    // The machine may have used the alarm already: arm it again even when nothing changed.
    const std::lock_guard lock(wakeMutex_);
    armedWake_.reset();
  }
  WakeChanged();
}

void Scheduler::TaskChanged(bool wakeMayChange) {
  if (wakeMayChange) WakeChanged();
  Reschedule();
}

void Scheduler::WakeChanged(std::optional<time_point> added) {
  // At exit the runners stop one by one; the timer dies with the process anyway.
  if (!alive_->load()) return;
  const std::lock_guard wakeLock(wakeMutex_);
  std::optional<time_point> earliest;
  if (added && armedWake_) {
    // The armed moment is the earliest of the others.
    earliest = *armedWake_ && **armedWake_ < *added ? **armedWake_ : *added;
  } else {
    const std::lock_guard lock(tasksMutex_);
    AdoptAdded();
    for (const auto& task : tasks_) {
      const auto wake = task->PendingWake();
      if (wake && (!earliest || *wake < *earliest)) earliest = wake;
    }
  }
  if (armedWake_ && *armedWake_ == earliest) return;
  armedWake_ = earliest;
  if (!services_.armWakeTimer) return;
  const std::string refusal = services_.armWakeTimer(earliest);
  if (refusal.empty()) return;
  Log("the wake timer: " + refusal);
  // The user hears of it once a run: the reason does not change from one task to the next.
  if (std::exchange(wakeRefusalTold_, true)) return;
  mainThread_.Post([this, alive = alive_, refusal] {
    if (alive->load() && services_.wakeRefused) services_.wakeRefused(refusal);
  });
}

PowerPermissions Scheduler::Permissions(Action action) const {
  const auto ask = [](const std::function<bool()>& query) { return !query || query(); };
  PowerPermissions permissions;
  if (action == Action::Restart || action == Action::Shutdown)
    permissions.shutdown = ask(services_.permissions.shutdown);
  if (action == Action::Standby) permissions.suspend = ask(services_.permissions.suspend);
  if (action == Action::Hibernate) permissions.hibernate = ask(services_.permissions.hibernate);
  return permissions;
}

void Scheduler::Log(const std::string& message) const {
  if (services_.log) services_.log(message);
}

}  // namespace zorvat
