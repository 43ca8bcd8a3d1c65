#include "core/control/json_writer.h"

#include <gtest/gtest.h>

namespace zorvat {
namespace {

TEST(JsonWriterTest, TextsAreEscapedAsTheStandardAsksAndKeepTheirUtf8) {
  struct Case {
    std::string text;
    std::string written;
  };
  const Case cases[] = {
      {"", R"("")"},
      {"say \"hi\"", R"("say \"hi\"")"},
      {"C:\\dir", R"("C:\\dir")"},
      {"a\nb\tc\rd\be\ff", R"("a\nb\tc\rd\be\ff")"},
      {std::string("\x01\x1f\x00", 3), R"("\u0001\u001f\u0000")"},
      {"/slash kept", R"("/slash kept")"},
      {"قفل ۱۴۰۳ \x7f", "\"قفل ۱۴۰۳ \x7f\""},
      // Escapes at either end of eight plain bytes, and beside bytes of UTF-8 characters.
      {"0123456789abcdef\"", R"("0123456789abcdef\"")"},
      {"abcdefg\n12345678\\", R"("abcdefg\n12345678\\")"},
      {"\"abcdefgh", R"("\"abcdefgh")"},
      {"قفل۱\x1f۴۰۳\x01", "\"قفل۱\\u001f۴۰۳\\u0001\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.written);
    // String returns the writer, so each case's text comes from a fresh writer that holds only
    // that one string.
    EXPECT_EQ(JsonWriter().String(c.text).Text(), c.written);
  }
}

TEST(JsonWriterTest, NestedValuesAreSeparatedByCommas) {
  JsonWriter json;
  json.BeginArray();
  json.BeginObject().Key("id").Number(-3).Key("on").Bool(true).Key("list").BeginArray().EndArray().EndObject();
  json.BeginObject().EndObject();
  json.Null().Bool(false).String("x");
  json.EndArray();
  EXPECT_EQ(json.Text(), R"([{"id":-3,"on":true,"list":[]},{},null,false,"x"])");
}

}  // namespace
}  // namespace zorvat
