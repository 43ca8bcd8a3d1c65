#pragma once

#include "core/scheduler/task.h"

namespace zorvat {

// The power, session and program actions of a task (types 2 to 9) through the system actions;
// true when the action took place. Waking (1) and the modem (10) are the runner's own.
bool PerformSystemAction(const TaskRule& rule);

}  // namespace zorvat
