#pragma once
// Local wall time to an instant, by one rule wherever the program does it (the runners'
// occurrences, the wake timer): a time the clock passes twice, when daylight saving ends, is
// its first instance; a time the clock skips, when it begins, is the first instant after the
// gap. TZ applies.

#include <chrono>
#include <optional>

namespace zorvat {

// Nothing for fields that name no day or time of day.
std::optional<std::chrono::system_clock::time_point> LocalToInstant(int year, int month, int day, int hour,
                                                                    int minute, int second = 0);

}  // namespace zorvat
