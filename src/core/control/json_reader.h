#pragma once
// A JSON text (RFC 8259) read into a tree of values. Only what the program's own files need:
// numbers are whole (a fraction or an exponent is refused), and an object's names are unique.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/error.h"

namespace zorvat {

// A text that is not JSON, or not JSON this reader takes. what() says what is wrong and where:
// "line 3, column 7: expected ':' after a member's name".
class JsonError : public Error {
 public:
  using Error::Error;
};

struct JsonValue {
  enum class Kind { Null, Bool, Number, String, Array, Object };

  Kind kind = Kind::Null;
  bool boolean = false;
  std::int64_t number = 0;
  std::string text;
  std::vector<JsonValue> items;                            // an array's values
  std::vector<std::pair<std::string, JsonValue>> members;  // an object's members, in the text's order

  // The member of that name of an object; null when there is none or this is no object.
  const JsonValue* Find(std::string_view name) const;
};

// What a text may hold at most; past it the text is refused without being read further, so a
// hostile or mistaken file costs neither the memory nor the time of its size. The defaults
// take an export of thousands of tasks.
struct JsonLimits {
  std::size_t bytes = std::size_t{8} << 20;
  std::size_t values = 400000;  // every value, members' and items' included
  int depth = 64;               // arrays and objects inside one another
};

// Throws JsonError.
JsonValue ParseJson(std::string_view text, const JsonLimits& limits = {});

// The word for a kind in a message: "a number", "an object".
std::string_view JsonKindName(JsonValue::Kind kind);

}  // namespace zorvat
