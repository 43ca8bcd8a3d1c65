#pragma once

#include "core/scheduler/scheduled_task.h"
#include "core/system/action_result.h"

namespace zorvat {

// The power, session and program actions of a task (types 2 to 9) through the system actions,
// with the system's reason when one did not take place. Waking (1) and the modem (10) are the
// runner's own. Shut down, restart and log off raise Error when the system refuses the caller.
ActionResult PerformSystemAction(const TaskRule& rule);

}  // namespace zorvat
