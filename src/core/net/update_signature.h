#pragma once
// What a release's signature says: this installer is the version named. The signed message is
// a fixed context, the version text and the installer's bytes, so an older signed installer
// cannot be passed off under a later version, nor a signature of something else as a release.
// Ed25519 over the message's SHA-512 (libsodium's multi-part form), so a large installer is
// never copied to be signed or checked.

#include <optional>
#include <string>
#include <string_view>

namespace zorvat {

// The detached signature (64 bytes) of `installer` released as `version`, made with a secret
// key given as its 32-byte seed.
std::string SignRelease(std::string_view seed, std::string_view version, std::string_view installer);

// Whether `signature` was made by the key `publicKeyBase64` (standard Base64 of 32 bytes) for
// `installer` released as `version`.
bool ReleaseSignatureChecks(std::string_view publicKeyBase64, std::string_view version, std::string_view installer,
                            std::string_view signature);

// The public key of a seed, in the Base64 that ReleaseSignatureChecks takes.
std::string ReleasePublicKey(std::string_view seed);

// A new secret seed of 32 random bytes.
std::string NewReleaseSeed();


}  // namespace zorvat
