#pragma once
// The Persian sentence that describes a task, as the task list and the warning window show it.

#include <cstdint>
#include <string>
#include <utility>

#include "core/task/repeat_rule.h"

namespace zorvat {

// Whether the session may perform the power actions that can be refused; a refused action is
// described by what the user lacks instead of by the task.
struct PowerPermissions {
  bool shutdown = true;
  bool suspend = true;
  bool hibernate = true;
};

struct TaskDescriptionInput {
  TaskDescriptionInput() = default;
  // A task of the four original repeat codes needs no `repeat`: its defaults keep their meaning.
  TaskDescriptionInput(std::uint8_t taskType_, std::uint8_t schType_, std::string dueDate_, std::string dueTime_,
                       std::string progPath_, RepeatRule repeat_ = {})
      : taskType(taskType_),
        schType(schType_),
        dueDate(std::move(dueDate_)),
        dueTime(std::move(dueTime_)),
        progPath(std::move(progPath_)),
        repeat(std::move(repeat_)) {}

  std::uint8_t taskType = 0;
  std::uint8_t schType = 0;
  std::string dueDate;
  std::string dueTime;
  std::string progPath;
  RepeatRule repeat;
};

std::string DescribeTask(const TaskDescriptionInput& task, const PowerPermissions& permissions);

}  // namespace zorvat
