#pragma once
// The passwords the program keeps for the user. They never lie in the clear: they live in the
// desktop's Secret Service when one answers, else in a file only the user may read.

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace zorvat {

// The names the program keeps its passwords under.
inline constexpr char kProxyPasswordSecret[] = "proxy";
inline constexpr char kModemPasswordSecret[] = "modem";

// A secret could not be looked up, stored or removed. The message says what failed, with the
// secret's name and where it is kept, and never holds the secret itself.
class SecretStoreError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Names are short words of ASCII letters, digits, '.', '-' and '_', so every backend can keep
// them as they are; any other name throws SecretStoreError.
inline bool ValidSecretName(std::string_view name) {
  if (name.empty()) return false;
  for (const char c : name) {
    const bool letterOrDigit = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (!letterOrDigit && c != '.' && c != '-' && c != '_') return false;
  }
  return true;
}

// A secret is any bytes, NUL included. A call may wait for the user where the keyring first
// asks to be unlocked.
class SecretStore {
 public:
  virtual ~SecretStore() = default;
  // The secret kept under `name`; nothing when there is none.
  virtual std::optional<std::string> Lookup(const std::string& name) = 0;
  // Keeps `secret` under `name`, replacing what was kept there.
  virtual void Store(const std::string& name, const std::string& secret) = 0;
  // Forgets the secret under `name`; a name with no secret is no failure.
  virtual void Remove(const std::string& name) = 0;
};

// The Secret Service on the session bus when it answers within a few seconds (a running one,
// or one the bus starts on demand), else the file `fallbackFile`, made readable and writable
// by the user alone. Never waits longer than that for a bus or a service that is missing or
// mute. Secrets an earlier run left in the file move into the Secret Service once it answers.
std::unique_ptr<SecretStore> OpenSecretStore(const std::string& fallbackFile);

}  // namespace zorvat
