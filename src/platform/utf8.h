#pragma once
// UTF-8 as the program passes text on: to the session bus, which refuses a whole message for one
// byte it does not take, and to the database, which stores text as UTF-8. A text that comes in
// from outside (an argument, a file) is checked here once, where it enters.

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace zorvat {

// The length of the UTF-8 character at the start of `text` as the session bus takes it:
// shortest forms only, no UTF-16 halves, nothing past U+10FFFF, none of U+FDD0-U+FDEF and
// U+xFFFE-U+xFFFF; 0 when the bytes there are not one. `text` is not empty.
inline std::size_t Utf8CharacterLength(std::string_view text) {
  const auto lead = static_cast<unsigned char>(text[0]);
  if (lead < 0x80) return 1;
  const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
  if (length == 0 || lead >= 0xF8 || length > text.size()) return 0;
  char32_t code = lead & (0x7F >> length);
  for (std::size_t k = 1; k < length; ++k) {
    const auto next = static_cast<unsigned char>(text[k]);
    if ((next & 0xC0) != 0x80) return 0;
    code = (code << 6) | (next & 0x3F);
  }
  const std::size_t shortest = code < 0x80 ? 1 : code < 0x800 ? 2 : code < 0x10000 ? 3 : 4;
  if (shortest != length || code >= 0x110000 || (code & 0xFFFFF800) == 0xD800 || (code >= 0xFDD0 && code <= 0xFDEF) ||
      (code & 0xFFFE) == 0xFFFE) {
    return 0;
  }
  return length;
}

// Appends the UTF-8 form of a code point (at most U+10FFFF).
inline void AppendUtf8(std::string& out, char32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// Whether the whole of `text` is such UTF-8. ASCII, most of a large text, is passed eight bytes
// at a time.
inline bool IsBusUtf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    std::uint64_t eight = 0;
    if (i + 8 <= text.size() && (std::memcpy(&eight, text.data() + i, 8), (eight & 0x8080808080808080u) == 0)) {
      i += 8;
      continue;
    }
    const std::size_t length = Utf8CharacterLength(text.substr(i));
    if (length == 0) return false;
    i += length;
  }
  return true;
}

// `text` with every byte that is not part of such a character, and every control character,
// written as \xNN: a text that can be shown, sent and quoted whatever it held, and that still
// tells which bytes were there.
inline std::string EscapedBytes(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  constexpr char kHex[] = "0123456789ABCDEF";
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t length = Utf8CharacterLength(text.substr(i));
    const auto byte = static_cast<unsigned char>(text[i]);
    if (length == 0 || byte < 0x20 || byte == 0x7F) {
      escaped.append("\\x").append(1, kHex[byte >> 4]).append(1, kHex[byte & 0xF]);
      ++i;
      continue;
    }
    escaped.append(text.substr(i, length));
    i += length;
  }
  return escaped;
}

}  // namespace zorvat
