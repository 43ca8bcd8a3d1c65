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

// A signal handler may only write a byte, here the signal's number; the event loop reads it on
// the UI thread.
std::array<int, 2> gWake{-1, -1};

void OnSignal(int signal) {
  const int saved = errno;
  const char byte = static_cast<char>(signal);
  [[maybe_unused]] const ssize_t n = ::write(gWake[0], &byte, 1);
  errno = saved;
}

void Install(void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  // SIGHUP: the terminal or the session the program was started from has gone.
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(signal, &action, nullptr);
}

}  // namespace

TerminationSignals::TerminationSignals(std::function<void(int signal)> end) {
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, gWake.data()) != 0) {
    throw Error("socketpair for the termination signals failed: errno " + std::to_string(errno));
  }
  notifier_ = std::make_unique<QSocketNotifier>(gWake[1], QSocketNotifier::Read);
  QObject::connect(notifier_.get(), &QSocketNotifier::activated, [end = std::move(end)] {
    std::array<char, 16> drain{};
    int signal = 0;
    for (ssize_t n = 0; (n = ::read(gWake[1], drain.data(), drain.size())) > 0;) {
      if (signal == 0) signal = drain[0];
    }
    end(signal);
  });
  Install(OnSignal);
}

TerminationSignals::~TerminationSignals() {
  Install(SIG_DFL);
  notifier_.reset();
  for (int& fd : gWake) {
    ::close(fd);
    fd = -1;
  }
}

}  // namespace zorvat
