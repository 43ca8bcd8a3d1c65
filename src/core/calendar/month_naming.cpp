#include "core/calendar/month_naming.h"

#include <algorithm>
#include <iterator>

#include "core/text.h"
#include "platform/utf8.h"

namespace zorvat {
namespace {

struct Character {
  char32_t code;
  std::size_t length;
};

// A byte that begins no UTF-8 character counts as a letter of its own: a word is never cut
// there, so nothing beside it is taken for a name.
constexpr char32_t kNotUtf8 = 0xFFFD;

Character CharacterAt(std::string_view text, std::size_t at) {
  const std::string_view rest = text.substr(at);
  const std::size_t length = Utf8CharacterLength(rest);
  if (length == 0) return {kNotUtf8, 1};
  if (length == 1) return {static_cast<unsigned char>(rest[0]), 1};
  char32_t code = static_cast<unsigned char>(rest[0]) & (0x7F >> length);
  for (std::size_t k = 1; k < length; ++k) code = (code << 6) | (static_cast<unsigned char>(rest[k]) & 0x3F);
  return {code, length};
}

// Letters, and the joiners inside a word ("دي‌ماه" with its zero-width non-joiner is one word).
// What bounds a word is listed; a character not listed counts as a letter, so a name is changed
// only where it surely stands alone.
bool IsWordCharacter(char32_t c) {
  if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  if (c < 0xC0) return false;                    // C1 controls, no-break space, « », signs
  if (c == 0xD7 || c == 0xF7) return false;      // × ÷
  if (c >= 0x0660 && c <= 0x066D) return false;  // Arabic digits and their separators
  if (c >= 0x06F0 && c <= 0x06F9) return false;  // Persian digits
  if (c == 0x060C || c == 0x061B || c == 0x061F || c == 0x06D4) return false;  // ، ؛ ؟ ۔
  if (c >= 0x2000 && c <= 0x206F) return c == 0x200C || c == 0x200D;  // spaces, dashes, quotes, direction marks
  return c != 0x3000 && c != 0xFEFF;
}

// The name in `naming` of the Iranian month `word` names; the word itself when it names none.
std::string_view Named(std::string_view word, MonthNaming naming) {
  const auto found = std::find(SolarMonthNames.begin() + 1, SolarMonthNames.end(), word);
  if (found == SolarMonthNames.end()) return word;
  return MonthName(static_cast<int>(std::distance(SolarMonthNames.begin(), found)), naming);
}

std::string WithMonthNamesInSentence(std::string_view sentence, MonthNaming naming) {
  std::string named;
  named.reserve(sentence.size());
  std::size_t at = 0;
  while (at < sentence.size()) {
    const Character first = CharacterAt(sentence, at);
    if (!IsWordCharacter(first.code)) {
      named.append(sentence.substr(at, first.length));
      at += first.length;
      continue;
    }
    std::size_t end = at + first.length;
    while (end < sentence.size()) {
      const Character next = CharacterAt(sentence, end);
      if (!IsWordCharacter(next.code)) break;
      end += next.length;
    }
    named.append(Named(sentence.substr(at, end - at), naming));
    at = end;
  }
  return named;
}

}  // namespace

MonthNaming MonthNamingOfCode(std::int64_t code) {
  return code == static_cast<std::int64_t>(MonthNaming::Dari) ? MonthNaming::Dari : MonthNaming::Iranian;
}

std::string WithMonthNames(std::string_view text, MonthNaming naming) {
  // The program's texts are written with the Iranian names.
  if (naming == MonthNaming::Iranian) return std::string(text);
  return OutsideQuotes(text,
                       [naming](std::string_view sentence) { return WithMonthNamesInSentence(sentence, naming); });
}

}  // namespace zorvat
