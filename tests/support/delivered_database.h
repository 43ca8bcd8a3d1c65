#pragma once
// The database the build delivers beside the executables, copied for a test to change.

#include <ctime>
#include <filesystem>

#include "core/settings/paths.h"
#include "platform/clock.h"

namespace zorvat::test {

inline std::filesystem::path DeliveredDatabase() { return std::filesystem::path(GetExeDir()) / "Zorvat.dat"; }

inline void CopyDeliveredDatabase(const std::filesystem::path& to) {
  std::filesystem::copy_file(DeliveredDatabase(), to, std::filesystem::copy_options::overwrite_existing);
}

// A moment of local time (TZ applies).
inline Clock::time_point LocalTime(int year, int month, int day, int hour, int minute, int second = 0) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  tm.tm_isdst = -1;
  return std::chrono::system_clock::from_time_t(std::mktime(&tm));
}

}  // namespace zorvat::test
