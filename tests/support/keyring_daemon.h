#pragma once
// gnome-keyring serving the Secret Service on the bus in $DBUS_SESSION_BUS_ADDRESS (a
// PrivateSessionBus), with a login keyring it makes and unlocks with a password given on its
// standard input. Its files lie in a temporary home: while the object lives, HOME,
// XDG_DATA_HOME, XDG_CONFIG_HOME and XDG_RUNTIME_DIR point there, so neither the daemon nor the
// test ever touches the keyrings of the account that runs the tests.

#include <memory>
#include <string>

#include "support/child_process.h"
#include "support/temp_dir.h"

namespace zorvat::test {

class KeyringHome {
 public:
  KeyringHome();
  const TempDir& Folder() const { return FHome; }

 private:
  TempDir FHome;
  ScopedEnv FHomeVariable{"HOME", FHome.Path().c_str()};
  ScopedEnv FData{"XDG_DATA_HOME", (FHome / "data").c_str()};
  ScopedEnv FConfig{"XDG_CONFIG_HOME", (FHome / "config").c_str()};
  ScopedEnv FRuntime{"XDG_RUNTIME_DIR", (FHome / "runtime").c_str()};
};

// The daemon running, started by the test; ready when the constructor returns.
class KeyringDaemon {
 public:
  KeyringDaemon();
  ~KeyringDaemon();
  KeyringDaemon(const KeyringDaemon&) = delete;
  KeyringDaemon& operator=(const KeyringDaemon&) = delete;

  // Ends the daemon and starts another on the same keyrings, as a new log-in would.
  void Restart();

 private:
  void Start();

  KeyringHome FHome;
  std::unique_ptr<ChildProcess> FDaemon;
};

// The daemon installed but not running, as a desktop that starts it on demand has it: a D-Bus
// service file for a PrivateSessionBus made after this object. Ended with the object when
// the bus has started it.
class InstalledKeyring {
 public:
  InstalledKeyring();
  ~InstalledKeyring();
  InstalledKeyring(const InstalledKeyring&) = delete;
  InstalledKeyring& operator=(const InstalledKeyring&) = delete;

  // For PrivateSessionBus.
  std::string ServiceFolder() const { return (FHome.Folder() / "services").string(); }

 private:
  KeyringHome FHome;
};

}  // namespace zorvat::test
