#pragma once
// Small text operations the core's parts share.

#include <string>
#include <string_view>

namespace zorvat {

// `text` without the blanks (any of `blanks`) at either end.
inline std::string_view Trim(std::string_view text, std::string_view blanks = " \t") {
  const std::size_t first = text.find_first_not_of(blanks);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// `text` without the blanks and control characters (bytes up to ' ') at either end.
inline std::string_view TrimControls(std::string_view text) {
  while (!text.empty() && static_cast<unsigned char>(text.front()) <= ' ') text.remove_prefix(1);
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') text.remove_suffix(1);
  return text;
}

// `text` (UTF-8) with the digits of Persian keyboards (U+06F0 to U+06F9) and of Arabic ones
// (U+0660 to U+0669) as the Latin digits they stand for; everything else as it was. Numbers a
// user types are read and stored in Latin digits whichever keyboard typed them.
inline std::string ToLatinDigits(std::string_view text) {
  // Both runs of digits are two bytes in UTF-8: a lead byte, then the digit's value above the
  // run's zero.
  struct DigitRun {
    unsigned char lead;
    unsigned char zero;
  };
  constexpr DigitRun kRuns[] = {{0xDB, 0xB0}, {0xD9, 0xA0}};  // Persian, Arabic
  std::string latin;
  latin.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const auto next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
    bool digit = false;
    for (const DigitRun& run : kRuns) {
      if (lead == run.lead && next >= run.zero && next < run.zero + 10) {
        latin += static_cast<char>('0' + (next - run.zero));
        digit = true;
      }
    }
    if (digit) {
      ++i;  // the digit's second byte
    } else {
      latin += text[i];
    }
  }
  return latin;
}

// `text` (UTF-8) with its Latin digits as Persian ones (U+06F0 to U+06F9), everything else as it
// was: what the windows show when the user reads numbers in Persian digits. Stored values and
// what is written for programs (JSON, CSV, the database) keep Latin digits.
inline std::string ToPersianDigits(std::string_view text) {
  std::string persian;
  persian.reserve(text.size() * 2);
  for (const char c : text) {
    if (c >= '0' && c <= '9') {
      persian += static_cast<char>(0xDB);
      persian += static_cast<char>(0xB0 + (c - '0'));
    } else {
      persian += c;
    }
  }
  return persian;
}

// A left-to-right text (a path, a system's reason) inside a Persian sentence, kept whole and
// in its own order: without the isolate marks a path's leading "/" is drawn at its far end.
inline std::string LeftToRightIsolated(std::string_view text) {
  return "\u2066" + std::string(text) + "\u2069";
}

// A text of either direction (a system's reason may be English or Persian) inside a line of the
// other, drawn in the direction of its own first strong letter and kept whole.
inline std::string FirstStrongIsolated(std::string_view text) {
  return "\u2068" + std::string(text) + "\u2069";
}

}  // namespace zorvat
