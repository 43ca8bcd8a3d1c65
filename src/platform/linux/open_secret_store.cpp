// The program's one secret store: the Secret Service when it answers, else the file.

#include <atomic>
#include <chrono>
#include <cstdio>

#include "platform/linux/secret_file.h"
#include "platform/linux/secret_service_store.h"
#include "platform/secret_store.h"

namespace zorvat {
namespace {

// Long enough for the bus to start an installed service, short enough that a start without
// one is not held up noticeably.
constexpr std::chrono::seconds kPatience{3};

void ToStandardError(const std::string& message) { std::fprintf(stderr, "zorvat: %s\n", message.c_str()); }

// The Secret Service, with the file for what it cannot take. A desktop may run a service that
// answers but stores nothing (no default keyring, a locked one, a prompt nobody can answer):
// a password typed then must still be kept, and found again.
//
// The file holds a secret only while the service could not take its latest value, so a
// look-up asks the file first.
class ServiceOrFile final : public SecretStore {
 public:
  ServiceOrFile(std::unique_ptr<SecretStore> service, std::unique_ptr<linux_backend::SecretFile> file,
                SecretStoreLog log)
      : service_(std::move(service)), file_(std::move(file)), log_(std::move(log)) {}

  SecretLookup Lookup(const std::string& name) override {
    SecretLookup inFile = file_->Lookup(name);
    if (!inFile.IsAbsent()) return inFile;
    return service_->Lookup(name);
  }

  void Store(const std::string& name, const std::string& secret) override {
    try {
      service_->Store(name, secret);
    } catch (const SecretStoreError& e) {
      file_->Store(name, secret);
      TellOnce(std::string(e.what()) + "; the secrets the Secret Service cannot take are kept in " +
               file_->Path().string() + " instead");
      return;
    }
    // An older value the service could not take must not hide the new one.
    file_->Remove(name);
  }

  void Remove(const std::string& name) override {
    file_->Remove(name);
    service_->Remove(name);
  }

  // What the file holds joins the service, each secret leaving the file once the service
  // has it; what the service still refuses stays in the file.
  void MoveFileIntoService() {
    for (const auto& [name, secret] : file_->All()) {
      try {
        service_->Store(name, secret);
      } catch (const SecretStoreError& e) {
        TellOnce(std::string(e.what()) + "; the secrets the Secret Service cannot take stay in " +
                 file_->Path().string());
        continue;
      }
      file_->Remove(name);
    }
  }

 private:
  void TellOnce(const std::string& message) {
    if (!told_.exchange(true)) log_(message);
  }

  std::unique_ptr<SecretStore> service_;
  std::unique_ptr<linux_backend::SecretFile> file_;
  SecretStoreLog log_;  // never empty
  std::atomic<bool> told_{false};
};

}  // namespace

std::unique_ptr<SecretStore> OpenSecretStore(const std::string& fallbackFile, SecretStoreLog log) {
  if (!log) log = ToStandardError;
  auto file = std::make_unique<linux_backend::SecretFile>(fallbackFile);
  if (!linux_backend::SecretServiceAnswers(kPatience)) return file;
  std::unique_ptr<SecretStore> service;
  try {
    service = linux_backend::OpenSecretService();
  } catch (const SecretStoreError&) {
    return file;
  }
  auto store = std::make_unique<ServiceOrFile>(std::move(service), std::move(file), log);
  try {
    store->MoveFileIntoService();
  } catch (const SecretStoreError& e) {
    // A file that cannot be read or rewritten keeps what it holds; the store still works.
    log(e.what());
  }
  return store;
}

}  // namespace zorvat
