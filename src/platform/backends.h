#pragma once
// The backend in effect for each system service: the Linux one, unless a test installs
// another for a while with ScopedBackend.

#include <atomic>

namespace zorvat {

class SessionPower;
class DisplayPower;
class WakeTimer;
class SleepWatch;
class ProgramOpener;
class Autostart;
class ProxySource;
class TrayHost;
class DesktopNotifications;

// Each service's default lives for the whole process.
template <class Service>
Service& DefaultBackend();
template <>
SessionPower& DefaultBackend<SessionPower>();
template <>
DisplayPower& DefaultBackend<DisplayPower>();
template <>
WakeTimer& DefaultBackend<WakeTimer>();
template <>
SleepWatch& DefaultBackend<SleepWatch>();
template <>
ProgramOpener& DefaultBackend<ProgramOpener>();
template <>
Autostart& DefaultBackend<Autostart>();
template <>
ProxySource& DefaultBackend<ProxySource>();
template <>
TrayHost& DefaultBackend<TrayHost>();
template <>
DesktopNotifications& DefaultBackend<DesktopNotifications>();

namespace detail {
template <class Service>
std::atomic<Service*>& InstalledBackend() {
  static std::atomic<Service*> installed{nullptr};
  return installed;
}
}  // namespace detail

template <class Service>
Service& InEffect() {
  Service* installed = detail::InstalledBackend<Service>().load();
  return installed != nullptr ? *installed : DefaultBackend<Service>();
}

// Puts `backend` in effect until destroyed, then restores the one before. Meant for tests:
// install before the code under test starts threads that use the service.
template <class Service>
class ScopedBackend {
 public:
  explicit ScopedBackend(Service& backend) : previous_(detail::InstalledBackend<Service>().exchange(&backend)) {}
  ~ScopedBackend() { detail::InstalledBackend<Service>().store(previous_); }
  ScopedBackend(const ScopedBackend&) = delete;
  ScopedBackend& operator=(const ScopedBackend&) = delete;

 private:
  Service* previous_;
};

}  // namespace zorvat
