#include "core/scheduler/system_action.h"

#include "core/system/power_actions.h"
#include "core/system/program_launch.h"
#include "core/system/system_texts.h"

namespace zorvat {

ActionResult PerformSystemAction(const TaskRule& rule) {
  switch (rule.taskType) {
    case ttRestart:
      return PerformPowerAction(PowerAction::Reboot);
    case ttShutdown:
      return PerformPowerAction(PowerAction::PowerOff);
    case ttLock:
      return PerformPowerAction(PowerAction::LockSession);
    case ttStandby:
      return PerformPowerAction(PowerAction::Suspend);
    case ttHibernate:
      return PerformPowerAction(PowerAction::Hibernate);
    case ttLogOff:
      return PerformPowerAction(PowerAction::TerminateSession);
    case ttMonitorOff:
      return MonitorOff() ? ActionResult(true) : ActionResult(false, texts::kNoDisplayPower);
    case ttRunProgram:
      return RunProgram(rule.progPath, rule.progParam) ? ActionResult(true)
                                                       : ActionResult(false, texts::kProgramNotStarted + rule.progPath);
    default:
      return false;
  }
}

}  // namespace zorvat
