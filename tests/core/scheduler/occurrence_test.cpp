/*
 * Checks when a task's rule next falls due, in solar dates written as zero-padded "yyyy/mm/dd" and
 * "hh:mm" strings, and how such moments convert to system time and decide the warning minute. Each
 * row of kRows goes through NextRunDate with a moment standing for now. A second test asserts that
 * a repeating task performed in its own minute always moves to a later date. The LocalTime fixture
 * pins the time zone first, so that FromSolarMoment, ToSolarMoment and WarningDue all read clocks
 * in one known zone.
 */
#include "core/scheduler/occurrence.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace zorvat {
namespace {

using std::chrono::seconds;

struct Row {
  const char* dueDate;
  const char* dueTime;
  std::uint8_t schType;
  const char* today;
  const char* clock;
  const char* expected;  // nullptr: no occurrence
};

// A monthly or yearly rule skips any date that lacks its day, as the rows trace. Due day 31, seen
// on 1390/06/31 at its minute: months 7 to 12 have no day 31, so the next run is 1391/01/31.
// Yearly 1391/12/30 waits until 1395/12/30, since the years between have no 30th day in month 12.
constexpr Row kRows[] = {
    // One-time: ahead until its minute begins.
    {"1390/07/05", "09:00", stOnce, "1390/07/05", "08:59", "1390/07/05"},
    {"1390/07/05", "09:00", stOnce, "1390/07/05", "09:00", nullptr},
    {"1390/07/05", "09:00", stOnce, "1390/07/04", "23:59", "1390/07/05"},
    {"1390/07/05", "09:00", stOnce, "1390/07/06", "00:00", nullptr},
    // Daily: today until the minute, then tomorrow; across the year's end.
    {"1390/01/01", "09:00", stDaily, "1390/07/05", "08:59", "1390/07/05"},
    {"1390/01/01", "09:00", stDaily, "1390/07/05", "09:00", "1390/07/06"},
    {"1390/01/01", "00:00", stDaily, "1390/12/29", "23:59", "1391/01/01"},
    {"1390/01/01", "23:59", stDaily, "1391/12/29", "23:59", "1391/12/30"},
    // A daily task seen long after a missed run moves on to the next one.
    {"1380/01/01", "09:00", stDaily, "1405/09/21", "12:00", "1405/09/22"},
    // Monthly: this month until the minute, then the next month that has the day.
    {"1390/01/15", "11:00", stMonthly, "1390/07/15", "10:00", "1390/07/15"},
    {"1390/01/15", "11:00", stMonthly, "1390/07/15", "11:00", "1390/08/15"},
    {"1390/01/05", "11:00", stMonthly, "1390/07/20", "10:00", "1390/08/05"},
    {"1390/01/01", "10:00", stMonthly, "1392/12/01", "10:00", "1393/01/01"},
    {"1390/01/31", "10:00", stMonthly, "1390/06/31", "10:00", "1391/01/31"},
    {"1390/01/31", "10:00", stMonthly, "1390/07/20", "10:00", "1391/01/31"},
    {"1390/01/30", "10:00", stMonthly, "1390/11/30", "10:00", "1391/01/30"},
    {"1390/01/30", "10:00", stMonthly, "1391/11/30", "10:00", "1391/12/30"},
    {"1390/01/29", "10:00", stMonthly, "1390/11/30", "10:00", "1390/12/29"},
    {"1390/01/10", "10:00", stMonthly, "1390/12/29", "23:59", "1391/01/10"},
    // Yearly: this year until the minute, then the next year that has the date.
    {"1390/01/01", "10:00", stYearly, "1391/01/01", "10:00", "1392/01/01"},
    {"1390/01/01", "10:00", stYearly, "1391/01/01", "09:59", "1391/01/01"},
    {"1390/05/10", "10:00", stYearly, "1391/07/01", "10:00", "1392/05/10"},
    {"1391/12/30", "10:00", stYearly, "1391/12/30", "10:00", "1395/12/30"},
    {"1391/12/30", "10:00", stYearly, "1392/01/01", "00:00", "1395/12/30"},
    {"1403/12/30", "10:00", stYearly, "1403/12/29", "10:00", "1403/12/30"},
    {"1391/12/29", "10:00", stYearly, "1392/12/29", "10:00", "1393/12/29"},
    // Rules that can never occur.
    {"1390/01/32", "10:00", stMonthly, "1390/01/01", "10:00", nullptr},
    {"1390/13/01", "10:00", stYearly, "1390/01/01", "10:00", nullptr},
    {"1390/01/01", "10:00", 9, "1390/01/01", "09:00", nullptr},
};

// A missing result prints as "none", so a wrong occurrence and a wrong absence both show up in the
// same comparison.
TEST(Occurrence, NextRunDate) {
  for (const auto& r : kRows) {
    const auto next = NextRunDate(r.dueDate, r.dueTime, r.schType, SolarMoment{r.today, r.clock});
    const std::string got = next ? *next : "none";
    EXPECT_EQ(got, r.expected ? r.expected : "none")
        << "due " << r.dueDate << " " << r.dueTime << " repeat " << int{r.schType} << " at " << r.today << " "
        << r.clock;
  }
}

// The dates are fixed-width and zero-padded, so comparing them as strings orders them as dates;
// greater-than proves the next run is strictly later.
TEST(Occurrence, AnOccurrenceIsNeverTheOneJustPerformed) {
  // Performed in its own minute, every rule moves on to a later date.
  for (const char* due : {"1390/01/01", "1390/06/31", "1390/12/29", "1391/12/30", "1392/12/01"}) {
    for (std::uint8_t sch : {stDaily, stMonthly, stYearly}) {
      const auto next = NextRunDate(due, "10:00", sch, SolarMoment{due, "10:00"});
      ASSERT_TRUE(next.has_value()) << due;
      EXPECT_GT(*next, std::string(due)) << due << " repeat " << int{sch};
    }
  }
}

// tzset makes the C library read the TZ value that FTz sets, so local-time conversions in these
// tests use that zone.
class LocalTime : public testing::Test {
 protected:
  test::ScopedEnv FTz{"TZ", "Asia/Tehran"};
  void SetUp() override { tzset(); }
  void TearDown() override { tzset(); }
};

// Each bad moment fails for a reason the cases show: month 12 of 1390 has no day 30, "24:00" is
// out of range, and "9:00" and "1390/1/01" lack their two-digit fields.
TEST_F(LocalTime, SolarMomentsRoundTrip) {
  const auto moment = FromSolarMoment({"1405/09/21", "23:59"});
  ASSERT_TRUE(moment.has_value());
  EXPECT_EQ(ToSolarMoment(*moment), (SolarMoment{"1405/09/21", "23:59"}));
  EXPECT_EQ(ToSolarMoment(*moment + seconds(60)), (SolarMoment{"1405/09/22", "00:00"}));
  EXPECT_EQ(std::chrono::system_clock::to_time_t(*moment), 1797107340);  // 2026-12-12 20:29 UTC
  for (const SolarMoment& bad : {SolarMoment{"1390/12/30", "10:00"}, SolarMoment{"1390/01/01", "24:00"},
                                SolarMoment{"1390/01/01", "9:00"}, SolarMoment{"1390/1/01", "09:00"}}) {
    EXPECT_FALSE(FromSolarMoment(bad).has_value()) << bad.date << " " << bad.clock;
  }
}

// As the cases show, the warning is due for the 60 seconds that begin snooze seconds before the
// occurrence. With snooze 120 that is 09:58:00 to 09:58:59, so 09:59:00 is false. With snooze 30
// it is 09:59:30 up to 10:00:29.
TEST_F(LocalTime, WarningMinute) {
  // The optional is dereferenced unchecked, so only valid solar moments may be passed here.
  const auto at = [](const char* date, const char* clock, int second) {
    return *FromSolarMoment({date, clock}) + seconds(second);
  };
  const auto occurrence = at("1405/09/21", "10:00", 0);
  struct Case {
    int snooze;
    const char* clock;
    int second;
    bool due;
  };
  const Case cases[] = {
      {60, "09:58", 59, false}, {60, "09:59", 0, true},   {60, "09:59", 59, true},  {60, "10:00", 0, false},
      {30, "09:59", 29, false}, {30, "09:59", 30, true},  {30, "09:59", 59, true},  {0, "09:59", 30, false},
      {-5, "09:59", 58, false}, {120, "09:58", 0, true},  {120, "09:58", 59, true}, {120, "09:59", 0, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(WarningDue(occurrence, at("1405/09/21", c.clock, c.second), c.snooze), c.due)
        << "snooze " << c.snooze << " at " << c.clock << ":" << c.second;
  }
  // Due just after midnight: the warning comes the evening before.
  const auto midnight = at("1405/09/22", "00:00", 0);
  // The window may reach into the day before: snooze 60 begins at 23:59:00, and snooze 30 begins
  // at 23:59:30, so 23:59:45 counts.
  EXPECT_TRUE(WarningDue(midnight, at("1405/09/21", "23:59", 0), 60));
  EXPECT_TRUE(WarningDue(midnight, at("1405/09/21", "23:59", 45), 30));
  EXPECT_FALSE(WarningDue(midnight, at("1405/09/21", "23:58", 59), 60));
}

}  // namespace
}  // namespace zorvat
