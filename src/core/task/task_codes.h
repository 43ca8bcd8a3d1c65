#pragma once
// The codes a task's row stores for its action and its repeat.

#include <cstdint>

namespace zorvat {

// Action codes, stored in Tasks.TaskType.
enum TaskTypeCode : std::int32_t {
  ttPowerOn = 1,
  ttRestart = 2,
  ttShutdown = 3,
  ttLock = 4,
  ttStandby = 5,
  ttHibernate = 6,
  ttLogOff = 7,
  ttMonitorOff = 8,
  ttRunProgram = 9,
  ttModemReboot = 10,
};

// Repeat codes, stored in Tasks.SchType.
enum SchTypeCode : std::int32_t {
  stOnce = 1,
  stDaily = 2,
  stMonthly = 3,
  stYearly = 4,
};

}  // namespace zorvat
