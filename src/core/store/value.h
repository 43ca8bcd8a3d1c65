#pragma once
// A field value as the store holds it: the database null, an integer or a text (UTF-8).
// Booleans are integers 0 and 1.

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace zorvat {

class Value {
 public:
  Value() = default;  // null
  Value(std::int64_t value) : value_(value) {}
  Value(int value) : value_(std::int64_t{value}) {}
  Value(bool value) : value_(std::int64_t{value ? 1 : 0}) {}
  Value(std::string value) : value_(std::move(value)) {}
  Value(std::string_view value) : value_(std::string(value)) {}
  Value(const char* value) : value_(std::string(value)) {}

  bool IsNull() const { return std::holds_alternative<std::monostate>(value_); }
  bool IsInteger() const { return std::holds_alternative<std::int64_t>(value_); }
  bool IsText() const { return std::holds_alternative<std::string>(value_); }

  // A text must hold a decimal integer. Throws ConvertError for null and for any other text,
  // naming the value.
  std::int64_t AsInteger() const;
  // AsInteger() that must fit 32 bits.
  std::int32_t AsInt32() const;
  // AsInteger() != 0.
  bool AsBoolean() const;
  // Null reads as empty text, an integer as its decimal digits.
  std::string AsString() const;

  // Same kind and same content; null equals only null.
  bool operator==(const Value& other) const = default;

 private:
  std::variant<std::monostate, std::int64_t, std::string> value_;
};

}  // namespace zorvat
