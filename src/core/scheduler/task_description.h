#pragma once
// The Persian sentence that describes a task, as the task list and the warning window show it.

#include <cstdint>
#include <string>

#include "core/task/task.h"

namespace zorvat {

// Whether the session may perform the power actions that can be refused; a refused action is
// described by what the user lacks instead of by the task.
struct PowerPermissions {
  bool shutdown = true;
  bool suspend = true;
  bool hibernate = true;
};

std::string DescribeTask(const Task& task, const PowerPermissions& permissions);

}  // namespace zorvat
