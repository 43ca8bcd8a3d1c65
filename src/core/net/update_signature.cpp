/*
 * Signs and checks release installers with Ed25519 through libsodium's multi-part API. Both sides
 * pass the same context, version and installer bytes through Feed, so a signature checks only for
 * that exact triple. KeyPair derives both keys from a 32-byte seed and wipes the secret half when
 * it goes out of scope. ReleasePublicKey exports the public half as Base64 in the form
 * ReleaseSignatureChecks reads.
 */
#include "core/net/update_signature.h"

#include <sodium.h>

#include "core/error.h"
#include "platform/base64.h"

namespace zorvat {
namespace {

constexpr std::string_view kContext = "Zorvat release signature 1";

void ReadySodium() {
  // The function-local static runs sodium_init once, even across threads, and later calls reuse
  // its outcome, so a failed start throws on every call.
  static const bool ready = sodium_init() >= 0;
  if (!ready) throw Error("zorvat: the signature library could not start");
}

const unsigned char* Bytes(std::string_view text) { return reinterpret_cast<const unsigned char*>(text.data()); }

// The context and the version each end in a zero byte, which neither holds, so no other
// context, version and installer give the same message.
void Feed(crypto_sign_state& state, std::string_view version, std::string_view installer) {
  crypto_sign_init(&state);
  static constexpr unsigned char kEnd = 0;
  crypto_sign_update(&state, Bytes(kContext), kContext.size());
  crypto_sign_update(&state, &kEnd, 1);
  crypto_sign_update(&state, Bytes(version), version.size());
  crypto_sign_update(&state, &kEnd, 1);
  crypto_sign_update(&state, Bytes(installer), installer.size());
}

struct KeyPair {
  unsigned char publicKey[crypto_sign_PUBLICKEYBYTES];
  unsigned char secretKey[crypto_sign_SECRETKEYBYTES];
  KeyPair(const KeyPair&) = delete;
  KeyPair& operator=(const KeyPair&) = delete;
  explicit KeyPair(std::string_view seed) {
    ReadySodium();
    // Any other length is refused before libsodium reads exactly crypto_sign_SEEDBYTES bytes from
    // the seed.
    if (seed.size() != crypto_sign_SEEDBYTES) {
      throw Error("zorvat: a release key holds " + std::to_string(crypto_sign_SEEDBYTES) + " bytes, not " +
                  std::to_string(seed.size()));
    }
    crypto_sign_seed_keypair(publicKey, secretKey, Bytes(seed));
  }
  // Copying is deleted, so the secret key has no second copy that this wipe would miss.
  ~KeyPair() { sodium_memzero(secretKey, sizeof secretKey); }
};

}  // namespace

std::string NewReleaseSeed() {
  ReadySodium();
  std::string seed(crypto_sign_SEEDBYTES, '\0');
  randombytes_buf(seed.data(), seed.size());
  return seed;
}

std::string ReleasePublicKey(std::string_view seed) {
  const KeyPair keys(seed);
  return ToBase64(std::string_view(reinterpret_cast<const char*>(keys.publicKey), sizeof keys.publicKey));
}

std::string SignRelease(std::string_view seed, std::string_view version, std::string_view installer) {
  const KeyPair keys(seed);
  crypto_sign_state state;
  Feed(state, version, installer);
  std::string signature(crypto_sign_BYTES, '\0');
  // No length pointer is needed: the signature always has crypto_sign_BYTES bytes, the size the
  // string was given.
  crypto_sign_final_create(&state, reinterpret_cast<unsigned char*>(signature.data()), nullptr, keys.secretKey);
  return signature;
}

bool ReleaseSignatureChecks(std::string_view publicKeyBase64, std::string_view version, std::string_view installer,
                            std::string_view signature) {
  const std::optional<std::string> key = FromBase64(publicKeyBase64);
  // Bad Base64, a key of the wrong length or a signature of the wrong size gives false before any
  // installer byte is hashed.
  if (!key || key->size() != crypto_sign_PUBLICKEYBYTES || signature.size() != crypto_sign_BYTES) return false;
  crypto_sign_state state;
  Feed(state, version, installer);
  // The library takes the signature as writable, though it only reads it.
  std::string copy(signature);
  return crypto_sign_final_verify(&state, reinterpret_cast<unsigned char*>(copy.data()), Bytes(*key)) == 0;
}

}  // namespace zorvat
