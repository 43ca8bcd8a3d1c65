/*
 * Converts a stored field value to the integer, 32-bit integer, boolean or text a caller asks for.
 * AsInt32 and AsBoolean are built on AsInteger, so every numeric read shares one parse and one set
 * of ConvertError messages.
 */
#include "core/store/value.h"

#include <charconv>
#include <limits>

#include "core/error.h"

namespace zorvat {

std::int64_t Value::AsInteger() const {
  if (const auto* number = std::get_if<std::int64_t>(&value_)) return *number;
  if (IsNull()) throw ConvertError("a null value is not an integer");
  const std::string& text = std::get<std::string>(value_);
  std::int64_t number = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, number);
  // from_chars takes a leading minus but no plus sign or spaces, and stops at the first non-digit.
  // Comparing stop with end rejects trailing text such as "12a"; a too-large text gives an error
  // code.
  if (text.empty() || error != std::errc() || stop != end) {
    throw ConvertError("'" + text + "' is not a valid integer value");
  }
  return number;
}

std::int32_t Value::AsInt32() const {
  const std::int64_t number = AsInteger();
  // A text such as "2147483648" passes AsInteger but is refused here.
  if (number < std::numeric_limits<std::int32_t>::min() || number > std::numeric_limits<std::int32_t>::max()) {
    throw ConvertError(std::to_string(number) + " does not fit a 32-bit integer");
  }
  return static_cast<std::int32_t>(number);
}

bool Value::AsBoolean() const { return AsInteger() != 0; }

std::string Value::AsString() const {
  if (const auto* text = std::get_if<std::string>(&value_)) return *text;
  if (const auto* number = std::get_if<std::int64_t>(&value_)) return std::to_string(*number);
  // Only null reaches this line.
  return {};
}

}  // namespace zorvat
