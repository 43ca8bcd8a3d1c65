#pragma once
// Secrets kept in memory for a test, which may make every call fail.

#include <map>
#include <mutex>

#include "platform/secret_store.h"

namespace zorvat::fake {

class FakeSecretStore final : public SecretStore {
 public:
  std::optional<std::string> Lookup(const std::string& name) override {
    const std::lock_guard lock(FMutex);
    Check("look up", name);
    const auto found = FSecrets.find(name);
    return found == FSecrets.end() ? std::nullopt : std::optional(found->second);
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

  // From now on every call throws SecretStoreError with `reason`; empty: calls work again.
  void FailWith(std::string reason) {
    const std::lock_guard lock(FMutex);
    FFailure = std::move(reason);
  }
  std::map<std::string, std::string> Secrets() {
    const std::lock_guard lock(FMutex);
    return FSecrets;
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
};

}  // namespace zorvat::fake
