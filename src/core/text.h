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

// The length of the control character at the start of `text` (UTF-8): one byte for C0 and DEL,
// two for the C1 characters U+0080 to U+009F, which terminals obey as well; 0 for none.
inline std::size_t ControlCharacterAt(std::string_view text) {
  if (text.empty()) return 0;
  const auto c = static_cast<unsigned char>(text[0]);
  if (c < 0x20 || c == 0x7F) return 1;
  if (c == 0xC2 && text.size() > 1 && static_cast<unsigned char>(text[1]) <= 0x9F &&
      static_cast<unsigned char>(text[1]) >= 0x80) {
    return 2;
  }
  return 0;
}

inline bool HasControlCharacter(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (ControlCharacterAt(text.substr(i)) != 0) return true;
  }
  return false;
}

// `text` for a terminal: each control character written as "\xHH" (C0, DEL) or "\u00HH" (C1),
// so none acts on the terminal and none is lost; everything else as it was.
inline std::string EscapeControls(std::string_view text) {
  constexpr char kHex[] = "0123456789abcdef";
  std::string escaped;
  escaped.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t length = ControlCharacterAt(text.substr(i));
    if (length == 0) {
      escaped += text[i++];
      continue;
    }
    const auto code = static_cast<unsigned char>(text[i + length - 1]);
    escaped += length == 1 ? "\\x" : "\\u00";
    escaped += kHex[code >> 4];
    escaped += kHex[code & 0xF];
    i += length;
  }
  return escaped;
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

// `text` with `change` applied to the sentence around a double-quoted stretch, and that stretch,
// quotes and all, as it is: a task's description holds a program's path in double quotes, and
// a path names a file, whatever the windows make of the words around it. The program's own
// sentences hold no double quote, so the path runs from the first quote to the last, quotes of
// its own and all; after an unclosed quote everything is the path's.
template <typename Change>
std::string OutsideQuotes(std::string_view text, Change change) {
  const std::size_t first = text.find('"');
  if (first == std::string_view::npos) return change(text);
  const std::size_t last = text.rfind('"');
  std::string changed = change(text.substr(0, first));
  if (last == first) return changed.append(text.substr(first));
  changed.append(text.substr(first, last + 1 - first));
  return changed.append(change(text.substr(last + 1)));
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
