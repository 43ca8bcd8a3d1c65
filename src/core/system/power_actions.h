#pragma once
// Power and session actions, the wake timer and the suspend and resume notifications, each
// through the backend in effect (platform/backends.h). All may be called from any thread.

#include <chrono>
#include <memory>
#include <string>

#include "core/system/action_result.h"
#include "platform/session_power.h"
#include "platform/sleep_watch.h"

namespace zorvat {

// Shut down, restart and log off first enable the shutdown privilege and raise Error when
// the system refuses the caller the action (the message is the system's); any other failure
// gives false.
bool ShutdownSystem();
bool RestartSystem();
// Ends the session this program runs in.
bool LogOffUser();
bool LockSystem();
// False without asking for it when the system does not permit suspend (hibernation).
bool StandbySystem();
bool HibernateSystem();
// The session action as the functions above perform it, with the system's reason (or ours, when
// it gave none) when it did not take place. The privileged ones still raise Error when the system
// refuses the caller.
ActionResult PerformPowerAction(PowerAction action);
// Puts the monitor into its low-power state; false where the display has no power control.
bool MonitorOff();
// Switches the monitor on again, as after a resume.
bool DisplayOn();

// Arms the one wake timer of the process for a local date and time, replacing the time armed
// before. The time is converted to UTC by the time zone's rules for that date, as they
// stand when the call is made. False where the system does not permit waking the machine.
bool ArmWakeTimer(std::chrono::local_seconds when);
// The same for a moment already known as such.
bool ArmWakeTimer(std::chrono::system_clock::time_point when);
// The same, giving why the system would not let the timer be armed; empty when it was.
std::string ArmWakeTimerRefusal(std::chrono::system_clock::time_point when);
// Takes back the time armed last: nothing is left to wake the machine for.
void DisarmWakeTimer();

// Whether the system permits the action, possibly after the user authenticates.
bool IsPwrShutdownAllowed();
bool IsPwrSuspendAllowed();
bool IsPwrHibernateAllowed();

// Calls `callbacks.beforeSleep` before the machine suspends or hibernates (the machine waits
// for it) and `callbacks.afterResume` after it wakes, on a thread of the subscription, while
// the result lives. Raises Error when the notifications are not available.
std::unique_ptr<SleepSubscription> WatchSleep(SleepCallbacks callbacks);

}  // namespace zorvat
