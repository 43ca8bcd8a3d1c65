// The program's one secret store: the Secret Service when it answers, else the file.

#include <chrono>

#include "platform/linux/secret_file.h"
#include "platform/linux/secret_service_store.h"
#include "platform/secret_store.h"

namespace zorvat {
namespace {

// Long enough for the bus to start an installed service, short enough that a start without
// one is not held up noticeably.
constexpr std::chrono::seconds kPatience{3};

}  // namespace

std::unique_ptr<SecretStore> OpenSecretStore(const std::string& fallbackFile) {
  auto file = std::make_unique<linux_backend::SecretFile>(fallbackFile);
  if (!linux_backend::SecretServiceAnswers(kPatience)) return file;
  try {
    std::unique_ptr<SecretStore> service = linux_backend::OpenSecretService();
    // What a start without the service kept in the file joins the service, and the file goes
    // only once the service holds every secret of it.
    const auto kept = file->All();
    for (const auto& [name, secret] : kept) service->Store(name, secret);
    for (const auto& entry : kept) file->Remove(entry.first);
    return service;
  } catch (const SecretStoreError&) {
    // A service that answers but takes nothing (a locked keyring whose prompt was refused)
    // leaves the secrets where they can still be read.
    return file;
  }
}

}  // namespace zorvat
