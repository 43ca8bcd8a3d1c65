/*
 * Waits on one descriptor with poll while a std::stop_token can cut the wait short. When a stop is
 * possible, a stop_callback writes to an eventfd that is polled beside the descriptor. The time
 * left is recomputed from a steady deadline on each pass, so retries after EINTR never stretch the
 * total wait.
 */
#include "platform/linux/stoppable_poll.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <functional>
#include <optional>

#include "platform/linux/unique_fd.h"

namespace zorvat::linux_backend {

int PollStoppable(int fd, short events, std::chrono::milliseconds timeout, const std::stop_token& stop) {
  using Clock = std::chrono::steady_clock;
  if (stop.stop_requested()) return 0;
  // The stop request writes to an event descriptor the wait watches beside `fd`.
  UniqueFd woken;
  std::optional<std::stop_callback<std::function<void()>>> onStop;
  if (stop.stop_possible()) {
    woken.Reset(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (!woken.Valid()) return -1;
    onStop.emplace(stop, [event = woken.Get()] {
      const std::uint64_t one = 1;
      [[maybe_unused]] const ssize_t written = ::write(event, &one, sizeof one);
    });
  }
  const Clock::time_point deadline = Clock::now() + timeout;
  for (;;) {
    std::array<pollfd, 2> ready{pollfd{fd, events, 0}, pollfd{woken.Get(), POLLIN, 0}};
    // Rounding up means a remainder of, say, 0.3 ms still waits 1 ms instead of spinning on a zero
    // timeout.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return 0;
    const int polled = ::poll(ready.data(), woken.Valid() ? 2 : 1, static_cast<int>(left.count()));
    if (polled < 0 && errno == EINTR) continue;
    if (polled < 0) return -1;
    // A stop wins: when the event descriptor and fd are ready together, the answer is 0.
    if (polled == 0 || ready[1].revents != 0) return 0;
    return ready[0].revents;
  }
}

}  // namespace zorvat::linux_backend
