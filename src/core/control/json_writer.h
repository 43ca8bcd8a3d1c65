#pragma once
// A JSON text (RFC 8259) written value by value. Texts are UTF-8 and stay so: only the
// quotation mark, the backslash and the control characters are escaped.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zorvat {

class JsonWriter {
 public:
  JsonWriter& BeginArray();
  JsonWriter& EndArray();
  JsonWriter& BeginObject();
  JsonWriter& EndObject();
  // The name of the next member of the object being written.
  JsonWriter& Key(std::string_view name);
  JsonWriter& String(std::string_view text);
  JsonWriter& Number(std::int64_t number);
  JsonWriter& Bool(bool value);
  JsonWriter& Null();

  // The text written so far.
  const std::string& Text() const { return FText; }

 private:
  void BeforeValue();
  void WriteString(std::string_view text);

  std::string FText;
  // One entry per open array or object: whether a value was written in it yet.
  std::vector<bool> FFilled;
  bool FAfterKey = false;
};

}  // namespace zorvat
