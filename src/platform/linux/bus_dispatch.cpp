/*
 * A thread drains the bus with sd_bus_process, then polls the bus descriptor together with an
 * eventfd. The destructor writes that eventfd and joins, so the loop ends after its current poll.
 */
#include "platform/linux/bus_dispatch.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <stdexcept>
#include <string>

namespace zorvat::linux_backend {
namespace {

// Turns the bus's absolute monotonic deadline in microseconds into poll's milliseconds, rounded up
// so poll never wakes early: until 5000500 and now 5000000 give 1 ms. With no deadline the result
// is -1, which waits without limit.
int PollTimeoutMs(sd_bus* bus) {
  std::uint64_t until = 0;
  if (sd_bus_get_timeout(bus, &until) < 0 || until == UINT64_MAX) return -1;
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  const std::uint64_t nowUs =
      static_cast<std::uint64_t>(now.tv_sec) * 1000000u + static_cast<std::uint64_t>(now.tv_nsec) / 1000u;
  return until <= nowUs ? 0 : static_cast<int>((until - nowUs + 999) / 1000);
}

}  // namespace

BusDispatchThread::BusDispatchThread(sd_bus* bus) : bus_(bus), stop_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
  if (!stop_.Valid())
    throw std::runtime_error(std::string("Cannot create an event descriptor: ") + std::strerror(errno));
  thread_ = std::thread([this] { Run(); });
}

BusDispatchThread::~BusDispatchThread() {
  const std::uint64_t one = 1;
  [[maybe_unused]] const ssize_t n = ::write(stop_.Get(), &one, sizeof one);
  thread_.join();
}

void BusDispatchThread::Run() {
  for (;;) {
    int r = 0;
    while ((r = sd_bus_process(bus_, nullptr)) > 0) {
    }
    if (r < 0) return;  // the bus went away: nothing more will come
    pollfd fds[2] = {{sd_bus_get_fd(bus_), static_cast<short>(sd_bus_get_events(bus_)), 0}, {stop_.Get(), POLLIN, 0}};
    if (::poll(fds, 2, PollTimeoutMs(bus_)) < 0 && errno != EINTR) return;
    // Checked after the poll, so a stop request ends the loop even when the bus also has work
    // waiting.
    if (fds[1].revents != 0) return;
  }
}

}  // namespace zorvat::linux_backend
