#pragma once
// Secrets kept in memory for a test, which may make every call fail.

#include <map>
#include <mutex>

#include "platform/secret_store.h"

namespace zorvat::fake {

class FakeSecretStore final : public SecretStore {
 public:
  SecretLookup Lookup(const std::string& name) override {
    const std::lock_guard lock(FMutex);
    ++FLookups;
    try {
      Check("look up", name);
    } catch (const SecretStoreError& e) {
      if (!ValidSecretName(name)) throw;
      return SecretLookup::Unreadable(e.what());
    }
    const auto found = FSecrets.find(name);
    return found == FSecrets.end() ? SecretLookup::Absent() : SecretLookup::Found(found->second);
  }
  void Store(const std::string& name, const std::string& secret) override {
    const std::lock_guard lock(FMutex);
    Check("store", name);
    FSecrets[name] = secret;
  }
  void Remove(const std::string& name) override {
    const std::lock_guard lock(FMutex);
    Check("remove", name);
    FSecrets.erase(name);
  }

  // From now on every look-up answers Unreadable and every other call throws
  // SecretStoreError, with `reason`; empty: calls work again.
  void FailWith(std::string reason) {
    const std::lock_guard lock(FMutex);
    FFailure = std::move(reason);
  }
  std::map<std::string, std::string> Secrets() {
    const std::lock_guard lock(FMutex);
    return FSecrets;
  }
  // How many look-ups were made, for a test of who asks how often.
  int Lookups() {
    const std::lock_guard lock(FMutex);
    return FLookups;
  }

 private:
  void Check(const char* action, const std::string& name) const {
    if (!ValidSecretName(name))
      throw SecretStoreError(std::string("cannot ") + action + " the secret \"" + name +
                             "\": the name is not a plain word");
    if (!FFailure.empty())
      throw SecretStoreError(std::string("cannot ") + action + " the secret \"" + name + "\": " + FFailure);
  }

  std::mutex FMutex;
  std::map<std::string, std::string> FSecrets;
  std::string FFailure;
  int FLookups = 0;
};

}  // namespace zorvat::fake
