// nlohmann-json escapes the strings; the streaming, the commas and the numbers stay ours.
#include "core/control/json_writer.h"

#include <charconv>
#include <cstdint>
#include <iterator>
#include <nlohmann/json.hpp>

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

void JsonWriter::WriteString(std::string_view text) {
  // A single value serves every string written, so its room is kept: a list of thousands of
  // tasks writes its names and texts by the hundred thousand. Bytes that are not UTF-8 cannot pass
  // as they are; U+FFFD in their place keeps the text one the reader takes back.
  thread_local nlohmann::json value = "";
  value.get_ref<std::string&>().assign(text);
  text_ += value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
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
