/*
 * Turns a task's action into the matching system call and wraps the outcome in an ActionResult,
 * adding a reason text where the call reports failure without one.
 */
#include "core/scheduler/system_action.h"

#include "core/system/power_actions.h"
#include "core/system/program_launch.h"
#include "core/system/system_texts.h"

namespace zorvat {

ActionResult PerformSystemAction(const Task& task) {
  switch (task.action) {
    case Action::Restart:
      return PerformPowerAction(PowerAction::Reboot);
    case Action::Shutdown:
      return PerformPowerAction(PowerAction::PowerOff);
    case Action::Lock:
      return PerformPowerAction(PowerAction::LockSession);
    case Action::Standby:
      return PerformPowerAction(PowerAction::Suspend);
    case Action::Hibernate:
      return PerformPowerAction(PowerAction::Hibernate);
    case Action::LogOff:
      return PerformPowerAction(PowerAction::TerminateSession);
    case Action::MonitorOff:
      // MonitorOff and RunProgram report only success or failure, so the reason text is supplied
      // here; a failed launch appends the program path.
      return MonitorOff() ? ActionResult(true) : ActionResult(false, texts::kNoDisplayPower);
    case Action::RunProgram:
      return RunProgram(task.program, task.arguments) ? ActionResult(true)
                                                      : ActionResult(false, texts::kProgramNotStarted + task.program);
    // Any action not listed above yields a result built from false, with no reason text.
    default:
      return false;
  }
}

}  // namespace zorvat
