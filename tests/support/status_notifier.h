#pragma once
// A desktop shell's side of a tray icon, on the private session bus (test::PrivateSessionBus):
// the StatusNotifierWatcher the icon registers with, and a client for the item it registers.
//
// What Qt 6.4 (xcb platform, Xvfb) does, checked against a real QSystemTrayIcon:
// - It takes the StatusNotifierItem path only when org.kde.StatusNotifierWatcher is on the
//   session bus with IsStatusNotifierHostRegistered true when the process first asks for a tray
//   icon; it asks once. A watcher that comes later is never used: the icon stays on XEmbed.
//   So the watcher must be up before the program starts.
// - QT_QPA_PLATFORMTHEME (unset, gtk3, xdgdesktopportal) and XDG_CURRENT_DESKTOP (GNOME, KDE)
//   make no difference.
// - It registers within a fraction of a second of QSystemTrayIcon::show, passing the unique
//   name (":1.N") of a second connection of its own, made for the tray; it owns no
//   "org.kde.StatusNotifierItem-PID-N" name. The item is at /StatusNotifierItem on that
//   connection, its menu at /MenuBar.
// - It registers again when org.kde.StatusNotifierWatcher gets an owner after having none
//   (NameOwnerChanged with an empty old owner). A new watcher that takes the name over from a
//   running one is not noticed.
// - Activate arrives as QSystemTrayIcon::Trigger, ContextMenu as Context, SecondaryActivate as
//   MiddleClick.
// - ToolTip's title is QSystemTrayIcon::toolTip(), its text and icon name are empty. An icon
//   made from a picture is sent as IconPixmap (one or more sizes, ARGB32), IconName is empty.
//   Id and Title are the application's name, Category "ApplicationStatus", Status "Active",
//   ItemIsMenu false (so a shell sends Activate for a left click).

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/linux/sd_bus_handles.h"
#include "support/child_process.h"

namespace zorvat::test {

// Long enough for the sanitizer build on a busy two-core machine.
inline constexpr std::chrono::milliseconds kTrayTimeout{20000};

// Where a registered item lives, and who registered it.
struct ItemAddress {
  std::string busName;     // the name passed, or the caller's unique name when a path was passed
  std::string objectPath;  // the path passed, else /StatusNotifierItem
  std::string sender;      // the caller's unique name
  std::string argument;    // RegisterStatusNotifierItem's argument as passed
};

// The RegisteredStatusNotifierItems of the watcher on `bus`, whoever plays it: "bus name" +
// "object path" of each item. Throws when no watcher answers.
std::vector<std::string> RegisteredStatusNotifierItems(sd_bus* bus);

// python-dbusmock as org.kde.StatusNotifierWatcher at /StatusNotifierWatcher, with a tray host
// registered. Up when the constructor returns; stopped with the object.
class StatusNotifierWatcherMock {
 public:
  StatusNotifierWatcherMock();
  ~StatusNotifierWatcherMock();
  StatusNotifierWatcherMock(const StatusNotifierWatcherMock&) = delete;
  StatusNotifierWatcherMock& operator=(const StatusNotifierWatcherMock&) = delete;

  // Every RegisterStatusNotifierItem since this watcher (re)started, oldest first.
  std::vector<ItemAddress> Registrations();
  // The first registration since this watcher (re)started; nothing when none came in `timeout`.
  std::optional<ItemAddress> WaitForItem(std::chrono::milliseconds timeout = kTrayTimeout);
  // The RegisteredStatusNotifierItems property: "bus name" + "object path" of each item whose
  // bus name is still there.
  std::vector<std::string> RegisteredItems();

  // Stops the watcher and starts a new one once the name has gone, as when the desktop shell
  // restarts: items must register again.
  void Restart();
  // Stops it, and returns once the name has gone: a desktop whose panel has not started yet.
  void Stop();
  // Starts it again after Stop, as a panel that comes up late.
  void Start();

 private:
  linux_backend::BusPtr bus_;
  std::unique_ptr<ChildProcess> mock_;
};

struct ItemToolTip {
  std::string iconName;
  std::string title;
  std::string text;
};

struct IconPixmap {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::size_t bytes = 0;  // 4 per pixel when well formed
};

// org.kde.StatusNotifierItem at a registered address, read and clicked as a tray host does.
class StatusNotifierItemClient {
 public:
  explicit StatusNotifierItemClient(ItemAddress address);

  const ItemAddress& Address() const { return address_; }

  ItemToolTip ToolTip();
  std::string Id();
  std::string Title();
  std::string Category();
  std::string Status();
  std::string IconName();
  std::vector<IconPixmap> IconPixmaps();
  bool ItemIsMenu();
  // The object path of the item's com.canonical.dbusmenu menu.
  std::string Menu();

  // A left click, a right click and a middle click at a point on the screen.
  void Activate(std::int32_t x, std::int32_t y);
  void ContextMenu(std::int32_t x, std::int32_t y);
  void SecondaryActivate(std::int32_t x, std::int32_t y);

 private:
  std::string TextProperty(const char* name, char type);
  void Call(const char* method, std::int32_t x, std::int32_t y);

  ItemAddress address_;
  linux_backend::BusPtr bus_;
};

}  // namespace zorvat::test
