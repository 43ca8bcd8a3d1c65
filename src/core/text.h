#pragma once
// Small text operations the core's parts share.

#include <string_view>

namespace zorvat {

// `text` without the blanks (any of `blanks`) at either end.
inline std::string_view Trim(std::string_view text, std::string_view blanks = " \t") {
  const std::size_t first = text.find_first_not_of(blanks);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

}  // namespace zorvat
