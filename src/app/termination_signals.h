#pragma once
// SIGTERM and SIGINT end the event loop instead of the process, so the exit runs its steps
// (the data module's among them) the way closing the program does.

#include <QSocketNotifier>
#include <functional>
#include <memory>

namespace zorvat {

class TerminationSignals {
 public:
  // Needs the application object; the handlers stay until destruction. `end` ends the loop.
  explicit TerminationSignals(std::function<void()> end);
  ~TerminationSignals();
  TerminationSignals(const TerminationSignals&) = delete;
  TerminationSignals& operator=(const TerminationSignals&) = delete;

 private:
  std::unique_ptr<QSocketNotifier> FNotifier;
};

}  // namespace zorvat
