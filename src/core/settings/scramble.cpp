/*
 * Scrambles text against a repeating key; the result has the text's length, so an empty text gives
 * an empty result.
 */
#include "core/settings/scramble.h"

#include <stdexcept>

namespace zorvat {

std::string ScrambleText(std::string_view text, std::string_view key) {
  // Checked first, because the modulo below would divide by zero.
  if (key.empty()) throw std::invalid_argument("ScrambleText needs a key that is not empty");
  std::string out(text);
  // With a two-byte key, text bytes 0, 1, 2 use key bytes 0, 1, 0.
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = static_cast<char>(out[i] ^ key[i % key.size()]);
  return out;
}

}  // namespace zorvat
