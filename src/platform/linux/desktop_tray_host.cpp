/*
 * Reports whether a desktop tray exists and watches for one appearing or changing. A tray counts
 * if the StatusNotifierWatcher reports a registered host, or if some window owns the X system-tray
 * selection of the screen ConnectToX reports. Watch builds a DesktopTrayWatch that subscribes to
 * the watcher's signals and to root-window MANAGER messages. One thread then polls both
 * connections plus a stop eventfd and calls the callback for each match; the destructor signals
 * the eventfd and joins that thread.
 */
#include "platform/linux/desktop_tray_host.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <systemd/sd-bus.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/linux/sd_bus_handles.h"
#include "platform/linux/unique_fd.h"
#include "platform/linux/xcb_handles.h"

namespace zorvat::linux_backend {
namespace {

constexpr const char* kWatcher = "org.kde.StatusNotifierWatcher";
constexpr const char* kWatcherPath = "/StatusNotifierWatcher";

// A failed bus open, a failed property read or a false answer all count as no host.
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

xcb_atom_t InternAtom(xcb_connection_t* connection, const std::string& name) {
  const XcbReply<xcb_intern_atom_reply_t> atom(xcb_intern_atom_reply(
      connection, xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(name.size()), name.c_str()), nullptr));
  return atom ? atom->atom : xcb_atom_t{XCB_ATOM_NONE};
}

// Screen 0 gives _NET_SYSTEM_TRAY_S0.
std::string TraySelectionName(int screen) { return "_NET_SYSTEM_TRAY_S" + std::to_string(screen); }

bool XEmbedTray() {
  if (std::getenv("DISPLAY") == nullptr) return false;
  int screen = 0;
  const XcbConnectionPtr connection = ConnectToX(&screen);
  if (!connection) return false;
  const xcb_atom_t selection = InternAtom(connection.get(), TraySelectionName(screen));
  if (selection == XCB_ATOM_NONE) return false;
  const XcbReply<xcb_get_selection_owner_reply_t> owner(xcb_get_selection_owner_reply(
      connection.get(), xcb_get_selection_owner(connection.get(), selection), nullptr));
  return owner && owner->owner != XCB_WINDOW_NONE;
}

xcb_window_t RootWindow(xcb_connection_t* connection, int screen) {
  xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection));
  // A screen number past the end of the list gives XCB_WINDOW_NONE.
  for (int i = 0; i < screen && it.rem > 0; ++i) xcb_screen_next(&it);
  return it.rem > 0 ? it.data->root : xcb_window_t{XCB_WINDOW_NONE};
}

