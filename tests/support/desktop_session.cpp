/*
 * Starts a headless Wayland compositor, sway or mutter, for tests. It runs as a dedicated system
 * account on the test's private session bus. DesktopAccount::Get creates that account once with
 * useradd if it is absent. The Compositor constructor gives the account a runtime directory, a
 * home and a log file in the temp dir. It launches the compositor through setpriv and env -i, then
 * blocks until it is ready: sway once its Wayland and IPC sockets appear, mutter once it owns its
 * DisplayConfig bus name. SwayMsg and MutterPowerSaveMode then talk to the running compositor.
 */
#include "support/desktop_session.h"

#include <pwd.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include "support/session_bus.h"

namespace zorvat::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kAccount = "zorvat-desktop";
// A compositor that does not answer by then is broken; the test fails rather than hangs.
constexpr auto kStartTime = std::chrono::seconds(30);

// Changing the owner to another account needs privilege; without it the chown fails and this
// throws before the mode is set.
void GiveTo(const fs::path& path, const DesktopAccount& account, fs::perms mode) {
  if (::chown(path.c_str(), account.uid, account.gid) != 0) throw std::runtime_error("chown failed: " + path.string());
  fs::permissions(path, mode);
}

// env -i below clears the environment, so the bus address must be handed on explicitly.
std::string BusAddress() {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (address == nullptr) throw std::runtime_error("a compositor needs the test's private session bus");
  return address;
}

}  // namespace

const DesktopAccount& DesktopAccount::Get() {
  // The static initializer runs once. If it throws, the static stays uninitialized and the next
  // call tries again.
  static const DesktopAccount account = [] {
    if (::getpwnam(kAccount) == nullptr &&
        RunToEnd({"useradd", "--system", "--no-create-home", "--shell", "/usr/sbin/nologin", kAccount}) != 0) {
      throw std::runtime_error(std::string("useradd ") + kAccount + " failed");
    }
    const passwd* entry = ::getpwnam(kAccount);
    if (entry == nullptr) throw std::runtime_error(std::string("no account ") + kAccount);
    return DesktopAccount{kAccount, entry->pw_uid, entry->pw_gid};
  }();
  return account;
}

Compositor::Compositor(Kind kind, const std::string& swayConfig) {
  const DesktopAccount& account = DesktopAccount::Get();
  // Exec for group and others lets the account pass through the temp dir to its runtime directory
  // and home.
  fs::permissions(dir_.Path(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
  runtime_ = (dir_ / "runtime").string();
  const fs::path home = dir_ / "home";
  fs::create_directory(runtime_);
  fs::create_directory(home);
  GiveTo(runtime_, account, fs::perms::owner_all);
  GiveTo(home, account, fs::perms::owner_all);
  const std::string log = (dir_ / "log").string();
  WriteFile(log, "");
  // Others may read the log so that Log can read it back. The compositor appends its stderr to it
  // as the owner.
  GiveTo(log, account, fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);

  // setpriv switches the real and effective ids and the account's groups. env -i then starts from
  // an empty environment that holds only the variables listed.
  std::vector<std::string> command{"setpriv",
                                   "--reuid=" + std::to_string(account.uid),
                                   "--regid=" + std::to_string(account.gid),
                                   "--init-groups",
                                   "env",
                                   "-i",
                                   "PATH=/usr/bin:/bin",
                                   "XDG_RUNTIME_DIR=" + runtime_,
                                   "HOME=" + home.string(),
                                   "DBUS_SESSION_BUS_ADDRESS=" + BusAddress()};
  if (kind == Kind::Sway) {
    const std::string config = (dir_ / "sway.conf").string();
    // One headless 1280x800 output and no Xwayland; the caller's lines follow.
    WriteFile(config, "output HEADLESS-1 resolution 1280x800\nxwayland disable\n" + swayConfig + "\n");
    fs::permissions(config, fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
    command.insert(command.end(), {"WLR_BACKENDS=headless", "WLR_LIBINPUT_NO_DEVICES=1", "WLR_RENDERER=pixman"});
    // The config and log paths reach the shell as $0 and $1 rather than being spliced into the
    // script. exec makes the compositor replace the shell, so it is the child process that gets
    // ended.
    command.insert(command.end(), {"sh", "-c", "exec sway -d -c \"$0\" 2>>\"$1\"", config, log});
  } else {
    command.insert(command.end(), {"sh", "-c",
                                   "exec mutter --headless --wayland --no-x11 --virtual-monitor 1280x800 2>>\"$0\"",
                                   log});
  }
  process_ = std::make_unique<ChildProcess>(command);
  kind == Kind::Sway ? WaitForSway() : WaitForMutter();
}

Compositor::~Compositor() = default;

void Compositor::WaitForSway() {
  const auto deadline = std::chrono::steady_clock::now() + kStartTime;
  // The wait also stops once the compositor has exited, and the log is then put into the error.
  while (std::chrono::steady_clock::now() < deadline && process_->Running()) {
    std::string wayland;
    bool ipc = false;
    for (const fs::directory_entry& entry : fs::directory_iterator(runtime_)) {
      const std::string name = entry.path().filename().string();
      // Of "wayland-1" and "wayland-1.lock", only "wayland-1" is taken as the display socket.
      if (name.rfind("wayland-", 0) == 0 && entry.path().extension() != ".lock") wayland = entry.path().string();
      if (name.rfind("sway-ipc.", 0) == 0) ipc = true;
    }
    // Both sockets must exist before sway counts as started.
    if (!wayland.empty() && ipc) {
      waylandDisplay_ = wayland;
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  throw std::runtime_error("sway did not start: " + Log());
}

void Compositor::WaitForMutter() {
  const linux_backend::BusPtr bus = OpenPrivateSessionBus();
  // true waits for the name to gain an owner, within the same 30 s limit that sway gets.
  if (!WaitForOwner(bus.get(), "org.gnome.Mutter.DisplayConfig", true,
                    std::chrono::duration_cast<std::chrono::milliseconds>(kStartTime))) {
    throw std::runtime_error("mutter did not start: " + Log());
  }
}

std::string Compositor::Log() const { return ReadFile(dir_ / "log"); }

std::string Compositor::SwayMsg(const std::vector<std::string>& arguments) const {
  std::string socket;
  // The IPC socket is looked up again on each call in the runtime directory.
  for (const fs::directory_entry& entry : fs::directory_iterator(runtime_)) {
    if (entry.path().filename().string().rfind("sway-ipc.", 0) == 0) socket = entry.path().string();
  }
  std::vector<std::string> command{"swaymsg", "-s", socket};
  command.insert(command.end(), arguments.begin(), arguments.end());
  return OutputOf(command);
}

std::int32_t MutterPowerSaveMode() {
  const linux_backend::BusPtr bus = OpenPrivateSessionBus();
  linux_backend::BusError error;
  // -2 is what is returned if the property call leaves the value untouched; a fresh bus connection
  // is opened for each read.
  std::int32_t mode = -2;
  CheckCall(sd_bus_get_property_trivial(bus.get(), "org.gnome.Mutter.DisplayConfig", "/org/gnome/Mutter/DisplayConfig",
                                        "org.gnome.Mutter.DisplayConfig", "PowerSaveMode", error.Get(), 'i', &mode),
            error, "read PowerSaveMode");
  return mode;
}

}  // namespace zorvat::test
