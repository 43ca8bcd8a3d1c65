#include "core/calendar/local_time.h"

#include <gtest/gtest.h>

#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "core/control/task_commands.h"
#include "support/temp_dir.h"

namespace zorvat {
namespace {

// Days around changes of offset: summer time ending and beginning, a half-hour change, a zone
// that dropped its summer time, and the local mean time a zone kept before its standard one.
struct Span {
  const char* zone;
  std::time_t from;  // UTC; two days on from here are read
};
constexpr Span kSpans[] = {
    {"Europe/Berlin", 1792800000},        // 2026-10-24 00:00 UTC: the hour 02:00 comes twice
    {"Europe/Berlin", 1774656000},        // 2026-03-28: the hour 02:00 is skipped
    {"Australia/Lord_Howe", 1775260800},  // 2026-04-04: half an hour comes twice
    {"Asia/Tehran", 1647820800},          // 2022-03-21: the hour 00:00 is skipped
    {"Asia/Tehran", 1663718400},          // 2022-09-21: the hour 23:00 comes twice
    {"Asia/Tehran", -1090540800},         // 1935-06-12: +03:25:44 to +03:30 at an odd second
    {"EST5EDT,M3.2.0,M11.1.0", 1772928000},  // 2026-03-08, a rule given in TZ itself
};

std::string Fields(std::time_t t) {
  std::tm local{};
  localtime_r(&t, &local);
  char text[64];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return std::string(text) + " " + std::to_string(local.tm_gmtoff);
}

std::string Reading(const LocalReading& local) {
  const std::int64_t days = local.wall / 86400 - (local.wall % 86400 < 0 ? 1 : 0);
  const std::chrono::year_month_day date{std::chrono::sys_days{std::chrono::days{days}}};
  std::tm fields{};
  fields.tm_year = static_cast<int>(date.year()) - 1900;
  fields.tm_mon = static_cast<int>(static_cast<unsigned>(date.month())) - 1;
  fields.tm_mday = static_cast<int>(static_cast<unsigned>(date.day()));
  const std::int64_t inDay = local.wall - days * 86400;
  fields.tm_hour = static_cast<int>(inDay / 3600);
  fields.tm_min = static_cast<int>(inDay / 60 % 60);
  fields.tm_sec = static_cast<int>(inDay % 60);
  char text[64];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &fields);
  return std::string(text) + " " + std::to_string(local.offset);
}

// The remembered zone reads every instant as the C library does, and turns every local time
// into the instant the library's own readings give, through each change of offset.
TEST(ZoneMemory, ReadsAndConvertsAsTheLibraryDoes) {
  for (const Span& span : kSpans) {
    const test::ScopedZone zone(span.zone);
    // Each seventh local minute of the two days, as the library alone converts it.
    std::tm start{};
    localtime_r(&span.from, &start);
    struct Minute {
      int year, month, day, hour, minute;
      std::optional<std::chrono::system_clock::time_point> instant;
    };
    std::vector<Minute> minutes;
    for (int minute = 0; minute < 2 * 24 * 60; minute += 7) {
      Minute m{start.tm_year + 1900, start.tm_mon + 1, start.tm_mday + minute / 1440, minute / 60 % 24, minute % 60,
               {}};
      if (!std::chrono::year_month_day(std::chrono::year{m.year} / m.month / m.day).ok()) continue;
      m.instant = LocalToInstant(m.year, m.month, m.day, m.hour, m.minute);
      minutes.push_back(m);
    }
    const ZoneMemory memory;
    for (std::time_t t = span.from; t < span.from + 2 * 86400; t += 293) {
      ASSERT_EQ(Reading(ReadLocal(t)), Fields(t)) << span.zone << " at " << t;
    }
    for (const Minute& m : minutes) {
      ASSERT_EQ(LocalToInstant(m.year, m.month, m.day, m.hour, m.minute), m.instant)
          << span.zone << " " << m.year << "-" << m.month << "-" << m.day << " " << m.hour << ":" << m.minute;
    }
  }
}

// The time of `list --json`, with its offset, on either side of a change.
TEST(ZoneMemory, IsoLocalTimeNamesTheOffsetOfItsInstant) {
  struct Case {
    const char* zone;
    std::time_t utc;
    const char* expected;
  };
  const Case cases[] = {
      {"Europe/Berlin", 1792888200, "2026-10-25T02:30:00+02:00"},
      {"Europe/Berlin", 1792891800, "2026-10-25T02:30:00+01:00"},
      {"Australia/Lord_Howe", 1775313000, "2026-04-05T01:30:00+11:00"},
      {"Australia/Lord_Howe", 1775315400, "2026-04-05T01:40:00+10:30"},
      {"Asia/Tehran", 1663786800, "2022-09-21T23:30:00+04:30"},
      {"America/St_Johns", 1785000000, "2026-07-25T14:50:00-02:30"},
  };
  for (const Case& c : cases) {
    const test::ScopedZone zone(c.zone);
    const auto moment = std::chrono::system_clock::from_time_t(c.utc);
    EXPECT_EQ(IsoLocalTime(moment), c.expected) << c.zone;
    const ZoneMemory memory;
    EXPECT_EQ(IsoLocalTime(moment), c.expected) << c.zone << ", remembered";
  }
}

}  // namespace
}  // namespace zorvat
