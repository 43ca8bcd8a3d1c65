#pragma once
// Work that would hold up the window (an echo, a telnet exchange) runs on a thread of its own,
// one piece at a time, under a busy cursor with the button that asked for it disabled; what it
// leads to runs on the UI thread afterwards.

#include <QPointer>
#include <atomic>
#include <functional>
#include <memory>
#include <stop_token>
#include <thread>

class QAbstractButton;

namespace zorvat {

class MainThread;

class UiWorker {
 public:
  explicit UiWorker(MainThread& mainThread);
  // Asks the piece under way to stop and waits for it; what it would still have done on the UI
  // thread is dropped.
  ~UiWorker();
  UiWorker(const UiWorker&) = delete;
  UiWorker& operator=(const UiWorker&) = delete;

  // Runs `work` off the UI thread with `button` (may be null) disabled, then `done` on the UI
  // thread; an error `work` raised goes to the application's error handling instead. `work`
  // is to end soon after its stop token is requested: the worker's end waits for it.
  void Run(QAbstractButton* button, std::function<void(std::stop_token stop)> work, std::function<void()> done);
  // A piece is under way; until it ends, no other is to be started.
  bool Busy() const { return busy_; }

 private:
  void Finished(const std::exception_ptr& failure, const std::function<void()>& done);

  MainThread& mainThread_;
  QPointer<QAbstractButton> button_;
  bool busy_ = false;
  std::shared_ptr<std::atomic<bool>> alive_ = std::make_shared<std::atomic<bool>>(true);
  std::jthread worker_;
};

}  // namespace zorvat
