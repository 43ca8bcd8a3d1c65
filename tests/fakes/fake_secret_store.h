#pragma once
// Secrets kept in memory for a test, which may make every call fail.

#include <map>
#include <mutex>

#include "platform/secret_store.h"

namespace zorvat::fake {

class FakeSecretStore final : public SecretStore {
 public:
  SecretLookup Lookup(const std::string& name) override {
    const std::lock_guard lock(mutex_);
    ++lookups_;
    try {
      Check("look up", name);
    } catch (const SecretStoreError& e) {
      if (!ValidSecretName(name)) throw;
      return SecretLookup::Unreadable(e.what());
    }
    const auto found = secrets_.find(name);
    return found == secrets_.end() ? SecretLookup::Absent() : SecretLookup::Found(found->second);
  }
  void Store(const std::string& name, const std::string& secret) override {
    const std::lock_guard lock(mutex_);
    Check("store", name);
    secrets_[name] = secret;
  }
  void Remove(const std::string& name) override {
    const std::lock_guard lock(mutex_);
    Check("remove", name);
    secrets_.erase(name);
  }

  // From now on every look-up answers Unreadable and every other call throws
  // SecretStoreError, with `reason`; empty: calls work again.
  void FailWith(std::string reason) {
    const std::lock_guard lock(mutex_);
    failure_ = std::move(reason);
  }
  std::map<std::string, std::string> Secrets() {
    const std::lock_guard lock(mutex_);
    return secrets_;
  }
  // How many look-ups were made, for a test of who asks how often.
  int Lookups() {
    const std::lock_guard lock(mutex_);
    return lookups_;
  }

 private:
  void Check(const char* action, const std::string& name) const {
    if (!ValidSecretName(name))
      throw SecretStoreError(std::string("cannot ") + action + " the secret \"" + name +
                             "\": the name is not a plain word");
    if (!failure_.empty())
      throw SecretStoreError(std::string("cannot ") + action + " the secret \"" + name + "\": " + failure_);
  }

  std::mutex mutex_;
  std::map<std::string, std::string> secrets_;
  std::string failure_;
  int lookups_ = 0;
};

}  // namespace zorvat::fake
