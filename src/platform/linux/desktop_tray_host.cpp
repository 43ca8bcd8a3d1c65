#include "platform/linux/desktop_tray_host.h"

#include <systemd/sd-bus.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "platform/linux/sd_bus_handles.h"

namespace zorvat::linux_backend {
namespace {

constexpr const char* kWatcher = "org.kde.StatusNotifierWatcher";
constexpr const char* kWatcherPath = "/StatusNotifierWatcher";

bool StatusNotifierHost() {
  std::string why;
  const BusPtr bus = OpenSessionBus(why);
  if (!bus || !HasOwner(bus.get(), kWatcher)) return false;
  BusError error;
  int registered = 0;
  return sd_bus_get_property_trivial(bus.get(), kWatcher, kWatcherPath, kWatcher, "IsStatusNotifierHostRegistered",
                                     error.Get(), 'b', &registered) >= 0 &&
         registered != 0;
}

struct ConnectionCloser {
  void operator()(xcb_connection_t* connection) const { xcb_disconnect(connection); }
};
struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};

bool XEmbedTray() {
  if (std::getenv("DISPLAY") == nullptr) return false;
  int screen = 0;
  const std::unique_ptr<xcb_connection_t, ConnectionCloser> connection(xcb_connect(nullptr, &screen));
  if (!connection || xcb_connection_has_error(connection.get()) != 0) return false;
  const std::string name = "_NET_SYSTEM_TRAY_S" + std::to_string(screen);
  const std::unique_ptr<xcb_intern_atom_reply_t, FreeDeleter> atom(xcb_intern_atom_reply(
      connection.get(), xcb_intern_atom(connection.get(), 1, static_cast<std::uint16_t>(name.size()), name.c_str()),
      nullptr));
  if (!atom || atom->atom == XCB_ATOM_NONE) return false;
  const std::unique_ptr<xcb_get_selection_owner_reply_t, FreeDeleter> owner(xcb_get_selection_owner_reply(
      connection.get(), xcb_get_selection_owner(connection.get(), atom->atom), nullptr));
  return owner && owner->owner != XCB_WINDOW_NONE;
}

}  // namespace

bool DesktopTrayHost::Present() { return StatusNotifierHost() || XEmbedTray(); }

}  // namespace zorvat::linux_backend
