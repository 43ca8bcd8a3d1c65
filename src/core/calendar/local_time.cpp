#include "core/calendar/local_time.h"

#include <cstdint>
#include <ctime>

namespace zorvat {
namespace {

// Local wall time as a count of seconds, comparable across a change of offset.
std::int64_t WallSeconds(int year, int month, int day, int hour, int minute, int second) {
  using namespace std::chrono;
  const sys_days days{std::chrono::year{year} / month / day};
  return static_cast<std::int64_t>(days.time_since_epoch().count()) * 86400 + hour * 3600 + minute * 60 + second;
}

std::int64_t WallOf(std::time_t t) {
  std::tm local{};
  localtime_r(&t, &local);
  return WallSeconds(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
}

}  // namespace

// mktime alone resolves a repeated or skipped time by what it was asked last, so both readings
// are tried and the wall time they give back decides.
std::optional<std::chrono::system_clock::time_point> LocalToInstant(int year, int month, int day, int hour,
                                                                    int minute, int second) {
  using namespace std::chrono;
  if (!std::chrono::year_month_day(std::chrono::year{year} / month / day).ok() || hour < 0 || hour > 23 ||
      minute < 0 || minute > 59 || second < 0 || second > 59) {
    return std::nullopt;
  }
  const std::int64_t wall = WallSeconds(year, month, day, hour, minute, second);
  const auto make = [&](int dst) {
    std::tm fields{};
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    fields.tm_hour = hour;
    fields.tm_min = minute;
    fields.tm_sec = second;
    fields.tm_isdst = dst;
    return std::mktime(&fields);
  };
  std::optional<std::time_t> first;
  for (const int dst : {0, 1}) {
    const std::time_t t = make(dst);
    if (WallOf(t) == wall && (!first || t < *first)) first = t;
  }
  if (first) return system_clock::from_time_t(*first);
  // In a gap: the earliest instant whose wall time lies beyond it. No zone moves its clock by
  // a day, so the answer lies within a day of any guess.
  const std::time_t guess = make(-1);
  std::time_t low = guess - 86400, high = guess + 86400;
  if (WallOf(low) >= wall || WallOf(high) <= wall) return std::nullopt;
  while (high - low > 1) {
    const std::time_t middle = low + (high - low) / 2;
    (WallOf(middle) > wall ? high : low) = middle;
  }
  return system_clock::from_time_t(high);
}

}  // namespace zorvat
