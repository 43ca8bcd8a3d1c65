#include "core/calendar/month_naming.h"

#include <gtest/gtest.h>

#include <string>

namespace zorvat {
namespace {

TEST(MonthNamingTest, EachIranianNameStandingAloneBecomesItsDariName) {
  for (int month = 1; month <= 12; ++month) {
    const std::string iranian(MonthName(month, MonthNaming::Iranian));
    const std::string dari(MonthName(month, MonthNaming::Dari));
    SCOPED_TRACE(iranian);
    EXPECT_EQ(WithMonthNames(iranian, MonthNaming::Dari), dari);
    EXPECT_EQ(WithMonthNames(" روز 05 " + iranian + " هر سال ", MonthNaming::Dari), " روز 05 " + dari + " هر سال ");
  }
}

TEST(MonthNamingTest, ANameChangesOnlyAsAWordOfItsOwnAndNeverInsideAPath) {
  const struct {
    const char* text;
    const char* dari;
  } cases[] = {
      // bounded by the ends, blanks, punctuation and digits of either script
      {"دي", "جدي"},
      {"10 دي", "10 جدي"},
      {"دي، بهمن؛ اسفند.", "جدي، دلو؛ حوت."},
      {"(در سال هاي غير كبيسه، 29 اسفند)", "(در سال هاي غير كبيسه، 29 حوت)"},
      {"21دي", "21جدي"},
      {"۲۱دي۱۴۰۳", "۲۱جدي۱۴۰۳"},
      {"\tتير\n", "\tسرطان\n"},
      {"«مهر»", "«ميزان»"},
      {"\u2068آذر\u2069", "\u2068قوس\u2069"},
      // inside another word, never
      {"ميلادي", "ميلادي"},
      {" روزهاي كاري", " روزهاي كاري"},
      {"دير", "دير"},
      {"تيرماه و تيرها", "تيرماه و تيرها"},
      {"مهرداد و آبانماه", "مهرداد و آبانماه"},
      {"دي\u200cماه", "دي\u200cماه"},  // joined by a zero-width non-joiner
      {"xدي", "xدي"},
      {"\xff"
       "دي",
       "\xff"
       "دي"},
      // a program's path, in double quotes, as written, quotes of its own and all
      {" اجراي برنامه \"/home/دي/تير 5\"  روز 01 تير هر سال ",
       " اجراي برنامه \"/home/دي/تير 5\"  روز 01 سرطان هر سال "},
      {"\"/opt/\"دي\"/run\" روز 10 دي", "\"/opt/\"دي\"/run\" روز 10 جدي"},
      {"دي \"/opt/دي", "جدي \"/opt/دي"},  // an unclosed quote: the rest is the path's
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(WithMonthNames(c.text, MonthNaming::Dari), c.dari);
    EXPECT_EQ(WithMonthNames(c.text, MonthNaming::Iranian), c.text);
  }
}

}  // namespace
}  // namespace zorvat
