// The Linux backends are the defaults of the whole program.

#include "platform/backends.h"
#include "platform/linux/alarm_wake_timer.h"
#include "platform/linux/desktop_proxy.h"
#include "platform/linux/desktop_tray_host.h"
#include "platform/linux/exec_opener.h"
#include "platform/linux/logind_power.h"
#include "platform/linux/logind_sleep_watch.h"
#include "platform/linux/session_display.h"
#include "platform/linux/session_notifications.h"
#include "platform/linux/xdg_autostart.h"

namespace zorvat {
namespace {

// Keeps one function-local static per concrete Backend type, built on its first call and kept
// until static destruction; C++11 makes that first construction thread-safe, so concurrent first
// calls still build a single instance.
template <class Backend>
Backend& Single() {
  static Backend backend;
  return backend;
}

}  // namespace

// Each specialization binds an interface to one Linux type, so repeated calls of the same
// DefaultBackend return the very same object.
template <>
SessionPower& DefaultBackend<SessionPower>() {
  return Single<linux_backend::LogindPower>();
}
template <>
DisplayPower& DefaultBackend<DisplayPower>() {
  return Single<linux_backend::SessionDisplay>();
}
template <>
WakeTimer& DefaultBackend<WakeTimer>() {
  return Single<linux_backend::AlarmWakeTimer>();
}
template <>
SleepWatch& DefaultBackend<SleepWatch>() {
  return Single<linux_backend::LogindSleepWatch>();
}
template <>
ProgramOpener& DefaultBackend<ProgramOpener>() {
  return Single<linux_backend::ExecOpener>();
}
template <>
Autostart& DefaultBackend<Autostart>() {
  return Single<linux_backend::XdgAutostart>();
}
template <>
ProxySource& DefaultBackend<ProxySource>() {
  return Single<linux_backend::DesktopProxy>();
}
template <>
DesktopNotifications& DefaultBackend<DesktopNotifications>() {
  return Single<linux_backend::SessionNotifications>();
}

template <>
TrayHost& DefaultBackend<TrayHost>() {
  return Single<linux_backend::DesktopTrayHost>();
}

}  // namespace zorvat
