#pragma once
// SIGTERM, SIGINT and SIGHUP end the event loop instead of the process, so the exit runs its
// steps (the data module's among them) the way closing the program does.

#include <QSocketNotifier>
#include <functional>
#include <memory>

namespace zorvat {

class TerminationSignals {
 public:
  // Needs the application object; the handlers stay until destruction. `end` ends the loop; it
  // is given the (first) signal that came.
  explicit TerminationSignals(std::function<void(int signal)> end);
  ~TerminationSignals();
  TerminationSignals(const TerminationSignals&) = delete;
  TerminationSignals& operator=(const TerminationSignals&) = delete;

 private:
  std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace zorvat
