// The Linux backends are the defaults of the whole program.

#include "platform/backends.h"
#include "platform/linux/alarm_wake_timer.h"
#include "platform/linux/dpms_display.h"
#include "platform/linux/env_proxy.h"
#include "platform/linux/exec_opener.h"
#include "platform/linux/logind_power.h"
#include "platform/linux/logind_sleep_watch.h"
#include "platform/linux/xdg_autostart.h"

namespace zorvat {

template <>
SessionPower& DefaultBackend<SessionPower>() {
  static linux_backend::LogindPower backend;
  return backend;
}

template <>
DisplayPower& DefaultBackend<DisplayPower>() {
  static linux_backend::DpmsDisplay backend;
  return backend;
}

template <>
WakeTimer& DefaultBackend<WakeTimer>() {
  static linux_backend::AlarmWakeTimer backend;
  return backend;
}

template <>
SleepWatch& DefaultBackend<SleepWatch>() {
  static linux_backend::LogindSleepWatch backend;
  return backend;
}

template <>
ProgramOpener& DefaultBackend<ProgramOpener>() {
  static linux_backend::ExecOpener backend;
  return backend;
}

template <>
Autostart& DefaultBackend<Autostart>() {
  static linux_backend::XdgAutostart backend;
  return backend;
}

template <>
ProxySource& DefaultBackend<ProxySource>() {
  static linux_backend::EnvProxy backend;
  return backend;
}

}  // namespace zorvat