// One connection to the session bus and one to the X display, both asleep in one poll() until
// either has something to say. Either may be missing.
class DesktopTrayWatch final : public TrayWatch {
 public:
  // The eventfd is made before either connection; if it fails, Watching() is false and no thread
  // is ever started.
  explicit DesktopTrayWatch(std::function<void()> changed)
      : changed_(std::move(changed)), stop_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    WatchBus();
    WatchX();
  }

  // Writing 1 makes Run's poll see fds[2] readable, so Run returns and join completes; a watch
  // never started has nothing to join.
  ~DesktopTrayWatch() override {
    if (!thread_.joinable()) return;
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(stop_.Get(), &one, sizeof one);
    thread_.join();
  }

  DesktopTrayWatch(const DesktopTrayWatch&) = delete;
  DesktopTrayWatch& operator=(const DesktopTrayWatch&) = delete;

  bool Watching() const { return stop_.Valid() && (bus_ || xConnection_); }
  void Start() {
    thread_ = std::thread([this] { Run(); });
  }

 private:
  // Runs on the watch thread from within sd_bus_process; the message is not read, so both matches
  // call changed_ alike.
  static int OnSignal(sd_bus_message* /*message*/, void* userdata, sd_bus_error* /*error*/) {
    static_cast<DesktopTrayWatch*>(userdata)->changed_();
    return 0;
  }

  // The watcher's name changing hands (a panel started, restarted or ended), and a host that
  // registers with a watcher already there.
  void WatchBus() {
    std::string why;
    bus_ = OpenSessionBus(why);
    if (!bus_) return;
    const std::string owner = std::string("type='signal',sender='org.freedesktop.DBus',path='/org/freedesktop/DBus',"
                                          "interface='org.freedesktop.DBus',member='NameOwnerChanged',arg0='") +
                              kWatcher + "'";
    const std::string host = std::string("type='signal',interface='") + kWatcher + "',member='StatusNotifierHostRegistered'";
    const std::string matches[2] = {owner, host};
    for (std::size_t i = 0; i < 2; ++i) {
      sd_bus_slot* slot = nullptr;
      if (sd_bus_add_match(bus_.get(), &slot, matches[i].c_str(), &DesktopTrayWatch::OnSignal, this) < 0) {
        // On a failed match the slots already added are released before the bus, leaving bus_ null
        // so only X is watched.
        for (SlotPtr& added : slots_) added.reset();
        bus_.reset();
        return;
      }
      slots_[i].reset(slot);
    }
  }

  // A tray manager that takes the selection announces it to every client with a MANAGER message
  // on the root window (the system tray protocol), so the root's structure events suffice.
  void WatchX() {
    if (std::getenv("DISPLAY") == nullptr) return;
    int screen = 0;
    xConnection_ = ConnectToX(&screen);
    if (!xConnection_) return;
    manager_ = InternAtom(xConnection_.get(), "MANAGER");
    selection_ = InternAtom(xConnection_.get(), TraySelectionName(screen));
    const xcb_window_t root = RootWindow(xConnection_.get(), screen);
    if (manager_ == XCB_ATOM_NONE || selection_ == XCB_ATOM_NONE || root == XCB_WINDOW_NONE) {
      xConnection_.reset();
      return;
    }
    const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    const xcb_void_cookie_t cookie =
        xcb_change_window_attributes_checked(xConnection_.get(), root, XCB_CW_EVENT_MASK, &mask);
    // The checked request is waited on here, so a refused event mask drops the X side at once.
    if (const XcbReply<xcb_generic_error_t> error(xcb_request_check(xConnection_.get(), cookie)); error)
      xConnection_.reset();
  }

  void Run() {
    for (;;) {
      // Processing comes before the first poll, so anything already queued is handled; a failure
      // drops only that side.
      if (bus_ && !ProcessBus()) bus_.reset();                // the bus went away: only the X display is left
      if (xConnection_ && !ProcessX()) xConnection_.reset();  // so did the display
      if (!bus_ && !xConnection_) return;
      // poll ignores an fd of -1, so a missing side leaves its slot inert; the bus slot waits for
      // whatever events sd-bus asks for.
      pollfd fds[3] = {{-1, 0, 0}, {-1, POLLIN, 0}, {stop_.Get(), POLLIN, 0}};
      if (bus_) fds[0] = {sd_bus_get_fd(bus_.get()), static_cast<short>(sd_bus_get_events(bus_.get())), 0};
      if (xConnection_) fds[1].fd = xcb_get_file_descriptor(xConnection_.get());
      // Signals only come in: no call of ours waits for an answer, so no time-out either.
      if (::poll(fds, 3, -1) < 0 && errno != EINTR) return;
      // A stop request ends the loop even when other descriptors became ready in the same wake-up.
      if (fds[2].revents != 0) return;
    }
  }

  bool ProcessBus() {
    int r = 0;
    // Drains every queued message: 0 means nothing is left, a negative value means the connection
    // failed.
    while ((r = sd_bus_process(bus_.get(), nullptr)) > 0) {
    }
    return r >= 0;
  }

  bool ProcessX() {
    while (const XcbReply<xcb_generic_event_t> event{xcb_poll_for_event(xConnection_.get())}) {
      // The top bit marks events sent by another client, as MANAGER messages are; masking it keeps
      // those.
      if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE) continue;
      const auto* message = reinterpret_cast<const xcb_client_message_event_t*>(event.get());
      // The second data field names the selection taken, so a manager of another selection is
      // ignored.
      if (message->type == manager_ && message->format == 32 && message->data.data32[1] == selection_) changed_();
    }
    return xcb_connection_has_error(xConnection_.get()) == 0;
  }

  std::function<void()> changed_;
  UniqueFd stop_;
  BusPtr bus_;
  SlotPtr slots_[2];
  XcbConnectionPtr xConnection_;
  xcb_atom_t manager_ = XCB_ATOM_NONE;
  xcb_atom_t selection_ = XCB_ATOM_NONE;
  std::thread thread_;  // last: it uses the members above
};

}  // namespace

// The bus check runs first; the X display is asked only if it finds no host.
bool DesktopTrayHost::Present() { return StatusNotifierHost() || XEmbedTray(); }

std::unique_ptr<TrayWatch> DesktopTrayHost::Watch(std::function<void()> changed) {
  auto watch = std::make_unique<DesktopTrayWatch>(std::move(changed));
  // Without the stop eventfd or any connection, the watch is dropped before a thread starts and
  // the caller gets nullptr.
  if (!watch->Watching()) return nullptr;
  watch->Start();
  return watch;
}

}  // namespace zorvat::linux_backend
