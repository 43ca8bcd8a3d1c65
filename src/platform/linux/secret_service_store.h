#pragma once
// Secrets in the desktop's Secret Service, through libsecret: items of the schema
// "org.zorvat.Password" with the attribute "name", in the default collection.

#include <chrono>
#include <memory>

#include "platform/secret_store.h"

namespace zorvat::linux_backend {

// Whether a Secret Service answers on the session bus within `patience`: one already running,
// or one the bus starts for the call. False at once when there is no session bus or nothing
// there can serve; never waits longer than `patience` for a bus or a service that is mute.
bool SecretServiceAnswers(std::chrono::milliseconds patience);

// Throws SecretStoreError when the session bus cannot be reached.
std::unique_ptr<SecretStore> OpenSecretService();

}  // namespace zorvat::linux_backend
