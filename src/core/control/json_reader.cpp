#include "core/control/json_reader.h"

#include <algorithm>
#include <limits>
#include <string>
#include <unordered_set>

#include "platform/utf8.h"

namespace zorvat {
namespace {

JsonValue Of(JsonValue::Kind kind) {
  JsonValue value;
  value.kind = kind;
  return value;
}

JsonValue Boolean(bool b) {
  JsonValue value = Of(JsonValue::Kind::Bool);
  value.boolean = b;
  return value;
}

class Reader {
 public:
  Reader(std::string_view text, const JsonLimits& limits) : text_(text), limits_(limits) {}

  JsonValue Document() {
    if (text_.size() > limits_.bytes) {
      throw JsonError("the text has " + std::to_string(text_.size()) + " bytes; at most " +
                      std::to_string(limits_.bytes) + " are read");
    }
    SkipSpace();
    JsonValue value = Value(0);
    SkipSpace();
    if (pos_ != text_.size()) Fail("more text after the end of the value");
    return value;
  }

 private:
  [[noreturn]] void Fail(std::string_view what) const {
    std::size_t line = 1;
    std::size_t column = 1;
    for (std::size_t i = 0; i < pos_ && i < text_.size(); ++i) {
      // A column counts characters, not the bytes of their UTF-8 forms.
      if (text_[i] == '\n') {
        ++line;
        column = 1;
      } else if ((static_cast<unsigned char>(text_[i]) & 0xC0) != 0x80) {
        ++column;
      }
    }
    throw JsonError("line " + std::to_string(line) + ", column " + std::to_string(column) + ": " + std::string(what));
  }

  bool AtEnd() const { return pos_ >= text_.size(); }
  char Peek() const { return AtEnd() ? '\0' : text_[pos_]; }

  void SkipSpace() {
    while (!AtEnd() && (Peek() == ' ' || Peek() == '\t' || Peek() == '\n' || Peek() == '\r')) ++pos_;
  }

  void Expect(char c, std::string_view what) {
    if (Peek() != c) Fail(what);
    ++pos_;
  }

  JsonValue Value(int depth) {
    if (AtEnd()) Fail("the text ends where a value should be");
    if (++values_ > limits_.values) Fail("more than " + std::to_string(limits_.values) + " values");
    switch (Peek()) {
      case '{': return Object(depth + 1);
      case '[': return Array(depth + 1);
      case '"': {
        JsonValue value = Of(JsonValue::Kind::String);
        value.text = String();
        return value;
      }
      case 't': Word("true"); return Boolean(true);
      case 'f': Word("false"); return Boolean(false);
      case 'n': Word("null"); return JsonValue{};
      default:
        if (Peek() == '-' || (Peek() >= '0' && Peek() <= '9')) return Number();
        Fail("a value cannot start with '" + std::string(1, Peek()) + "'");
    }
  }

  void Word(std::string_view word) {
    if (text_.substr(pos_, word.size()) != word) Fail("unknown word; expected " + std::string(word));
    pos_ += word.size();
  }

  JsonValue Number() {
    const std::size_t start = pos_;
    const bool negative = Peek() == '-';
    if (negative) ++pos_;
    if (!(Peek() >= '0' && Peek() <= '9')) Fail("a digit must follow '-'");
    if (Peek() == '0' && pos_ + 1 < text_.size() && text_[pos_ + 1] >= '0' && text_[pos_ + 1] <= '9') {
      Fail("a number cannot start with 0");
    }
    // Gathered as a negative value: its range reaches one further than the positive one.
    std::int64_t value = 0;
    constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
    while (Peek() >= '0' && Peek() <= '9') {
      const int digit = Peek() - '0';
      if (value < (kMin + digit) / 10) {
        pos_ = start;
        Fail("the number is too large");
      }
      value = value * 10 - digit;
      ++pos_;
    }
    if (Peek() == '.' || Peek() == 'e' || Peek() == 'E') Fail("only whole numbers are read here");
    if (!negative && value == kMin) {
      pos_ = start;
      Fail("the number is too large");
    }
    JsonValue number = Of(JsonValue::Kind::Number);
    number.number = negative ? value : -value;
    return number;
  }

  std::uint32_t Hex4() {
    std::uint32_t code = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = Peek();
      int digit = -1;
      if (c >= '0' && c <= '9') digit = c - '0';
      if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
      if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
      if (digit < 0) Fail("\\u must be followed by four hexadecimal digits");
      code = code * 16 + static_cast<std::uint32_t>(digit);
      ++pos_;
    }
    return code;
  }

