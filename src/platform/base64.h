#pragma once
// Standard base64 (RFC 4648, with padding), as the secrets file, a proxy's login and the
// update's keys and signatures write it.

#include <optional>
#include <string>
#include <string_view>

namespace zorvat {

std::string ToBase64(std::string_view bytes);
// Nothing when the text is not standard base64 with its padding.
std::optional<std::string> FromBase64(std::string_view text);

}  // namespace zorvat
