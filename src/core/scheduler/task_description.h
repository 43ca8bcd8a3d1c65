#pragma once
// The Persian sentence that describes a task, as the task list and the warning window show it.

#include <cstdint>
#include <string>

namespace zorvat {

// Whether the session may perform the power actions that can be refused; a refused action is
// described by what the user lacks instead of by the task.
struct PowerPermissions {
  bool shutdown = true;
  bool suspend = true;
  bool hibernate = true;
};

struct TaskDescriptionInput {
  std::uint8_t taskType = 0;
  std::uint8_t schType = 0;
  std::string dueDate;
  std::string dueTime;
  std::string progPath;
};

std::string DescribeTask(const TaskDescriptionInput& task, const PowerPermissions& permissions);

}  // namespace zorvat
