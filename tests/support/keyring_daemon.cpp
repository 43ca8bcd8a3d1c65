#include "support/keyring_daemon.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/linux/sd_bus_handles.h"

namespace zorvat::test {
namespace {

constexpr std::string_view kPassword = "keyring of the tests";
// A daemon that is not up by then is broken; the test fails rather than hangs.
constexpr int kStartSeconds = 30;

bool SecretServiceOwned() {
  sd_bus* raw = nullptr;
  if (sd_bus_open_user(&raw) < 0) throw std::runtime_error("cannot reach the private session bus");
  const linux_backend::BusPtr bus(raw);
  linux_backend::BusError error;
  sd_bus_message* reply = nullptr;
  const int r = sd_bus_call_method(bus.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                   "NameHasOwner", error.Get(), &reply, "s", "org.freedesktop.secrets");
  if (r < 0) throw std::runtime_error("NameHasOwner: " + error.Message(r));
  const linux_backend::MessagePtr owner(reply);
  int has = 0;
  if (sd_bus_message_read(reply, "b", &has) < 0) throw std::runtime_error("cannot read NameHasOwner's answer");
  return has != 0;
}

// Whether the process is there and not a zombie.
bool Alive(pid_t pid) {
  const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
  const std::size_t state = stat.rfind(") ");
  return state != std::string::npos && stat.size() > state + 2 && stat[state + 2] != 'Z';
}

}  // namespace

KeyringHome::KeyringHome() {
  // The daemon's sockets go into XDG_RUNTIME_DIR, which must be the user's alone.
  std::filesystem::create_directories(home_ / "runtime");
  ::chmod((home_ / "runtime").c_str(), 0700);
}

KeyringDaemon::KeyringDaemon(LoginKeyring login) : login_(login) { Start(); }

void KeyringDaemon::LockLogin() {
  sd_bus* raw = nullptr;
  if (sd_bus_open_user(&raw) < 0) throw std::runtime_error("cannot reach the private session bus");
  const linux_backend::BusPtr bus(raw);
  linux_backend::BusError error;
  sd_bus_message* reply = nullptr;
  const int r = sd_bus_call_method(bus.get(), "org.freedesktop.secrets", "/org/freedesktop/secrets",
                                   "org.freedesktop.Secret.Service", "Lock", error.Get(), &reply, "ao", 1,
                                   "/org/freedesktop/secrets/collection/login");
  if (r < 0) throw std::runtime_error("Lock: " + error.Message(r));
  const linux_backend::MessagePtr answer(reply);
}

KeyringDaemon::~KeyringDaemon() {
  try {
    Stop();
  } catch (const std::exception&) {
    // The bus has gone first: nobody can own the name any more.
  }
}

void KeyringDaemon::Restart() {
  Stop();
  Start();
}

void KeyringDaemon::Stop() {
  daemon_.reset();
  // The bus lets the name go a moment after the process has gone; the next daemon must not
  // take the old one's name for its own.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kStartSeconds);
  while (SecretServiceOwned()) {
    if (std::chrono::steady_clock::now() > deadline) throw std::runtime_error("the ended keyring kept its name");
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

void KeyringDaemon::Start() {
  if (login_ == LoginKeyring::Missing) {
    daemon_ = std::make_unique<ChildProcess>(
        std::vector<std::string>{ZORVAT_TEST_KEYRING_DAEMON, "--foreground", "--components=secrets"});
    WaitUntilServing();
    return;
  }
  // The password reaches the daemon as its whole standard input.
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  const bool written = ::write(ends[1], kPassword.data(), kPassword.size()) == static_cast<ssize_t>(kPassword.size());
  ::close(ends[1]);
  if (!written) {
    ::close(ends[0]);
    throw std::runtime_error("cannot hand the keyring password over");
  }
  daemon_ = std::make_unique<ChildProcess>(
      std::vector<std::string>{ZORVAT_TEST_KEYRING_DAEMON, "--foreground", "--unlock", "--components=secrets"}, -1,
      ends[0]);
  ::close(ends[0]);
  WaitUntilServing();
}

void KeyringDaemon::WaitUntilServing() {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kStartSeconds);
  while (std::chrono::steady_clock::now() < deadline && daemon_->Running()) {
    if (SecretServiceOwned()) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  throw std::runtime_error("gnome-keyring-daemon did not come up on the private session bus");
}

InstalledKeyring::InstalledKeyring() {
  const TempDir& home = home_.Folder();
  // The bus starts the script with its own environment, which is the temporary home's. The
  // script leaves the daemon's process number behind, so the test can end it.
  const std::string script = (home / "start-keyring").string();
  WriteFile(script, "#!/bin/sh\necho $$ > '" + (home / "pid").string() +
                        "'\nexec '" ZORVAT_TEST_KEYRING_DAEMON
                        "' --foreground --unlock --components=secrets <<'END'\n" +
                        std::string(kPassword) + "\nEND\n");
  ::chmod(script.c_str(), 0700);
  std::filesystem::create_directories(ServiceFolder());
  WriteFile(std::filesystem::path(ServiceFolder()) / "org.freedesktop.secrets.service",
            "[D-BUS Service]\nName=org.freedesktop.secrets\nExec=" + script + "\n");
}

InstalledKeyring::~InstalledKeyring() {
  const std::string pid = ReadFile(home_.Folder() / "pid");
  if (pid.empty()) return;
  // Its parent is the bus, which may be gone already: it cannot be waited for, only watched.
  const pid_t daemon = std::stoi(pid);
  ::kill(daemon, SIGTERM);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kStartSeconds);
  while (Alive(daemon) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace zorvat::test
