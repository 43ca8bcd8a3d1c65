#include "core/scheduler/system_action.h"

#include "core/system/power_actions.h"
#include "core/system/program_launch.h"

namespace zorvat {

bool PerformSystemAction(const TaskRule& rule) {
  switch (rule.taskType) {
    case ttRestart:
      return RestartSystem();
    case ttShutdown:
      return ShutdownSystem();
    case ttLock:
      return LockSystem();
    case ttStandby:
      return StandbySystem();
    case ttHibernate:
      return HibernateSystem();
    case ttLogOff:
      return LogOffUser();
    case ttMonitorOff:
      return MonitorOff();
    case ttRunProgram:
      return RunProgram(rule.progPath, rule.progParam);
    default:
      return false;
  }
}

}  // namespace zorvat
