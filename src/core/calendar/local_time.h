#pragma once
// Local wall time to an instant, by one rule wherever the program does it (the runners'
// occurrences, the wake timer): a time the clock passes twice, when daylight saving ends, is
// its first instance; a time the clock skips, when it begins, is the first instant after the
// gap. TZ applies.

#include <chrono>
#include <cstdint>
#include <ctime>
#include <optional>
#include <unordered_map>

namespace zorvat {

// Nothing for fields that name no day or time of day.
std::optional<std::chrono::system_clock::time_point> LocalToInstant(int year, int month, int day, int hour,
                                                                    int minute, int second = 0);

// The local clock at an instant: its wall time as seconds since 1970-01-01 00:00 of the local
// calendar, and the offset from UTC the zone names for it (seconds east).
struct LocalReading {
  std::int64_t wall = 0;
  long offset = 0;
};
LocalReading ReadLocal(std::time_t t);

// While one lives, the conversions above on its thread remember what the zone gave for each hour
// they met, and the instant of each wall time: a list of thousands of tasks meets few distinct
// hours, and the C library's reading of the zone is dear. For one piece of work, during which
// the zone (TZ) does not change. An hour whose two ends read differently is read afresh each
// time; no zone changes its offset twice within an hour.
class ZoneMemory {
 public:
  ZoneMemory();
  ~ZoneMemory();
  ZoneMemory(const ZoneMemory&) = delete;
  ZoneMemory& operator=(const ZoneMemory&) = delete;

  LocalReading Read(std::time_t t);
  // The instant LocalToInstant gave for a wall time (seconds as LocalReading counts them).
  // Null when it gave none yet.
  const std::optional<std::time_t>* KnownInstant(std::int64_t wall) const;
  void KeepInstant(std::int64_t wall, std::optional<std::time_t> instant) { instants_.emplace(wall, instant); }

 private:
  struct Hour {
    bool steady = false;
    std::int64_t wallShift = 0;  // wall - t
    long offset = 0;
  };
  std::unordered_map<std::int64_t, Hour> hours_;
  std::unordered_map<std::int64_t, std::optional<std::time_t>> instants_;
  ZoneMemory* outer_;
};

}  // namespace zorvat
