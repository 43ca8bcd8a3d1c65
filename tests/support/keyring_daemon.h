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
  const TempDir& Folder() const { return home_; }

 private:
  TempDir home_;
  ScopedEnv homeVariable_{"HOME", home_.Path().c_str()};
  ScopedEnv data_{"XDG_DATA_HOME", (home_ / "data").c_str()};
  ScopedEnv config_{"XDG_CONFIG_HOME", (home_ / "config").c_str()};
  ScopedEnv runtime_{"XDG_RUNTIME_DIR", (home_ / "runtime").c_str()};
};

// How the daemon finds the user's keyrings.
enum class LoginKeyring {
  // Made and unlocked with the password, as a log-in does: the default collection takes items.
  Unlocked,
  // None, as where a desktop starts the daemon without a log-in: the service answers, but
  // nothing can be stored, since making a keyring needs a prompt nobody can answer here.
  Missing,
};

// The daemon running, started by the test; ready when the constructor returns.
class KeyringDaemon {
 public:
  explicit KeyringDaemon(LoginKeyring login = LoginKeyring::Unlocked);
  ~KeyringDaemon();
  KeyringDaemon(const KeyringDaemon&) = delete;
  KeyringDaemon& operator=(const KeyringDaemon&) = delete;

  // Ends the daemon and starts another on the same keyrings, as a new log-in would.
  void Restart();
  // Locks the login keyring through the Secret Service's Lock, as a locked screen may. No
  // prompt can unlock it again here: the private bus offers no prompter.
  void LockLogin();

 private:
  void Start();
  void WaitUntilServing();
  // Ends the daemon and waits until the bus has let its name go.
  void Stop();

  LoginKeyring login_;
  KeyringHome home_;
  std::unique_ptr<ChildProcess> daemon_;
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
  std::string ServiceFolder() const { return (home_.Folder() / "services").string(); }

 private:
  KeyringHome home_;
};

}  // namespace zorvat::test
