#include "core/calendar/date_stepping.h"

#include <gtest/gtest.h>

#include "core/calendar/date_strings.h"
#include "core/error.h"

namespace zorvat {
namespace {

struct Step {
  const char* text;
  int caret;
  int step;
  std::optional<std::string> stepped;  // nothing: the keys leave the text alone
  int selectionStart = 0;
  int selectionLength = 0;
};

void Expect(const Step& c, const std::optional<SteppedText>& got) {
  SCOPED_TRACE(std::string(c.text) + " at " + std::to_string(c.caret) + " by " + std::to_string(c.step));
  ASSERT_EQ(got.has_value(), c.stepped.has_value());
  if (!got) return;
  EXPECT_EQ(got->text, *c.stepped);
  EXPECT_EQ(got->selectionStart, c.selectionStart);
  EXPECT_EQ(got->selectionLength, c.selectionLength);
}

TEST(DateSteppingTest, UpAndDownStepThePartUnderTheCaretInTheFixedForm) {
  const Step dates[] = {
      {"1403/06/1", 9, 1, "1403/06/02", 8, 2},
      {"1403/06/31", 9, 1, "1403/07/01", 8, 2},        // a day step crosses the month's end
      {"1403/12/30", 2, 1, "1404/12/30", 0, 4},        // a year step keeps the typed day
      {"1403/06/31", 6, 1, "1403/07/31", 5, 2},        // so does a month step
      {"1403/01/01", 9, -1, "1402/12/29", 8, 2},       // back over the year's end
      {"1403/06/01", 11, 1, std::nullopt},              // past the date
      {"1403/13/01", 2, 1, std::nullopt},               // no date
  };
  for (const Step& c : dates) Expect(c, StepSolarDate(c.text, c.caret, c.step));
  const Step clocks[] = {
      {"9:5", 1, 1, "10:05", 0, 2},
      {"23:30", 0, 1, "00:30", 0, 2},                  // the hours wrap and the minutes stay
      {"00:00", 4, -1, "23:59", 3, 2},                 // below midnight the minutes wrap to 23:59
      {"10:59", 4, 1, "11:00", 3, 2},
      {"10:59", 6, 1, std::nullopt},
      {"25:00", 0, 1, std::nullopt},
  };
  for (const Step& c : clocks) Expect(c, StepClock(c.text, c.caret, c.step));
}

TEST(DateSteppingTest, TheHintNamesTheWeekdayDayMonthAndYear) {
  // 1390/1/1 was a Monday, 1403/10/15 a Saturday.
  EXPECT_EQ(SolarDateHint("1390/1/1", MonthNaming::Iranian), "دوشنبه 1 فروردين 1390");
  EXPECT_EQ(SolarDateHint("1390/1/1", MonthNaming::Dari), "دوشنبه 1 حمل 1390");
  EXPECT_EQ(SolarDateHint("1403/10/15", MonthNaming::Dari), "شنبه 15 جدي 1403");
  EXPECT_THROW(SolarDateHint("1390/13/1", MonthNaming::Dari), ConvertError);
}

}  // namespace
}  // namespace zorvat
