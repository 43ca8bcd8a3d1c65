// Written here: the JSON library's serializer, called for each text, wrote 10,000 tasks six
// times slower (23 ms against 3.8) and took `list --json` past its 100 ms.
#include "core/control/json_writer.h"

#include <charconv>
#include <cstdint>
#include <cstring>
#include <iterator>

namespace zorvat {

void JsonWriter::BeforeValue() {
  if (afterKey_) {
    afterKey_ = false;
    return;
  }
  if (!filled_.empty()) {
    if (filled_.back() != 0) text_ += ',';
    filled_.back() = 1;
  }
}

namespace {

constexpr std::uint64_t kEachByte = 0x0101010101010101u;
constexpr std::uint64_t kHighBits = 0x8080808080808080u;

// Whether any of the eight bytes is below `limit` (at most 0x80).
constexpr bool AnyBelow(std::uint64_t bytes, std::uint64_t limit) {
  return ((bytes - kEachByte * limit) & ~bytes & kHighBits) != 0;
}

// Whether the eight bytes need no escape: no quotation mark, backslash or control character.
constexpr bool Plain(std::uint64_t bytes) {
  return !AnyBelow(bytes ^ (kEachByte * '"'), 1) && !AnyBelow(bytes ^ (kEachByte * '\\'), 1) && !AnyBelow(bytes, 0x20);
}

constexpr bool Plain(char c) { return c != '"' && c != '\\' && static_cast<unsigned char>(c) >= 0x20; }

}  // namespace

void JsonWriter::WriteString(std::string_view text) {
  constexpr char kHex[] = "0123456789abcdef";
  text_ += '"';
  // Runs that need no escape go in whole, passed eight bytes at a time: a list of thousands of
  // tasks is mostly such runs.
  std::size_t plain = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    std::uint64_t eight = 0;
    if (i + 8 <= text.size() && (std::memcpy(&eight, text.data() + i, 8), Plain(eight))) {
      i += 8;
      continue;
    }
    const char c = text[i++];
    if (Plain(c)) continue;
    text_.append(text, plain, i - 1 - plain);
    plain = i;
    switch (c) {
      case '"':
        text_ += "\\\"";
        break;
      case '\\':
        text_ += "\\\\";
        break;
      case '\b':
        text_ += "\\b";
        break;
      case '\f':
        text_ += "\\f";
        break;
      case '\n':
        text_ += "\\n";
        break;
      case '\r':
        text_ += "\\r";
        break;
      case '\t':
        text_ += "\\t";
        break;
      default:
        text_ += "\\u00";
        text_ += kHex[(c >> 4) & 0xF];
        text_ += kHex[c & 0xF];
    }
  }
  text_.append(text, plain, text.size() - plain);
  text_ += '"';
}

JsonWriter& JsonWriter::BeginArray() {
  BeforeValue();
  text_ += '[';
  filled_.push_back(0);
  return *this;
}

JsonWriter& JsonWriter::EndArray() {
  text_ += ']';
  filled_.pop_back();
  return *this;
}

JsonWriter& JsonWriter::BeginObject() {
  BeforeValue();
  text_ += '{';
  filled_.push_back(0);
  return *this;
}

JsonWriter& JsonWriter::EndObject() {
  text_ += '}';
  filled_.pop_back();
  return *this;
}

JsonWriter& JsonWriter::Key(std::string_view name) {
  BeforeValue();
  WriteString(name);
  text_ += ':';
  afterKey_ = true;
  return *this;
}

JsonWriter& JsonWriter::String(std::string_view text) {
  BeforeValue();
  WriteString(text);
  return *this;
}

JsonWriter& JsonWriter::Number(std::int64_t number) {
  BeforeValue();
  char digits[24];
  const auto written = std::to_chars(std::begin(digits), std::end(digits), number);
  text_.append(digits, written.ptr);
  return *this;
}

JsonWriter& JsonWriter::Bool(bool value) {
  BeforeValue();
  text_ += value ? "true" : "false";
  return *this;
}

JsonWriter& JsonWriter::Null() {
  BeforeValue();
  text_ += "null";
  return *this;
}

}  // namespace zorvat
