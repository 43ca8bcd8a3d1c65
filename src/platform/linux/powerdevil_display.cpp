#include <systemd/sd-bus.h>

#include "platform/linux/display_backends.h"
#include "platform/linux/sd_bus_handles.h"

namespace zorvat::linux_backend {
namespace {

constexpr const char* kService = "org.kde.kglobalaccel";
constexpr const char* kComponentPath = "/component/org_kde_powerdevil";
constexpr const char* kComponent = "org.kde.kglobalaccel.Component";
constexpr const char* kShortcut = "Turn Off Screen";

}  // namespace

DisplayAnswer PowerDevilTurnOffScreen(bool off) {
  std::string why;
  const BusPtr bus = OpenSessionBusWith(kService, why);
  if (!bus) return DisplayAnswer::NotOffered(why);
  // Plasma wakes its screens on any input; there is nothing to ask for.
  if (!off) return DisplayAnswer::Done();
  BusError error;
  sd_bus_message* raw = nullptr;
  const int r = sd_bus_call_method(bus.get(), kService, kComponentPath, kComponent, "invokeShortcut", error.Get(), &raw,
                                   "s", kShortcut);
  const MessagePtr reply(raw);
  if (r < 0) {
    // A Plasma without PowerDevil has no such component: nothing of this desktop can do it.
    if (error.Is("org.freedesktop.DBus.Error.UnknownObject") || error.Is("org.freedesktop.DBus.Error.UnknownMethod")) {
      return DisplayAnswer::NotOffered(std::string(kComponentPath) + " is not there: " + error.Message(r));
    }
    return DisplayAnswer::Failed(std::string("invokeShortcut(\"") + kShortcut + "\") failed: " + error.Message(r));
  }
  return DisplayAnswer::Done();
}

}  // namespace zorvat::linux_backend
