#pragma once

#include <string>
#include <string_view>

namespace zorvat {

// Byte i of the result is byte i of the text XOR byte (i mod key length) of the key, so the
// same call unscrambles. Throws std::invalid_argument for an empty key.
std::string ScrambleText(std::string_view text, std::string_view key);

// The key of "Proxy"/"Pass" in the settings file. Passwords now live in the secret store; the
// key stays to read what earlier versions wrote there.
inline constexpr std::string_view kSettingsKey = "zorvat";

}  // namespace zorvat
