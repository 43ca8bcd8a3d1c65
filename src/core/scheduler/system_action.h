#pragma once

#include "core/scheduler/scheduled_task.h"
#include "core/system/action_result.h"

namespace zorvat {

// The power, session and program actions of a task (Restart to RunProgram) through the system actions,
// with the system's reason when one did not take place. Waking and the modem are the
// runner's own. Shut down, restart and log off raise Error when the system refuses the caller.
ActionResult PerformSystemAction(const Task& task);

}  // namespace zorvat
