#include "platform/linux/desktop_tray_host.h"

#include <systemd/sd-bus.h>

#include <cstdlib>
#include <string>

#include "platform/linux/sd_bus_handles.h"
#include "platform/linux/xcb_handles.h"

namespace zorvat::linux_backend {
namespace {

constexpr const char* kWatcher = "org.kde.StatusNotifierWatcher";
constexpr const char* kWatcherPath = "/StatusNotifierWatcher";

bool StatusNotifierHost() {
  std::string why;
  const BusPtr bus = OpenSessionBusWith(kWatcher, why);
  if (!bus) return false;
  BusError error;
  int registered = 0;
  return sd_bus_get_property_trivial(bus.get(), kWatcher, kWatcherPath, kWatcher, "IsStatusNotifierHostRegistered",
                                     error.Get(), 'b', &registered) >= 0 &&
         registered != 0;
}

bool XEmbedTray() {
  if (std::getenv("DISPLAY") == nullptr) return false;
  int screen = 0;
  const XcbConnectionPtr connection = ConnectToX(&screen);
  if (!connection) return false;
  const std::string name = "_NET_SYSTEM_TRAY_S" + std::to_string(screen);
  const XcbReply<xcb_intern_atom_reply_t> atom(xcb_intern_atom_reply(
      connection.get(), xcb_intern_atom(connection.get(), 1, static_cast<std::uint16_t>(name.size()), name.c_str()),
      nullptr));
  if (!atom || atom->atom == XCB_ATOM_NONE) return false;
  const XcbReply<xcb_get_selection_owner_reply_t> owner(xcb_get_selection_owner_reply(
      connection.get(), xcb_get_selection_owner(connection.get(), atom->atom), nullptr));
  return owner && owner->owner != XCB_WINDOW_NONE;
}

}  // namespace

bool DesktopTrayHost::Present() { return StatusNotifierHost() || XEmbedTray(); }

}  // namespace zorvat::linux_backend
