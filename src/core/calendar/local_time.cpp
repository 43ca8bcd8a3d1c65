#include "core/calendar/local_time.h"

#include <cstdint>
#include <ctime>
#include <utility>

namespace zorvat {
namespace {

// Local wall time as a count of seconds, comparable across a change of offset.
std::int64_t WallSeconds(int year, int month, int day, int hour, int minute, int second) {
  using namespace std::chrono;
  const sys_days days{std::chrono::year{year} / month / day};
  return static_cast<std::int64_t>(days.time_since_epoch().count()) * 86400 + hour * 3600 + minute * 60 + second;
}

// The memory of the zone the current thread works with, if any.
thread_local ZoneMemory* tMemory = nullptr;

LocalReading ReadDirect(std::time_t t) {
  std::tm local{};
  localtime_r(&t, &local);
  return {WallSeconds(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec),
          local.tm_gmtoff};
}

std::int64_t WallOf(std::time_t t) { return ReadLocal(t).wall; }

// Seconds east of UTC at `t`.
std::int64_t OffsetAt(std::time_t t) { return ReadLocal(t).offset; }

std::int64_t FloorDiv(std::int64_t a, std::int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// A wall time is read with each offset the zone has within a day of it, and the earliest instant
// that gives it back wins, as for a repeated hour. Not mktime: it reads the zone anew on every
// call, which made a list of ten thousand tasks take a second; the zone is the one tzset last
// read, as for every other conversion (the scheduler calls it again when the zone changes).
std::optional<std::time_t> InstantOf(std::int64_t wall) {
  std::optional<std::time_t> first;
  for (const std::int64_t near : {wall - 86400, wall, wall + 86400}) {
    const auto t = static_cast<std::time_t>(wall - OffsetAt(static_cast<std::time_t>(near)));
    if (WallOf(t) == wall && (!first || t < *first)) first = t;
  }
  if (first) return first;
  // In a gap: the earliest instant whose wall time lies beyond it. No zone moves its clock by
  // a day, so the answer lies within a day of any guess.
  const auto guess = static_cast<std::time_t>(wall - OffsetAt(static_cast<std::time_t>(wall)));
  std::time_t low = guess - 86400, high = guess + 86400;
  if (WallOf(low) >= wall || WallOf(high) <= wall) return std::nullopt;
  while (high - low > 1) {
    const std::time_t middle = low + (high - low) / 2;
    (WallOf(middle) > wall ? high : low) = middle;
  }
  return high;
}

}  // namespace

std::optional<std::chrono::system_clock::time_point> LocalToInstant(int year, int month, int day, int hour,
                                                                    int minute, int second) {
  using namespace std::chrono;
  if (!std::chrono::year_month_day(std::chrono::year{year} / month / day).ok() || hour < 0 || hour > 23 ||
      minute < 0 || minute > 59 || second < 0 || second > 59) {
    return std::nullopt;
  }
  const std::int64_t wall = WallSeconds(year, month, day, hour, minute, second);
  const std::optional<std::time_t>* known = tMemory != nullptr ? tMemory->KnownInstant(wall) : nullptr;
  const std::optional<std::time_t> instant = known != nullptr ? *known : InstantOf(wall);
  if (tMemory != nullptr && known == nullptr) tMemory->KeepInstant(wall, instant);
  if (!instant) return std::nullopt;
  return system_clock::from_time_t(*instant);
}

LocalReading ReadLocal(std::time_t t) { return tMemory != nullptr ? tMemory->Read(t) : ReadDirect(t); }

const std::optional<std::time_t>* ZoneMemory::KnownInstant(std::int64_t wall) const {
  const auto known = instants_.find(wall);
  return known == instants_.end() ? nullptr : &known->second;
}

ZoneMemory::ZoneMemory() : outer_(std::exchange(tMemory, this)) {}

ZoneMemory::~ZoneMemory() { tMemory = outer_; }

LocalReading ZoneMemory::Read(std::time_t t) {
  constexpr std::int64_t kHour = 3600;
  const std::int64_t hour = FloorDiv(t, kHour);
  auto known = hours_.find(hour);
  if (known == hours_.end()) {
    const auto start = static_cast<std::time_t>(hour * kHour), end = static_cast<std::time_t>(start + kHour - 1);
    const LocalReading first = ReadDirect(start), last = ReadDirect(end);
    const bool steady = first.wall - start == last.wall - end && first.offset == last.offset;
    known = hours_.emplace(hour, Hour{steady, first.wall - start, first.offset}).first;
  }
  if (!known->second.steady) return ReadDirect(t);
  return {t + known->second.wallShift, known->second.offset};
}

}  // namespace zorvat
