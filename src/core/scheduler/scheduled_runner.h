#pragma once
// The data module's view of a runner: ScheduledTask behind the store's TaskRunner interface, and the
// factory that makes runners on the scheduler. Also the end of a runner that ends by itself.

#include <memory>

#include "core/scheduler/scheduler.h"
#include "core/store/data_module.h"
#include "core/store/task_runner_interface.h"

namespace zorvat {

class ScheduledTaskRunner final : public TaskRunner {
 public:
  explicit ScheduledTaskRunner(std::shared_ptr<ScheduledTask> task) : task_(std::move(task)) {}
  // Stops the runner: it waits for a pass in progress, and no row goes with it.
  ~ScheduledTaskRunner() override;
  ScheduledTaskRunner(const ScheduledTaskRunner&) = delete;
  ScheduledTaskRunner& operator=(const ScheduledTaskRunner&) = delete;

  void UpdateTask(const Task& task) override;
  void Pause() override { task_->Pause(); }
  void Resume() override { task_->Resume(); }
  void Terminate() override { task_->Terminate(); }
  bool Terminated() const override { return task_->Ended(); }
  std::int32_t TaskID() const override { return task_->TaskID(); }
  Action TaskAction() const override { return task_->TaskAction(); }
  std::string GetDescription() const override { return task_->GetDescription(); }
  std::optional<std::chrono::system_clock::time_point> NextRun() const override;

  const std::shared_ptr<ScheduledTask>& Scheduled() const { return task_; }

 private:
  std::shared_ptr<ScheduledTask> task_;
};

class ScheduledTaskFactory final : public TaskRunnerFactory {
 public:
  explicit ScheduledTaskFactory(Scheduler& scheduler) : scheduler_(scheduler) {}
  std::unique_ptr<TaskRunner> CreateTask(const Task& task) override;
  std::string Describe(const Task& task) const override;
  void WarningLeadChanged() override { scheduler_.Reschedule(); }

 private:
  Scheduler& scheduler_;
};

// The end of a runner that ended by itself (a one-time task that fired or lay in the past),
// on the UI thread: it leaves TaskList and its row is deleted. A runner no longer in the list
// was stopped by the data module (its row deleted already), and its task id may belong to a
// new task by now: then nothing happens. False while the user is changing a task row: the
// caller tries again later. Throws when the row cannot be deleted; row and runner then stay.
bool DeleteTaskRow(DataModule& module, const ScheduledTask& task);

}  // namespace zorvat
