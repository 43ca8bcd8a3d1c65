#pragma once

#include <time.h>

#include <algorithm>
#include <chrono>

namespace zorvat::linux_backend {

// The expiry of an absolute timerfd. A zero expiry would disarm the timer, and a negative one
// is refused; a time at or before the epoch is in the past anyway, so it becomes the earliest
// time that still fires.
inline timespec AbsoluteExpiry(std::chrono::system_clock::time_point when) {
  using namespace std::chrono;
  const auto ns = std::max<nanoseconds::rep>(duration_cast<nanoseconds>(when.time_since_epoch()).count(), 1);
  return {static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)};
}

}  // namespace zorvat::linux_backend
