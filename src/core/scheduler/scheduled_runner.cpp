#include "core/scheduler/scheduled_runner.h"

#include "core/task/occurrence.h"
#include "core/scheduler/task_description.h"

namespace zorvat {
ScheduledTaskRunner::~ScheduledTaskRunner() { task_->Terminate(); }

std::optional<std::chrono::system_clock::time_point> ScheduledTaskRunner::NextRun() const {
  // SecondsToRun is empty exactly when the runner holds no moment to wait for.
  if (task_->Paused() || task_->Ended() || !task_->SecondsToRun()) return std::nullopt;
  return FromSolarMoment(task_->NextRun());
}

void ScheduledTaskRunner::UpdateTask(const Task& task) { task_->UpdateTask(task); }

std::unique_ptr<TaskRunner> ScheduledTaskFactory::CreateTask(const Task& task) {
  return std::make_unique<ScheduledTaskRunner>(scheduler_.CreateTask(task, true));
}

std::string ScheduledTaskFactory::Describe(const Task& task) const {
  return DescribeTask(task, scheduler_.Permissions(task.action));
}

bool DeleteTaskRow(DataModule& module, const ScheduledTask& task) {
  const TaskRunner* ended = nullptr;
  for (const auto& runner : module.TaskList()) {
    const auto* scheduled = dynamic_cast<const ScheduledTaskRunner*>(runner.get());
    if (scheduled != nullptr && scheduled->Scheduled().get() == &task) ended = runner.get();
  }
  if (ended == nullptr) return true;
  // Saved again since it ended, the row has a runner of its own now and stays.
  if (module.FindTask(task.TaskID()) != nullptr) {
    module.RemoveTask(*ended);
    return true;
  }
  // Never under a change the user is making: a refresh or a move would discard or post it.
  Dataset& tasks = module.TaskTable();
  if (tasks.State() == DatasetState::Edit || tasks.State() == DatasetState::Insert) return false;
  // The runner leaves the list only once its row is gone: a DELETE that fails leaves both.
  module.ExecuteStatement("DELETE FROM Tasks WHERE TaskID = ?", {Value(task.TaskID())});
  module.RemoveTask(*ended);
  if (tasks.Active()) tasks.Refresh();
  return true;
}

}  // namespace zorvat
