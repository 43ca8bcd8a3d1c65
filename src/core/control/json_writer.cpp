#include "core/control/json_writer.h"

#include <charconv>
#include <iterator>

namespace zorvat {

void JsonWriter::BeforeValue() {
  if (FAfterKey) {
    FAfterKey = false;
    return;
  }
  if (!FFilled.empty()) {
    if (FFilled.back()) FText += ',';
    FFilled.back() = true;
  }
}

void JsonWriter::WriteString(std::string_view text) {
  constexpr char kHex[] = "0123456789abcdef";
  FText += '"';
  // Runs that need no escape go in whole: a list of thousands of tasks is mostly such runs.
  std::size_t plain = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c != '"' && c != '\\' && static_cast<unsigned char>(c) >= 0x20) continue;
    FText.append(text, plain, i - plain);
    plain = i + 1;
    switch (c) {
      case '"': FText += "\\\""; break;
      case '\\': FText += "\\\\"; break;
      case '\b': FText += "\\b"; break;
      case '\f': FText += "\\f"; break;
      case '\n': FText += "\\n"; break;
      case '\r': FText += "\\r"; break;
      case '\t': FText += "\\t"; break;
      default:
        FText += "\\u00";
        FText += kHex[(c >> 4) & 0xF];
        FText += kHex[c & 0xF];
    }
  }
  FText.append(text, plain, text.size() - plain);
  FText += '"';
}

JsonWriter& JsonWriter::BeginArray() {
  BeforeValue();
  FText += '[';
  FFilled.push_back(false);
  return *this;
}

JsonWriter& JsonWriter::EndArray() {
  FText += ']';
  FFilled.pop_back();
  return *this;
}

JsonWriter& JsonWriter::BeginObject() {
  BeforeValue();
  FText += '{';
  FFilled.push_back(false);
  return *this;
}

JsonWriter& JsonWriter::EndObject() {
  FText += '}';
  FFilled.pop_back();
  return *this;
}

JsonWriter& JsonWriter::Key(std::string_view name) {
  BeforeValue();
  WriteString(name);
  FText += ':';
  FAfterKey = true;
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
  FText.append(digits, written.ptr);
  return *this;
}

JsonWriter& JsonWriter::Bool(bool value) {
  BeforeValue();
  FText += value ? "true" : "false";
  return *this;
}

JsonWriter& JsonWriter::Null() {
  BeforeValue();
  FText += "null";
  return *this;
}

}  // namespace zorvat
