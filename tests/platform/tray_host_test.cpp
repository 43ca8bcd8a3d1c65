// Word of a tray host coming, from a real desktop's peers: a StatusNotifier watcher that
// appears on a private session bus (python-dbusmock playing a panel's), and an X system tray
// that takes its selection on an Xvfb display. Nothing is asked while nothing changes.

#include "platform/linux/desktop_tray_host.h"

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>

#include "platform/linux/xcb_handles.h"
#include "support/child_process.h"
#include "support/private_bus.h"
#include "support/status_notifier.h"
#include "support/temp_dir.h"

namespace zorvat {
namespace {

using namespace std::chrono_literals;

// How often the watch said something, as its thread tells it.
class Changes {
 public:
  std::function<void()> Receiver() {
    return [this] {
      const std::lock_guard lock(mutex_);
      ++count_;
      changed_.notify_all();
    };
  }
  // True once a word came, false after the time-out.
  bool Wait() {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, 30s, [&] { return count_ > 0; });
  }
  int Count() {
    const std::lock_guard lock(mutex_);
    return count_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int count_ = 0;
};

// An X tray as the system tray protocol has it: a window that owns _NET_SYSTEM_TRAY_S0 and
// tells every client so with a MANAGER message on the root window.
class XTray {
 public:
  XTray() : xConnection_(linux_backend::ConnectToX()) {
    if (!xConnection_) throw std::runtime_error("no X display for the tray");
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(xConnection_.get())).data;
    const xcb_window_t window = xcb_generate_id(xConnection_.get());
    xcb_create_window(xConnection_.get(), XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    const xcb_atom_t selection = Atom("_NET_SYSTEM_TRAY_S0");
    xcb_set_selection_owner(xConnection_.get(), window, selection, XCB_CURRENT_TIME);
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = screen->root;
    message.type = Atom("MANAGER");
    message.data.data32[0] = XCB_CURRENT_TIME;
    message.data.data32[1] = selection;
    message.data.data32[2] = window;
    xcb_send_event(xConnection_.get(), 0, screen->root, XCB_EVENT_MASK_STRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(xConnection_.get());
  }

 private:
  xcb_atom_t Atom(const char* name) {
    const linux_backend::XcbReply<xcb_intern_atom_reply_t> atom(xcb_intern_atom_reply(
        xConnection_.get(), xcb_intern_atom(xConnection_.get(), 0, static_cast<std::uint16_t>(std::strlen(name)), name),
        nullptr));
    return atom ? atom->atom : xcb_atom_t{XCB_ATOM_NONE};
  }

  linux_backend::XcbConnectionPtr xConnection_;
};

TEST(TrayHostWatch, AWatcherThatComesToTheSessionBusIsTold) {
  const test::ScopedEnv noDisplay("DISPLAY", nullptr);
  test::PrivateSessionBus bus;
  test::StatusNotifierWatcherMock watcher;
  watcher.Stop();
  linux_backend::DesktopTrayHost host;
  ASSERT_FALSE(host.Present());
  Changes changes;
  const std::unique_ptr<TrayWatch> watch = host.Watch(changes.Receiver());
  ASSERT_NE(watch, nullptr);
  watcher.Start();
  ASSERT_TRUE(changes.Wait()) << "no word of the watcher";
  EXPECT_TRUE(host.Present());
}

TEST(TrayHostWatch, AnXTrayThatTakesItsSelectionIsTold) {
  const test::XServer server;
  const test::ScopedEnv display("DISPLAY", server.Display().c_str());
  const test::ScopedEnv noBus("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
  linux_backend::DesktopTrayHost host;
  ASSERT_FALSE(host.Present());
  Changes changes;
  const std::unique_ptr<TrayWatch> watch = host.Watch(changes.Receiver());
  ASSERT_NE(watch, nullptr);
  EXPECT_EQ(changes.Count(), 0);
  const XTray tray;
  ASSERT_TRUE(changes.Wait()) << "no word of the X tray";
  EXPECT_TRUE(host.Present());
}

TEST(TrayHostWatch, NothingToWatchWithoutABusOrADisplay) {
  const test::ScopedEnv noDisplay("DISPLAY", nullptr);
  const test::ScopedEnv noBus("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
  linux_backend::DesktopTrayHost host;
  EXPECT_EQ(host.Watch([] {}), nullptr);
}

}  // namespace
}  // namespace zorvat
