#include "app/termination_signals.h"

#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <array>
#include <cerrno>

#include "core/error.h"

namespace zorvat {
namespace {

// A signal handler may only write a byte; the event loop reads it on the UI thread.
std::array<int, 2> gWake{-1, -1};

void OnSignal(int) {
  const int saved = errno;
  const char byte = 1;
  [[maybe_unused]] const ssize_t n = ::write(gWake[0], &byte, 1);
  errno = saved;
}

void Install(void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGTERM, &action, nullptr);
  ::sigaction(SIGINT, &action, nullptr);
}

}  // namespace

TerminationSignals::TerminationSignals(std::function<void()> end) {
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, gWake.data()) != 0) {
    throw Error("socketpair for the termination signals failed: errno " + std::to_string(errno));
  }
  FNotifier = std::make_unique<QSocketNotifier>(gWake[1], QSocketNotifier::Read);
  QObject::connect(FNotifier.get(), &QSocketNotifier::activated, [end = std::move(end)] {
    std::array<char, 16> drain{};
    while (::read(gWake[1], drain.data(), drain.size()) > 0) {
    }
    end();
  });
  Install(OnSignal);
}

TerminationSignals::~TerminationSignals() {
  Install(SIG_DFL);
  FNotifier.reset();
  for (int& fd : gWake) {
    ::close(fd);
    fd = -1;
  }
}

}  // namespace zorvat
