#include "core/text.h"

#include <gtest/gtest.h>

namespace zorvat {
namespace {

TEST(LatinDigits, PersianAndArabicDigitsBecomeLatinAndNothingElseChanges) {
  struct Case {
    const char* text;
    const char* expected;
  };
  const Case cases[] = {
      {"۱۴۰۶/۰۱/۱۵", "1406/01/15"},
      {"۲۳:۴۵", "23:45"},
      {"٠١٢٣٤٥٦٧٨٩", "0123456789"},
      {"۰۱۲۳۴۵۶۷۸۹", "0123456789"},
      {"١٩٢.١٦٨.۱.1", "192.168.1.1"},  // the two keyboards and Latin in one text
      {"proxy.local:۳۱۲۸", "proxy.local:3128"},
      {"1403/05/10", "1403/05/10"},
      {"", ""},
      // The neighbours of both digit runs, Persian letters and a lead byte at the end stay.
      {"ۯۺ", "ۯۺ"},  // U+06EF, U+06FA
      {"ٟ٪", "ٟ٪"},    // U+065F, U+066A
      {"ساعت ی ٹ", "ساعت ی ٹ"},
      {"۱\xDB", "1\xDB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ToLatinDigits(c.text), c.expected);
  }
}

TEST(PersianDigits, LatinDigitsBecomePersianAndReadBackAsThemselves) {
  struct Case {
    const char* text;
    const char* expected;
  };
  const Case cases[] = {
      {"1405/09/22 08:30", "۱۴۰۵/۰۹/۲۲ ۰۸:۳۰"},
      {"0123456789", "۰۱۲۳۴۵۶۷۸۹"},
      {"ساعت 9 و ۵ دقيقه", "ساعت ۹ و ۵ دقيقه"},  // digits already Persian stay
      {"v0.1.0-1", "v۰.۱.۰-۱"},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ToPersianDigits(c.text), c.expected);
    EXPECT_EQ(ToLatinDigits(ToPersianDigits(c.text)), ToLatinDigits(c.text));
  }
}

}  // namespace
}  // namespace zorvat
