/*
 * Turns the data module's raw fields into a rule for a scheduler task. Creating wraps a new
 * scheduler task in a runner, and updating passes a fresh rule to the task the runner already
 * holds.
 */
#include "core/scheduler/scheduled_task_runner.h"

namespace zorvat {
namespace {

// Codes outside one byte are no codes of ours; 0 makes the runner idle instead of wrapping
// into a valid code.
std::uint8_t Code(std::int32_t code) { return code >= 0 && code <= 255 ? static_cast<std::uint8_t>(code) : 0; }

// Creating and updating both build the rule here, so an out-of-range type code is handled the same
// way on both paths: taskType 300 becomes 0, while 7 stays 7.
TaskRule MakeRule(const std::string& dueDate, const std::string& dueTime, std::int32_t taskType, std::int32_t schType,
                  const std::string& progPath, const std::string& progParam) {
  return TaskRule{dueDate, dueTime, Code(taskType), Code(schType), progPath, progParam};
}

}  // namespace

void ScheduledTaskRunner::UpdateTask(const std::string& dueDate, const std::string& dueTime, std::int32_t taskType,
                                     std::int32_t schType, const std::string& progPath,
                                     const std::string& progParam) {
  // The new rule goes to the same shared task that the scheduler's thread reads on its passes.
  FTask->UpdateTask(MakeRule(dueDate, dueTime, taskType, schType, progPath, progParam));
}

std::unique_ptr<TaskRunner> ScheduledTaskRunnerFactory::CreateTask(std::int32_t taskId, const std::string& dueDate,
                                                                   const std::string& dueTime, std::int32_t taskType,
                                                                   std::int32_t schType, const std::string& progPath,
                                                                   const std::string& progParam) {
  // The returned runner owns a reference to the scheduler's task, and destroying the runner
  // terminates that task.
  return std::make_unique<ScheduledTaskRunner>(
      FScheduler.CreateTask(taskId, MakeRule(dueDate, dueTime, taskType, schType, progPath, progParam), true));
}

}  // namespace zorvat
