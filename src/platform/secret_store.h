#pragma once
// The passwords the program keeps for the user. They never lie in the clear: they live in the
// desktop's Secret Service when one answers and takes them, else in a file only the user may
// read.

#include <functional>
#include <map>
#include <memory>
#include <mutex>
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

// What a look-up found. "Nothing kept" and "no answer" differ: a keyring that is locked, a
// prompt the user dismissed or a file that cannot be read says nothing about the secret, and
// whoever would act on its absence (send an empty password, forget the secret) must not.
class SecretLookup {
 public:
  enum class Kind { Found, Absent, Unreadable };

  static SecretLookup Found(std::string secret) { return SecretLookup(Kind::Found, std::move(secret)); }
  static SecretLookup Absent() { return SecretLookup(Kind::Absent, {}); }
  // `reason` says what failed and where, never the secret.
  static SecretLookup Unreadable(std::string reason) { return SecretLookup(Kind::Unreadable, std::move(reason)); }

  Kind What() const { return kind_; }
  bool IsFound() const { return kind_ == Kind::Found; }
  bool IsAbsent() const { return kind_ == Kind::Absent; }
  bool IsUnreadable() const { return kind_ == Kind::Unreadable; }
  // Empty unless found.
  const std::string& Secret() const { return kind_ == Kind::Found ? text_ : Empty(); }
  // Empty unless unreadable.
  const std::string& Reason() const { return kind_ == Kind::Unreadable ? text_ : Empty(); }
  // The secret, nothing when none is kept; throws SecretStoreError with the reason when it
  // could not be read.
  std::optional<std::string> Value() const {
    if (kind_ == Kind::Unreadable) throw SecretStoreError(text_);
    if (kind_ == Kind::Absent) return std::nullopt;
    return text_;
  }

  bool operator==(const SecretLookup&) const = default;

 private:
  SecretLookup(Kind kind, std::string text) : kind_(kind), text_(std::move(text)) {}
  static const std::string& Empty() {
    static const std::string empty;
    return empty;
  }

  Kind kind_;
  std::string text_;
};

// A secret is any bytes, NUL included. A call may wait for the user where the keyring first
// asks to be unlocked.
class SecretStore {
 public:
  virtual ~SecretStore() = default;
  // The secret kept under `name`. A name that is not a plain word throws SecretStoreError.
  virtual SecretLookup Lookup(const std::string& name) = 0;
  // Keeps `secret` under `name`, replacing what was kept there.
  virtual void Store(const std::string& name, const std::string& secret) = 0;
  // Forgets the secret under `name`; a name with no secret is no failure.
  virtual void Remove(const std::string& name) = 0;
};

// A store that asks `store` for each name once and answers later look-ups from what it got,
// whatever that was; its own Store and Remove go through and update the answer. For a client
// that needs a secret again and again (every try of a sender): a locked keyring asks the user
// to unlock it once, not at every try.
class SecretsReadOnce final : public SecretStore {
 public:
  explicit SecretsReadOnce(SecretStore& store) : store_(store) {}

  SecretLookup Lookup(const std::string& name) override {
    const std::lock_guard lock(mutex_);
    const auto known = known_.find(name);
    if (known != known_.end()) return known->second;
    SecretLookup read = store_.Lookup(name);
    known_.insert_or_assign(name, read);
    return read;
  }
  void Store(const std::string& name, const std::string& secret) override {
    const std::lock_guard lock(mutex_);
    store_.Store(name, secret);
    known_.insert_or_assign(name, SecretLookup::Found(secret));
  }
  void Remove(const std::string& name) override {
    const std::lock_guard lock(mutex_);
    store_.Remove(name);
    known_.insert_or_assign(name, SecretLookup::Absent());
  }

 private:
  SecretStore& store_;
  std::mutex mutex_;
  std::map<std::string, SecretLookup> known_;
};

// Where the store says how it keeps the secrets when that is not as expected.
using SecretStoreLog = std::function<void(const std::string& message)>;

// The Secret Service on the session bus when it answers within a few seconds (a running one,
// or one the bus starts on demand), else the file `fallbackFile`, made readable and writable
// by the user alone. Never waits longer than that for a bus or a service that is missing or
// mute. A service that answers but cannot store (no default keyring, a locked one, a refused
// prompt) has the secret go to the file instead, and `log` is told so once. Secrets the file
// holds move into the Secret Service once it takes them. Without `log`, standard error.
std::unique_ptr<SecretStore> OpenSecretStore(const std::string& fallbackFile, SecretStoreLog log = {});

}  // namespace zorvat
