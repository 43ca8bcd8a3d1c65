#include "core/scheduler/scheduled_runner.h"

#include "core/task/occurrence.h"
#include "core/scheduler/task_description.h"

namespace zorvat {
namespace {

TaskRule MakeRule(const std::string& dueDate, const std::string& dueTime, std::int32_t taskType,
                  std::int32_t schType, const std::string& progPath, const std::string& progParam,
                  const RepeatRule& repeat) {
  // The table keeps the codes in 1..10 and 1..kLastSchType; anything else is no known action
  // or repeat.
  const auto code = [](std::int32_t value) { return static_cast<std::uint8_t>(value >= 0 && value <= 255 ? value : 0); };
  return TaskRule{dueDate, dueTime, code(taskType), code(schType), progPath, progParam, repeat};
}

}  // namespace

ScheduledTaskRunner::~ScheduledTaskRunner() { task_->Terminate(); }

std::optional<std::chrono::system_clock::time_point> ScheduledTaskRunner::NextRun() const {
  // SecondsToRun is empty exactly when the runner holds no moment to wait for.
  if (task_->Paused() || task_->Ended() || !task_->SecondsToRun()) return std::nullopt;
  return FromSolarMoment(task_->NextRun());
}

void ScheduledTaskRunner::UpdateTask(const std::string& dueDate, const std::string& dueTime, std::int32_t taskType,
                                     std::int32_t schType, const std::string& progPath, const std::string& progParam,
                                     const RepeatRule& repeat) {
  task_->UpdateTask(MakeRule(dueDate, dueTime, taskType, schType, progPath, progParam, repeat));
}

std::unique_ptr<TaskRunner> ScheduledTaskFactory::CreateTask(std::int32_t taskId, const std::string& dueDate,
                                                             const std::string& dueTime, std::int32_t taskType,
                                                             std::int32_t schType, const std::string& progPath,
                                                             const std::string& progParam,
                                                             const RepeatRule& repeat) {
  return std::make_unique<ScheduledTaskRunner>(
      scheduler_.CreateTask(taskId, MakeRule(dueDate, dueTime, taskType, schType, progPath, progParam, repeat), true));
}

std::string ScheduledTaskFactory::Describe(const std::string& dueDate, const std::string& dueTime,
                                           std::int32_t taskType, std::int32_t schType, const std::string& progPath,
                                           const std::string& progParam, const RepeatRule& repeat) const {
  const TaskRule rule = MakeRule(dueDate, dueTime, taskType, schType, progPath, progParam, repeat);
  return DescribeTask(
      TaskDescriptionInput{rule.taskType, rule.schType, rule.dueDate, rule.dueTime, rule.progPath, rule.repeat},
      scheduler_.Permissions(rule.taskType));
}

bool DeleteTaskRow(DataModule& module, const ScheduledTask& task) {
  const TaskRunner* ended = nullptr;
  for (const auto& runner : module.TaskList()) {
    const auto* scheduled = dynamic_cast<const ScheduledTaskRunner*>(runner.get());
    if (scheduled != nullptr && scheduled->Task().get() == &task) ended = runner.get();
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
