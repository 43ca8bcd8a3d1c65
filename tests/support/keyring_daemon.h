#pragma once
// gnome-keyring-daemon serving the Secret Service on the bus in $DBUS_SESSION_BUS_ADDRESS
// (a PrivateSessionBus), with a login keyring it makes and unlocks with a password given on
// its standard input. While the object lives, HOME, XDG_DATA_HOME, XDG_CONFIG_HOME and
// XDG_RUNTIME_DIR point into a temporary folder, so neither the daemon nor the test ever
// touches the keyrings of the account that runs the tests.

#include <memory>

#include "support/child_process.h"
#include "support/temp_dir.h"

namespace zorvat::test {

class KeyringDaemon {
 public:
  // Ready when it returns: the Secret Service's name has an owner on the bus.
  KeyringDaemon();
  ~KeyringDaemon();
  KeyringDaemon(const KeyringDaemon&) = delete;
  KeyringDaemon& operator=(const KeyringDaemon&) = delete;

  // Ends the daemon and starts another on the same keyrings, as a new log-in would.
  void Restart();

 private:
  void Start();

  TempDir FHome;
  ScopedEnv FHomeVariable{"HOME", FHome.Path().c_str()};
  ScopedEnv FData{"XDG_DATA_HOME", (FHome / "data").c_str()};
  ScopedEnv FConfig{"XDG_CONFIG_HOME", (FHome / "config").c_str()};
  ScopedEnv FRuntime{"XDG_RUNTIME_DIR", (FHome / "runtime").c_str()};
  std::unique_ptr<ChildProcess> FDaemon;
};

}  // namespace zorvat::test
