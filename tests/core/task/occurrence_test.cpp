#include "core/task/occurrence.h"

#include <gtest/gtest.h>

#include "core/scheduler/tehran_time.h"
#include "support/temp_dir.h"

namespace zorvat {
namespace {

using std::chrono::seconds;

struct Row {
  const char* dueDate;
  const char* dueTime;
  Repeat schType;
  const char* today;
  const char* clock;
  const char* expected;  // nullptr: no occurrence
};

constexpr Row kRows[] = {
    // One-time: ahead until its minute begins.
    {"1390/07/05", "09:00", Repeat::Once, "1390/07/05", "08:59", "1390/07/05"},
    {"1390/07/05", "09:00", Repeat::Once, "1390/07/05", "09:00", nullptr},
    {"1390/07/05", "09:00", Repeat::Once, "1390/07/04", "23:59", "1390/07/05"},
    {"1390/07/05", "09:00", Repeat::Once, "1390/07/06", "00:00", nullptr},
    // Daily: today until the minute, then tomorrow; across the year's end.
    {"1390/01/01", "09:00", Repeat::Daily, "1390/07/05", "08:59", "1390/07/05"},
    {"1390/01/01", "09:00", Repeat::Daily, "1390/07/05", "09:00", "1390/07/06"},
    {"1390/01/01", "00:00", Repeat::Daily, "1390/12/29", "23:59", "1391/01/01"},
    {"1390/01/01", "23:59", Repeat::Daily, "1391/12/29", "23:59", "1391/12/30"},
    // A daily task seen long after a missed run moves on to the next one.
    {"1380/01/01", "09:00", Repeat::Daily, "1405/09/21", "12:00", "1405/09/22"},
    // Monthly: this month until the minute, then the next month; a month without the day runs on
    // its last day.
    {"1390/01/15", "11:00", Repeat::Monthly, "1390/07/15", "10:00", "1390/07/15"},
    {"1390/01/15", "11:00", Repeat::Monthly, "1390/07/15", "11:00", "1390/08/15"},
    {"1390/01/05", "11:00", Repeat::Monthly, "1390/07/20", "10:00", "1390/08/05"},
    {"1390/01/01", "10:00", Repeat::Monthly, "1392/12/01", "10:00", "1393/01/01"},
    {"1390/01/31", "10:00", Repeat::Monthly, "1390/06/31", "10:00", "1390/07/30"},
    {"1390/01/31", "10:00", Repeat::Monthly, "1390/07/20", "10:00", "1390/07/30"},
    {"1390/01/30", "10:00", Repeat::Monthly, "1390/11/30", "10:00", "1390/12/29"},
    {"1390/01/30", "10:00", Repeat::Monthly, "1391/11/30", "10:00", "1391/12/30"},
    {"1390/01/29", "10:00", Repeat::Monthly, "1390/11/30", "10:00", "1390/12/29"},
    {"1390/01/10", "10:00", Repeat::Monthly, "1390/12/29", "23:59", "1391/01/10"},
    // Yearly: this year until the minute, then the next year; Esfand 30 is Esfand 29 in a
    // common year.
    {"1390/01/01", "10:00", Repeat::Yearly, "1391/01/01", "10:00", "1392/01/01"},
    {"1390/01/01", "10:00", Repeat::Yearly, "1391/01/01", "09:59", "1391/01/01"},
    {"1390/05/10", "10:00", Repeat::Yearly, "1391/07/01", "10:00", "1392/05/10"},
    {"1391/12/30", "10:00", Repeat::Yearly, "1391/12/30", "10:00", "1392/12/29"},
    {"1391/12/30", "10:00", Repeat::Yearly, "1392/01/01", "00:00", "1392/12/29"},
    {"1403/12/30", "10:00", Repeat::Yearly, "1403/12/29", "10:00", "1403/12/30"},
    {"1391/12/29", "10:00", Repeat::Yearly, "1392/12/29", "10:00", "1393/12/29"},
    // Rules that can never occur.
    {"1390/01/32", "10:00", Repeat::Monthly, "1390/01/01", "10:00", nullptr},
    {"1390/13/01", "10:00", Repeat::Yearly, "1390/01/01", "10:00", nullptr},
    {"1390/01/01", "10:00", static_cast<Repeat>(9), "1390/01/01", "09:00", nullptr},
};

using LocalTime = test::TehranTime;
using test::At;

TEST_F(LocalTime, NextRunDate) {
  for (const auto& r : kRows) {
    const auto next = NextRunDate(r.dueDate, r.dueTime, r.schType, At(r.today, r.clock));
    const std::string got = next ? *next : "none";
    EXPECT_EQ(got, r.expected ? r.expected : "none") << "due " << r.dueDate << " " << r.dueTime << " repeat "
                                                     << CodeOf(r.schType) << " at " << r.today << " " << r.clock;
  }
}

TEST_F(LocalTime, AnOccurrenceIsNeverTheOneJustPerformed) {
  // Performed in its own minute, every rule moves on to a later date.
  for (const char* due : {"1390/01/01", "1390/06/31", "1390/12/29", "1391/12/30", "1392/12/01"}) {
    for (Repeat sch : {Repeat::Daily, Repeat::Monthly, Repeat::Yearly}) {
      const auto next = NextRunDate(due, "10:00", sch, At(due, "10:00"));
      ASSERT_TRUE(next.has_value()) << due;
      EXPECT_GT(*next, std::string(due)) << due << " repeat " << CodeOf(sch);
    }
  }
}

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

TEST_F(LocalTime, WarningMinute) {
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
      {60, "09:58", 59, false},
      {60, "09:59", 0, true},
      {60, "09:59", 59, true},
      {30, "09:59", 29, false},
      {30, "09:59", 30, true},
      {30, "09:59", 59, true},
      {0, "09:59", 30, false},
      {-5, "09:59", 58, false},
      {120, "09:57", 59, false},
      {120, "09:58", 0, true},
      {120, "09:58", 59, true},
      // Inside the lead, though not at its start (a task saved or enabled then), and even in the
      // occurrence's own minute (the window was showing another warning): still due, never skipped.
      {120, "09:59", 0, true},
      {3600, "09:30", 0, true},
      {60, "10:00", 0, true},
      {60, "10:00", 59, true},
      {60, "10:01", 0, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(WarningDue(occurrence, at("1405/09/21", c.clock, c.second), c.snooze), c.due)
        << "snooze " << c.snooze << " at " << c.clock << ":" << c.second;
  }
  // Due just after midnight: the warning comes the evening before.
  const auto midnight = at("1405/09/22", "00:00", 0);
  EXPECT_TRUE(WarningDue(midnight, at("1405/09/21", "23:59", 0), 60));
  EXPECT_TRUE(WarningDue(midnight, at("1405/09/21", "23:59", 45), 30));
  EXPECT_FALSE(WarningDue(midnight, at("1405/09/21", "23:58", 59), 60));
}

// Daylight saving: a local time the clock passes twice is its first instance; a local time the
// clock skips is the first minute after the gap. Tehran kept daylight saving until 2022.
TEST(DaylightSaving, LocalTimesNameOneInstant) {
  struct Case {
    const char* zone;
    const char* date;
    const char* clock;
    std::time_t utc;  // the instant expected
  };
  const Case cases[] = {
      // 2026-10-25 Berlin: 02:00-02:59 twice, first in summer time (UTC+2).
      {"Europe/Berlin", "1405/08/03", "02:30", 1792888200},  // 00:30 UTC
      {"Europe/Berlin", "1405/08/03", "01:59", 1792886340},  // 23:59 UTC the day before
      {"Europe/Berlin", "1405/08/03", "03:00", 1792893600},  // 02:00 UTC
      // 2026-03-29 Berlin: 02:00-02:59 skipped; the first minute after it is 03:00 (01:00 UTC).
      {"Europe/Berlin", "1405/01/09", "02:00", 1774746000},
      {"Europe/Berlin", "1405/01/09", "02:30", 1774746000},
      {"Europe/Berlin", "1405/01/09", "03:00", 1774746000},
      {"Europe/Berlin", "1405/01/09", "01:59", 1774745940},
      // 1401/01/02 (2022-03-22) Tehran: 00:00-00:59 skipped; 01:00 is 20:30 UTC the day before.
      {"Asia/Tehran", "1401/01/02", "00:30", 1647894600},
      {"Asia/Tehran", "1401/01/01", "23:59", 1647894540},
      // 1401/06/30 (2022-09-21) Tehran: 23:00-23:59 twice, first at UTC+4:30.
      {"Asia/Tehran", "1401/06/30", "23:30", 1663786800},  // 19:00 UTC
      {"Asia/Tehran", "1401/06/31", "00:00", 1663792200},  // 20:30 UTC
  };
  for (const Case& c : cases) {
    const test::ScopedEnv tz("TZ", c.zone);
    tzset();
    const auto instant = FromSolarMoment({c.date, c.clock});
    ASSERT_TRUE(instant.has_value()) << c.zone << " " << c.date << " " << c.clock;
    EXPECT_EQ(std::chrono::system_clock::to_time_t(*instant), c.utc) << c.zone << " " << c.date << " " << c.clock;
  }
  tzset();
}

// The next occurrence goes by the same instant: seen in the second pass through a repeated
// hour, today's time has already come; seen inside a skipped hour, it has not.
TEST(DaylightSaving, NextRunDateGoesByTheInstant) {
  struct Case {
    const char* zone;
    std::time_t now;
    const char* dueTime;
    const char* expected;
  };
  const Case cases[] = {
      // Berlin 2026-10-25 02:10 in winter time (01:10 UTC): 02:30 came in summer time already.
      {"Europe/Berlin", 1792890600, "02:30", "1405/08/04"},
      // ... but 02:10 in summer time (00:10 UTC) comes before it.
      {"Europe/Berlin", 1792887000, "02:30", "1405/08/03"},
      // Berlin 2026-03-29 01:59:30 (00:59:30 UTC): 02:30, which does not exist, is still ahead.
      {"Europe/Berlin", 1774745970, "02:30", "1405/01/09"},
  };
  for (const Case& c : cases) {
    const test::ScopedEnv tz("TZ", c.zone);
    tzset();
    const auto next =
        NextRunDate("1400/01/01", c.dueTime, Repeat::Daily, std::chrono::system_clock::from_time_t(c.now));
    EXPECT_EQ(next.value_or("none"), c.expected) << c.zone << " at " << c.now;
  }
  tzset();
}

}  // namespace
}  // namespace zorvat
