/*
 * Hands each power, display and wake-timer request to the backend in effect and reports the
 * outcome as an ActionResult or a bool. PerformPowerAction picks one of three paths by action.
 * Power-off, reboot and session end ask permission and raise Error on denial. Locking performs
 * without asking. Suspend and hibernate stop with a not-permitted reason when refused. The bool
 * wrappers keep only done, so any reason is dropped. The local-time ArmWakeTimer converts to an
 * instant, then arms through ArmWakeTimerRefusal.
 */
#include "core/system/power_actions.h"

#include <stdexcept>

#include "core/calendar/local_time.h"
#include "core/error.h"
#include "core/settings/paths.h"
#include "core/system/system_texts.h"
#include "platform/backends.h"
#include "platform/display_power.h"
#include "platform/session_power.h"
#include "platform/wake_timer.h"

namespace zorvat {
namespace {


SessionPower& Power() { return InEffect<SessionPower>(); }

// Challenge counts as allowed: the action may still take place once the user authenticates.
bool IsAllowed(PowerPermission permission) {
  return permission == PowerPermission::Yes || permission == PowerPermission::Challenge;
}

bool IsAllowed(PowerAction action) { return IsAllowed(Power().Ask(action)); }

// Where the system would let the action happen once the user authenticates, it is asked for
// interactively, so the desktop's authentication agent can ask; otherwise the call would be
// refused for certain.
PowerResult PerformAsPermitted(PowerAction action, PowerPermission permission) {
  // Perform's second argument is true only for Challenge, which asks for the interactive form.
  return Power().Perform(action, permission == PowerPermission::Challenge);
}

ActionResult Outcome(const PowerResult& result) {
  // Uses ActionResult's bool constructor, so the reason stays empty.
  if (result.Done()) return true;
  // A failure without a backend message gets the generic text, so a failed result always carries a
  // reason.
  return {false, result.message.empty() ? std::string(texts::kActionFailed) : result.message};
}

// Ending the session or the machine raises a refusal with logind's message, which the warning
// and the tray show; the system checks the caller's authorisation when the action is asked for.
ActionResult PerformRaisingRefusal(PowerAction action) {
  const PowerResult result = PerformAsPermitted(action, Power().Ask(action));
  // Only a Denied outcome throws; other failures come back through Outcome.
  if (result.outcome == PowerResult::Outcome::Denied) throw Error(result.message);
  return Outcome(result);
}

ActionResult PerformIfAllowed(PowerAction action) {
  const PowerPermission permission = Power().Ask(action);
  // Returns before Perform is called, so no authentication is asked for.
  if (!IsAllowed(permission)) return {false, texts::kActionNotPermitted};
  return Outcome(PerformAsPermitted(action, permission));
}

}  // namespace

ActionResult PerformPowerAction(PowerAction action) {
  switch (action) {
    case PowerAction::PowerOff:
    case PowerAction::Reboot:
    case PowerAction::TerminateSession:
      return PerformRaisingRefusal(action);
    case PowerAction::LockSession:
      // Locking asks no permission and never asks for the interactive form.
      return Outcome(Power().Perform(action, false));
    case PowerAction::Suspend:
    case PowerAction::Hibernate:
      return PerformIfAllowed(action);
  }
  // Reached only for a value outside the listed cases.
  return {false, texts::kActionFailed};
}

bool ShutdownSystem() { return PerformPowerAction(PowerAction::PowerOff).done; }
bool RestartSystem() { return PerformPowerAction(PowerAction::Reboot).done; }
bool LogOffUser() { return PerformPowerAction(PowerAction::TerminateSession).done; }
bool LockSystem() { return PerformPowerAction(PowerAction::LockSession).done; }
bool StandbySystem() { return PerformPowerAction(PowerAction::Suspend).done; }
bool HibernateSystem() { return PerformPowerAction(PowerAction::Hibernate).done; }

bool MonitorOff() { return InEffect<DisplayPower>().LowPower(); }
bool DisplayOn() { return InEffect<DisplayPower>().On(); }

bool ArmWakeTimer(std::chrono::local_seconds when) {
  using namespace std::chrono;
  // Flooring keeps the time of day non-negative even before the epoch: 1969-12-31 23:00 local
  // gives that day and 23:00:00.
  const local_days day = floor<days>(when);
  const year_month_day date(day);
  const hh_mm_ss<seconds> time(when - day);
  // The zone's rules for that date decide, as they do for the runners' occurrences.
  const auto instant = LocalToInstant(static_cast<int>(date.year()), static_cast<int>(static_cast<unsigned>(date.month())),
                                      static_cast<int>(static_cast<unsigned>(date.day())),
                                      static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                                      static_cast<int>(time.seconds().count()));
  // A local time that LocalToInstant cannot map gives false without touching the timer.
  return instant && ArmWakeTimer(*instant);
}

bool ArmWakeTimer(std::chrono::system_clock::time_point when) { return ArmWakeTimerRefusal(when).empty(); }

std::string ArmWakeTimerRefusal(std::chrono::system_clock::time_point when) {
  WakeArming arming = InEffect<WakeTimer>().Arm(when);
  if (arming.armed) return {};
  // An empty refusal from the backend is replaced, because ArmWakeTimer reads an empty text as
  // armed.
  return arming.refusal.empty() ? std::string("not permitted") : std::move(arming.refusal);
}

void DisarmWakeTimer() { InEffect<WakeTimer>().Disarm(); }

// Because Challenge counts, these report true even when authentication would still be needed.
bool IsPwrShutdownAllowed() { return IsAllowed(PowerAction::PowerOff); }
bool IsPwrSuspendAllowed() { return IsAllowed(PowerAction::Suspend); }
bool IsPwrHibernateAllowed() { return IsAllowed(PowerAction::Hibernate); }

std::unique_ptr<SleepSubscription> WatchSleep(SleepCallbacks callbacks) {
  // Only std::runtime_error and the types derived from it become Error; other exceptions pass
  // through unchanged.
  try {
    return InEffect<SleepWatch>().Subscribe(GetAppTitle(), std::move(callbacks));
  } catch (const std::runtime_error& error) {
    throw Error(error.what());
  }
}

}  // namespace zorvat
