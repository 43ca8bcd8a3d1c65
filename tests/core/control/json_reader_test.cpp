#include "core/control/json_reader.h"

#include <gtest/gtest.h>

#include <string>

#include "core/control/json_writer.h"

namespace zorvat {
namespace {

// A value written back in one canonical form, to compare what was read.
void Write(JsonWriter& json, const JsonValue& value) {
  switch (value.kind) {
    case JsonValue::Kind::Null: json.Null(); break;
    case JsonValue::Kind::Bool: json.Bool(value.boolean); break;
    case JsonValue::Kind::Number: json.Number(value.number); break;
    case JsonValue::Kind::String: json.String(value.text); break;
    case JsonValue::Kind::Array:
      json.BeginArray();
      for (const JsonValue& item : value.items) Write(json, item);
      json.EndArray();
      break;
    case JsonValue::Kind::Object:
      json.BeginObject();
      for (const auto& [name, member] : value.members) Write(json.Key(name), member);
      json.EndObject();
      break;
  }
}

std::string Canonical(std::string_view text) {
  JsonWriter json;
  Write(json, ParseJson(text));
  return json.Text();
}

TEST(JsonReaderTest, ReadsWhatTheWriterWritesAndWhatPeopleType) {
  const std::pair<std::string, std::string> cases[] = {
      {"null", "null"},
      {" \t\r\n true \n", "true"},
      {"[false, -0, 0, 17, -9223372036854775808, 9223372036854775807]",
       "[false,0,0,17,-9223372036854775808,9223372036854775807]"},
      {R"({ "b" : [ ] , "a" : { } , "c": [{"d": null}] })", R"({"b":[],"a":{},"c":[{"d":null}]})"},
      // Persian text as it is, and every escape; \u forms and surrogate pairs become UTF-8
      {R"("خاموش \"x\" \\ \/ \b\f\n\r\t \u0041\u06F1\uD83D\uDE00")", "\"خاموش \\\"x\\\" \\\\ / \\b\\f\\n\\r\\t A۱😀\""},
  };
  for (const auto& [text, canonical] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(Canonical(text), canonical);
  }
  const JsonValue object = ParseJson(R"({"a": 1, "b": "x"})");
  ASSERT_NE(object.Find("b"), nullptr);
  EXPECT_EQ(object.Find("b")->text, "x");
  EXPECT_EQ(object.Find("c"), nullptr);
  EXPECT_EQ(ParseJson("[1]").Find("a"), nullptr);
}

TEST(JsonReaderTest, RefusesWhatIsNotJsonSayingWhatAndWhere) {
  const std::pair<std::string, std::string> cases[] = {
      {"", "line 1, column 1: the text ends where a value should be"},
      {"[1,]", "line 1, column 4: a value cannot start with ']'"},
      {"[1 2]", "line 1, column 4: expected ',' or ']' in an array"},
      {"{\"a\":1,}", "line 1, column 8: expected a member's name in quotation marks"},
      {"{\"a\" 1}", "line 1, column 6: expected ':' after a member's name"},
      {"{\"a\":1 \"b\":2}", "line 1, column 8: expected ',' or '}' in an object"},
      {"{\"a\":1,\n\"a\":2}", "line 2, column 1: the name \"a\" appears twice in one object"},
      {"tru", "line 1, column 1: unknown word; expected true"},
      {"\"خاموش", "line 1, column 7: a string is not closed"},
      {"\"a\nb\"", "line 1, column 3: a control character inside a string"},
      {R"("\x")", "line 1, column 3: unknown escape in a string"},
      {R"("\u12G4")", "line 1, column 6: \\u must be followed by four hexadecimal digits"},
      {R"("\uD83D")", "line 1, column 8: a high surrogate without its low one"},
      {R"("\uDE00")", "line 1, column 8: a low surrogate without its high one"},
      {"01", "line 1, column 1: a number cannot start with 0"},
      {"-", "line 1, column 2: a digit must follow '-'"},
      {"1.5", "line 1, column 2: only whole numbers are read here"},
      {"1e3", "line 1, column 2: only whole numbers are read here"},
      {"9223372036854775808", "line 1, column 1: the number is too large"},
      {"-92233720368547758090", "line 1, column 1: the number is too large"},
      {"[] []", "line 1, column 4: more text after the end of the value"},
      {std::string(65, '[') + std::string(65, ']'), "line 1, column 65: nested too deeply"},
  };
  for (const auto& [text, message] : cases) {
    SCOPED_TRACE(text);
    try {
      ParseJson(text);
      ADD_FAILURE() << "read";
    } catch (const JsonError& e) {
      EXPECT_EQ(e.what(), message);
    }
  }
  // 64 levels are read.
  EXPECT_EQ(Canonical(std::string(64, '[') + std::string(64, ']')), std::string(64, '[') + std::string(64, ']'));
}

// The parser underneath stops elsewhere than the places named here (past a word's wrong letter,
// on a surrogate's last digit, a byte after a number), and reads what this reader refuses (a
// byte-order mark, a fraction, a number past std::int64_t); each refusal still names the place
// where its fault starts, in lines and characters, deep in a text too.
TEST(JsonReaderTest, ARefusalInsideValuesPointsAtWhereItsFaultStarts) {
  struct Case {
    std::string text;
    std::string message;
    std::size_t values = JsonLimits{}.values;
  };
  const Case cases[] = {
      {"{\n  \"نام\": \"خاموش\",\n  \"b\": [1, 2,, 3]\n}", "line 3, column 14: a value cannot start with ','"},
      {"[\"خاموش\",\n \"قفل\" \"x\"]", "line 2, column 8: expected ',' or ']' in an array"},
      {"{\"a\" : 1 ,\r\n \"b\"  \"c\"}", "line 2, column 7: expected ':' after a member's name"},
      {"{\"a\":1,\"b\":}", "line 1, column 12: a value cannot start with '}'"},
      {"[true, nul]", "line 1, column 8: unknown word; expected null"},
      {"1x", "line 1, column 2: more text after the end of the value"},
      {"\xEF\xBB\xBF{}", "line 1, column 1: a value cannot start with '\xEF'"},
      // numbers: the first fault in the text wins, a magnitude past 2^63 before a fraction
      {"[\"قفل\", 1.25]", "line 1, column 10: only whole numbers are read here"},
      {"[1.]", "line 1, column 3: only whole numbers are read here"},
      {"[1e999]", "line 1, column 3: only whole numbers are read here"},
      {"[9223372036854775808.5]", "line 1, column 21: only whole numbers are read here"},
      {"[\"قفل\", 92233720368547758080.5]", "line 1, column 9: the number is too large"},
      {"[-9223372036854775809]", "line 1, column 2: the number is too large"},
      {"{\"a\": 01}", "line 1, column 7: a number cannot start with 0"},
      // surrogates: past a whole escape that is no low one, at a backslash that starts none
      {R"("قفل\uD83D\u0041")", "line 1, column 17: a high surrogate without its low one"},
      {R"("\uD83D\x")", "line 1, column 8: a high surrogate without its low one"},
      {R"({"خاموش\uDC00": 1})", "line 1, column 14: a low surrogate without its high one"},
      {"[\"ok\", \"\xFF\"]", "line 1, column 9: a string that is not UTF-8"},
      {"[{\"x\":[{\"y\":1,\n  \"y\":2}]}]", "line 2, column 3: the name \"y\" appears twice in one object"},
      // the values are counted where each starts, before it is read, and after the text's end
      {"[1,2,3,4,x]", "line 1, column 10: more than 5 values", 5},
      {"[1,2,3,4,", "line 1, column 10: the text ends where a value should be", 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      ParseJson(c.text, JsonLimits{.values = c.values});
      ADD_FAILURE() << "read";
    } catch (const JsonError& e) {
      EXPECT_EQ(e.what(), c.message);
    }
  }
}

TEST(JsonReaderTest, ATextPastItsLimitsIsRefusedWithoutBeingReadWhole) {
  const JsonLimits small{.bytes = 40, .values = 5, .depth = 3};
  const std::pair<std::string, std::string> cases[] = {
      {std::string(41, ' '), "the text has 41 bytes; at most 40 are read"},
      {"[1,2,3,4,5]", "line 1, column 10: more than 5 values"},
      {R"({"a":{"b":[[]]}})", "line 1, column 12: nested too deeply"},
  };
  for (const auto& [text, message] : cases) {
    SCOPED_TRACE(text);
    try {
      ParseJson(text, small);
      ADD_FAILURE() << "read";
    } catch (const JsonError& e) {
      EXPECT_EQ(e.what(), message);
    }
  }
  EXPECT_EQ(ParseJson("[1,2,3,4]", small).items.size(), 4u);
  EXPECT_EQ(ParseJson("null" + std::string(36, ' '), small).kind, JsonValue::Kind::Null);

  // The defaults: a few megabytes, and values by the hundred thousand.
  std::string many = "[";
  for (int i = 0; i < 400000; ++i) many += "0,";
  many += "0]";
  try {
    ParseJson(many);
    ADD_FAILURE() << "read";
  } catch (const JsonError& e) {
    EXPECT_EQ(std::string(e.what()).substr(std::string(e.what()).find(':')), ": more than 400000 values");
  }
  EXPECT_THROW(ParseJson(std::string((std::size_t{8} << 20) + 1, ' ')), JsonError);
}

// Every name of an object is checked against the others, in a large object too.
TEST(JsonReaderTest, ANameTwiceInALargeObjectIsFound) {
  for (const int members : {3, 16, 17, 40}) {
    SCOPED_TRACE(members);
    std::string object = "{";
    for (int i = 0; i < members; ++i) object += "\"n" + std::to_string(i) + "\":" + std::to_string(i) + ",";
    EXPECT_EQ(ParseJson(object.substr(0, object.size() - 1) + "}").members.size(), static_cast<std::size_t>(members));
    for (const int again : {0, members - 1}) {
      const std::string text = object + "\"n" + std::to_string(again) + "\":0}";
      try {
        ParseJson(text);
        ADD_FAILURE() << "read " << text;
      } catch (const JsonError& e) {
        EXPECT_EQ(e.what(), "line 1, column " + std::to_string(object.size() + 1) + ": the name \"n" +
                                std::to_string(again) + "\" appears twice in one object");
      }
    }
  }
}

}  // namespace
}  // namespace zorvat
