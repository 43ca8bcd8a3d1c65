#include "core/control/json_writer.h"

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
  for (const char c : text) {
    switch (c) {
      case '"': FText += "\\\""; break;
      case '\\': FText += "\\\\"; break;
      case '\b': FText += "\\b"; break;
      case '\f': FText += "\\f"; break;
      case '\n': FText += "\\n"; break;
      case '\r': FText += "\\r"; break;
      case '\t': FText += "\\t"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          FText += "\\u00";
          FText += kHex[(c >> 4) & 0xF];
          FText += kHex[c & 0xF];
        } else {
          FText += c;
        }
    }
  }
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
  FText += std::to_string(number);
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