  void Escape(std::string& out) {
    ++pos_;  // the backslash
    const char c = Peek();
    constexpr std::pair<char, char> kSimple[] = {{'"', '"'}, {'\\', '\\'}, {'/', '/'}, {'b', '\b'},
                                                 {'f', '\f'}, {'n', '\n'},  {'r', '\r'}, {'t', '\t'}};
    for (const auto& [name, meaning] : kSimple) {
      if (c == name) {
        out += meaning;
        ++pos_;
        return;
      }
    }
    if (c != 'u') Fail("unknown escape in a string");
    ++pos_;
    std::uint32_t code = Hex4();
    if (code >= 0xDC00 && code <= 0xDFFF) Fail("a low surrogate without its high one");
    if (code >= 0xD800 && code <= 0xDBFF) {
      if (text_.substr(pos_, 2) != "\\u") Fail("a high surrogate without its low one");
      pos_ += 2;
      const std::uint32_t low = Hex4();
      if (low < 0xDC00 || low > 0xDFFF) Fail("a high surrogate without its low one");
      code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
    }
    AppendUtf8(out, code);
  }

  std::string String() {
    ++pos_;  // the opening quotation mark
    std::string out;
    while (true) {
      if (AtEnd()) Fail("a string is not closed");
      const char c = Peek();
      if (c == '"') break;
      if (static_cast<unsigned char>(c) < 0x20) Fail("a control character inside a string");
      if (c == '\\') {
        Escape(out);
      } else {
        out += c;
        ++pos_;
      }
    }
    ++pos_;
    return out;
  }

  JsonValue Array(int depth) {
    if (depth > limits_.depth) Fail("nested too deeply");
    ++pos_;
    JsonValue array = Of(JsonValue::Kind::Array);
    SkipSpace();
    if (Peek() == ']') {
      ++pos_;
      return array;
    }
    while (true) {
      SkipSpace();
      array.items.push_back(Value(depth));
      SkipSpace();
      if (Peek() == ']') break;
      Expect(',', "expected ',' or ']' in an array");
    }
    ++pos_;
    return array;
  }

  JsonValue Object(int depth) {
    if (depth > limits_.depth) Fail("nested too deeply");
    ++pos_;
    JsonValue object = Of(JsonValue::Kind::Object);
    SkipSpace();
    if (Peek() == '}') {
      ++pos_;
      return object;
    }
    // The names seen, once an object has more than a few: each name is then checked at once,
    // not against every earlier one.
    constexpr std::size_t kFewMembers = 16;
    std::unordered_set<std::string> names;
    while (true) {
      SkipSpace();
      if (Peek() != '"') Fail("expected a member's name in quotation marks");
      const std::size_t nameAt = pos_;
      std::string name = String();
      if (object.members.size() == kFewMembers) {
        for (const auto& member : object.members) names.insert(member.first);
      }
      const bool twice = object.members.size() < kFewMembers ? object.Find(name) != nullptr : !names.insert(name).second;
      if (twice) {
        pos_ = nameAt;
        Fail("the name \"" + name + "\" appears twice in one object");
      }
      SkipSpace();
      Expect(':', "expected ':' after a member's name");
      SkipSpace();
      JsonValue value = Value(depth);
      object.members.emplace_back(std::move(name), std::move(value));
      SkipSpace();
      if (Peek() == '}') break;
      Expect(',', "expected ',' or '}' in an object");
    }
    ++pos_;
    return object;
  }

  std::string_view text_;
  const JsonLimits& limits_;
  std::size_t pos_ = 0;
  std::size_t values_ = 0;
};

}  // namespace

const JsonValue* JsonValue::Find(std::string_view name) const {
  const auto found = std::find_if(members.begin(), members.end(), [&](const auto& m) { return m.first == name; });
  return found == members.end() ? nullptr : &found->second;
}

JsonValue ParseJson(std::string_view text, const JsonLimits& limits) { return Reader(text, limits).Document(); }

std::string_view JsonKindName(JsonValue::Kind kind) {
  switch (kind) {
    case JsonValue::Kind::Null: return "null";
    case JsonValue::Kind::Bool: return "true or false";
    case JsonValue::Kind::Number: return "a number";
    case JsonValue::Kind::String: return "a string";
    case JsonValue::Kind::Array: return "an array";
    case JsonValue::Kind::Object: return "an object";
  }
  return "a value";
}

}  // namespace zorvat
