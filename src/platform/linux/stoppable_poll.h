#pragma once
// A wait for one descriptor that a stop request ends at once, so a thread blocked on the
// network never holds up the end of the program.

#include <poll.h>

#include <chrono>
#include <stop_token>

namespace zorvat::linux_backend {

// poll() of `fd` for `events`, up to `timeout`: the descriptor's revents when it became ready,
// 0 when the time ran out or `stop` was requested (before or meanwhile), -1 with errno when
// the wait failed. An interrupted wait goes on for the time left.
int PollStoppable(int fd, short events, std::chrono::milliseconds timeout, const std::stop_token& stop);

}  // namespace zorvat::linux_backend
