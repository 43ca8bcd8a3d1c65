/*
 * Turns the monitors off or on through the PowerSaveMode property of Mutter's DisplayConfig object
 * on the session bus. It first makes sure the service already has an owner there, then reads the
 * current mode and refuses when that reads -1, and only then writes the new mode. A missing
 * service, a failed read or a -1 comes back as NotOffered, while a failed write comes back as
 * Failed.
 */
#include <systemd/sd-bus.h>

#include <optional>

#include "platform/linux/display_backends.h"
#include "platform/linux/sd_bus_handles.h"

namespace zorvat::linux_backend {
namespace {

constexpr const char* kService = "org.gnome.Mutter.DisplayConfig";
constexpr const char* kPath = "/org/gnome/Mutter/DisplayConfig";
constexpr const char* kInterface = "org.gnome.Mutter.DisplayConfig";
constexpr const char* kProperty = "PowerSaveMode";
constexpr int kModeOn = 0;
constexpr int kModeOff = 3;
constexpr int kUnsupported = -1;

}  // namespace

DisplayAnswer MutterPowerSave(bool off) {
  std::string why;
  const BusPtr bus = OpenSessionBusWith(kService, why);
  if (!bus) return DisplayAnswer::NotOffered(why);
  BusError error;
  int present = kUnsupported;
  int r = sd_bus_get_property_trivial(bus.get(), kService, kPath, kInterface, kProperty, error.Get(), 'i', &present);
  if (r < 0) return DisplayAnswer::NotOffered(std::string("Reading ") + kProperty + " failed: " + error.Message(r));
  // -1: the compositor has no control over its monitors; a mode is never set from or to it.
  if (present == kUnsupported) {
    return DisplayAnswer::NotOffered(std::string(kProperty) + " is -1: Mutter cannot switch these monitors");
  }
  // For example off=true writes 3 and off=false writes 0; no other mode is ever written.
  const int mode = off ? kModeOff : kModeOn;
  BusError setError;
  r = sd_bus_set_property(bus.get(), kService, kPath, kInterface, kProperty, setError.Get(), "i", mode);
  if (r < 0) {
    return DisplayAnswer::Failed(std::string("Setting ") + kProperty + " to " + std::to_string(mode) +
                                 " failed: " + setError.Message(r));
  }
  return DisplayAnswer::Done();
}

}  // namespace zorvat::linux_backend
