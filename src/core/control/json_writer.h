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
  const std::string& Text() const { return text_; }
  // The whole document as a file or a pipe takes it, ended with a line break; the writer is
  // left empty. Large documents are moved, never copied.
  std::string TakeDocument() {
    text_ += '\n';
    return std::move(text_);
  }
  // Room for `bytes` more, where the caller knows about how much it writes.
  void Reserve(std::size_t bytes) { text_.reserve(text_.size() + bytes); }

 private:
  void BeforeValue();
  void WriteString(std::string_view text);

  std::string text_;
  // One entry per open array or object: whether a value was written in it yet.
  std::vector<unsigned char> filled_;
  bool afterKey_ = false;
};

}  // namespace zorvat
