#pragma once
// The database the build delivers beside the executables, copied for a test to change.

#include <filesystem>

#include "core/calendar/local_time.h"
#include "core/settings/paths.h"
#include "platform/clock.h"

namespace zorvat::test {

inline std::filesystem::path DeliveredDatabase() { return std::filesystem::path(GetExeDir()) / "Zorvat.dat"; }

inline void CopyDeliveredDatabase(const std::filesystem::path& to) {
  std::filesystem::copy_file(DeliveredDatabase(), to, std::filesystem::copy_options::overwrite_existing);
}

// A moment of local time (TZ applies), read as the program reads one.
inline Clock::time_point LocalTime(int year, int month, int day, int hour, int minute, int second = 0) {
  return LocalToInstant(year, month, day, hour, minute, second).value();
}

}  // namespace zorvat::test
