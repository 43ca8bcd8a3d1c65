// nlohmann-json reads the text; the tree, the limits and every refusal's wording and place stay ours.
#include "core/control/json_reader.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <unordered_set>

namespace zorvat {
namespace {

using nlohmann::json;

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

JsonValue Number(std::int64_t n) {
  JsonValue value = Of(JsonValue::Kind::Number);
  value.number = n;
  return value;
}

JsonValue String(std::string&& text) {
  JsonValue value = Of(JsonValue::Kind::String);
  value.text = std::move(text);
  return value;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Hands the parser the text a byte at a time and keeps how far it has read where the handler
// sees it: the parser says what it read, never where, and a refusal has to point at its place.
class Cursor {
 public:
  using iterator_category = std::input_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;

  Cursor(const char* at, const char** shown) : at_(at), shown_(shown) {}
  reference operator*() const { return *at_; }
  Cursor& operator++() {
    *shown_ = ++at_;
    return *this;
  }
  Cursor operator++(int) {
    Cursor before = *this;
    ++*this;
    return before;
  }
  bool operator==(const Cursor& other) const { return at_ == other.at_; }

 private:
  const char* at_;
  const char** shown_;
};

// What the text must hold after the last value, name or bracket taken: a refusal is worded by it.
enum class Next { Value, Name, Colon, AfterItem, AfterMember, End };

// The parser's words for a fault inside a string, and this reader's.
struct StringFault {
  std::string_view theirs;
  std::string_view ours;
};
constexpr StringFault kStringFaults[] = {
    {"control character", "a control character inside a string"},
    {"missing closing quote", "a string is not closed"},
    {"forbidden character after backslash", "unknown escape in a string"},
    {"must be followed by 4 hex digits", "\\u must be followed by four hexadecimal digits"},
    {"U+DC00..U+DFFF must follow", "a low surrogate without its high one"},
    {"U+D800..U+DBFF must be followed", "a high surrogate without its low one"},
    {"ill-formed UTF-8", "a string that is not UTF-8"},
};

// Builds the tree from the parser's events (nlohmann's SAX interface, whose names it keeps).
class TreeBuilder {
 public:
  TreeBuilder(std::string_view text, const JsonLimits& limits) : text_(text), limits_(limits), readTo_(text.data()) {}

  JsonValue Build() {
    // The parser passes over a byte-order mark; here it is a value that cannot start so.
    if (text_.starts_with("\xEF\xBB\xBF")) Refuse(0, "");
    json::sax_parse(Cursor(readTo_, &readTo_), Cursor(text_.data() + text_.size(), &readTo_), this);
    return std::move(root_);
  }

  bool null() { return Scalar(JsonValue{}); }
  bool boolean(bool b) { return Scalar(Boolean(b)); }
  bool number_integer(std::int64_t n) { return WholeNumber(n); }
  // A value past std::int64_t wraps here, and is refused before it is kept.
  bool number_unsigned(std::uint64_t n) { return WholeNumber(static_cast<std::int64_t>(n)); }
  // A fraction, an exponent or a number past even std::uint64_t: refused before it is kept.
  bool number_float(double, const std::string&) { return WholeNumber(0); }
  bool string(std::string& text) { return Scalar(String(std::move(text))); }
  bool binary(json::binary_t&) { return false; }
  bool start_object(std::size_t) { return Open(JsonValue::Kind::Object, Next::Name); }
  bool start_array(std::size_t) { return Open(JsonValue::Kind::Array, Next::Value); }
  bool end_object() { return Close(); }
  bool end_array() { return Close(); }
  bool key(std::string& name);
  [[noreturn]] bool parse_error(std::size_t read, const std::string&, const json::exception& e) {
    Refuse(read, e.what());
  }

 private:
  struct Container {
    JsonValue value;
    std::string name;  // of the member whose value is being read
    std::unordered_set<std::string> names;
  };

  char Peek(std::size_t at) const { return at < text_.size() ? text_[at] : '\0'; }
  std::size_t Read() const { return static_cast<std::size_t>(readTo_ - text_.data()); }
  std::size_t SkipSpace(std::size_t at) const;
  std::size_t TokenStart() const;
  [[noreturn]] void Fail(std::size_t at, std::string_view what) const;

  void Count(std::size_t at);
  std::size_t Begin();
  std::size_t WholeNumberEnd(std::size_t at) const;
  void Add(JsonValue value, std::size_t end);
  bool Scalar(JsonValue value);
  bool WholeNumber(std::int64_t n);
  bool Open(JsonValue::Kind kind, Next next);
  bool Close();
  static bool Twice(Container& object, const std::string& name);

  [[noreturn]] void Refuse(std::size_t read, std::string_view theirs);
  void RefuseValue(std::size_t at);
  [[noreturn]] void RefuseString(std::size_t last, std::string_view theirs) const;

  std::string_view text_;
  const JsonLimits& limits_;
  const char* readTo_;     // moved on by the parser's cursor
  std::size_t taken_ = 0;  // where the last value, name or bracket taken ends
  Next next_ = Next::Value;
  std::size_t values_ = 0;
  std::vector<Container> open_;
  JsonValue root_;
};

std::size_t TreeBuilder::SkipSpace(std::size_t at) const {
  while (Peek(at) == ' ' || Peek(at) == '\t' || Peek(at) == '\n' || Peek(at) == '\r') ++at;
  return at;
}

// Where the token the parser has just handed over starts: past the comma or colon it took
// silently before it.
std::size_t TreeBuilder::TokenStart() const {
  std::size_t at = SkipSpace(taken_);
  if (Peek(at) == ',' || Peek(at) == ':') at = SkipSpace(at + 1);
  return at;
}

void TreeBuilder::Fail(std::size_t at, std::string_view what) const {
  std::size_t line = 1;
  std::size_t column = 1;
  for (std::size_t i = 0; i < at && i < text_.size(); ++i) {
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

void TreeBuilder::Count(std::size_t at) {
  if (++values_ > limits_.values) Fail(at, "more than " + std::to_string(limits_.values) + " values");
}

// The start of the value just read, counted there.
std::size_t TreeBuilder::Begin() {
  const std::size_t at = TokenStart();
  Count(at);
  return at;
}

// Where the number at `at` ends. The parser takes more than this reader does: a leading zero
// (as a number of its own), a fraction, an exponent, a value past std::int64_t.
std::size_t TreeBuilder::WholeNumberEnd(std::size_t at) const {
  const bool negative = Peek(at) == '-';
  const std::size_t digits = negative ? at + 1 : at;
  std::size_t end = digits;
  while (IsDigit(Peek(end))) ++end;
  if (end == digits) Fail(digits, "a digit must follow '-'");
  if (Peek(digits) == '0' && end > digits + 1) Fail(digits, "a number cannot start with 0");
  // The magnitude of std::int64_t's least value: a larger one is refused before a fraction is.
  constexpr std::uint64_t kLeast = std::uint64_t{1} << 63;
  std::uint64_t magnitude = 0;
  if (std::from_chars(text_.data() + digits, text_.data() + end, magnitude).ec != std::errc{} || magnitude > kLeast) {
    Fail(at, "the number is too large");
  }
  if (Peek(end) == '.' || Peek(end) == 'e' || Peek(end) == 'E') Fail(end, "only whole numbers are read here");
  if (!negative && magnitude == kLeast) Fail(at, "the number is too large");
  return end;
}

void TreeBuilder::Add(JsonValue value, std::size_t end) {
  taken_ = end;
  if (open_.empty()) {
    root_ = std::move(value);
    next_ = Next::End;
  } else if (Container& top = open_.back(); top.value.kind == JsonValue::Kind::Array) {
    top.value.items.push_back(std::move(value));
    next_ = Next::AfterItem;
  } else {
    top.value.members.emplace_back(std::move(top.name), std::move(value));
    next_ = Next::AfterMember;
  }
}

bool TreeBuilder::Scalar(JsonValue value) {
  Begin();
  Add(std::move(value), Read());
  return true;
}

bool TreeBuilder::WholeNumber(std::int64_t n) {
  const std::size_t end = WholeNumberEnd(Begin());
  Add(Number(n), end);
  return true;
}

bool TreeBuilder::Open(JsonValue::Kind kind, Next next) {
  const std::size_t at = Begin();
  if (static_cast<int>(open_.size()) >= limits_.depth) Fail(at, "nested too deeply");
  open_.push_back({Of(kind), {}, {}});
  taken_ = Read();
  next_ = next;
  return true;
}

bool TreeBuilder::Close() {
  JsonValue value = std::move(open_.back().value);
  open_.pop_back();
  Add(std::move(value), Read());
  return true;
}

// Whether an earlier member has the name. Once an object has more than a few, the names seen
// are kept in a set, so each is checked at once, not against every earlier one.
bool TreeBuilder::Twice(Container& object, const std::string& name) {
  constexpr std::size_t kFewMembers = 16;
  const auto& members = object.value.members;
  if (members.size() < kFewMembers) return object.value.Find(name) != nullptr;
  if (members.size() == kFewMembers) {
    for (const auto& member : members) object.names.insert(member.first);
  }
  return !object.names.insert(name).second;
}

bool TreeBuilder::key(std::string& name) {
  Container& object = open_.back();
  if (Twice(object, name)) Fail(TokenStart(), "the name \"" + name + "\" appears twice in one object");
  object.name = std::move(name);
  taken_ = Read();
  next_ = Next::Colon;
  return true;
}

// The parser stopped after `read` bytes. What it could not take is told from the text that
// follows what was taken last, the way this reader has always told it.
void TreeBuilder::Refuse(std::size_t read, std::string_view theirs) {
  std::size_t at = SkipSpace(taken_);
  Next next = next_;
  const char separator = next == Next::Colon ? ':' : ',';
  if ((next == Next::Colon || next == Next::AfterItem || next == Next::AfterMember) && Peek(at) == separator) {
    next = next == Next::AfterMember ? Next::Name : Next::Value;
    at = SkipSpace(at + 1);
  }
  switch (next) {
    case Next::AfterItem: Fail(at, "expected ',' or ']' in an array");
    case Next::AfterMember: Fail(at, "expected ',' or '}' in an object");
    case Next::Colon: Fail(at, "expected ':' after a member's name");
    case Next::End: Fail(at, "more text after the end of the value");
    case Next::Name:
      if (Peek(at) != '"') Fail(at, "expected a member's name in quotation marks");
      break;
    case Next::Value: RefuseValue(at); break;
  }
  RefuseString(read - 1, theirs);
}

// Returns only for a string, whose fault the parser found.
void TreeBuilder::RefuseValue(std::size_t at) {
  if (at == text_.size()) Fail(at, "the text ends where a value should be");
  Count(at);
  const char c = Peek(at);
  if (c == '"') return;
  for (const std::string_view word : {"true", "false", "null"}) {
    if (c == word[0]) Fail(at, "unknown word; expected " + std::string(word));
  }
  if (c == '-' || IsDigit(c)) WholeNumberEnd(at);
  Fail(at, "a value cannot start with '" + std::string(1, c) + "'");
}

// `last` is where the parser stopped inside a string: at the byte it could not take, or at the
// last hexadecimal digit of a surrogate that has no partner.
void TreeBuilder::RefuseString(std::size_t last, std::string_view theirs) const {
  const auto fault = std::find_if(std::begin(kStringFaults), std::end(kStringFaults),
                                  [&](const StringFault& f) { return theirs.find(f.theirs) != theirs.npos; });
  if (fault == std::end(kStringFaults)) Fail(last, theirs);
  if (fault->theirs.starts_with("U+DC00")) Fail(last + 1, fault->ours);
  if (fault->theirs.starts_with("U+D800")) {
    // Past a whole \u escape that is no low surrogate; at a backslash that starts none.
    if (text_[last - 5] == '\\') Fail(last + 1, fault->ours);
    if (text_[last - 1] == '\\') Fail(last - 1, fault->ours);
  }
  Fail(last, fault->ours);
}

}  // namespace

const JsonValue* JsonValue::Find(std::string_view name) const {
  const auto found = std::find_if(members.begin(), members.end(), [&](const auto& m) { return m.first == name; });
  return found == members.end() ? nullptr : &found->second;
}

JsonValue ParseJson(std::string_view text, const JsonLimits& limits) {
  if (text.size() > limits.bytes) {
    throw JsonError("the text has " + std::to_string(text.size()) + " bytes; at most " + std::to_string(limits.bytes) +
                    " are read");
  }
  return TreeBuilder(text, limits).Build();
}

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
