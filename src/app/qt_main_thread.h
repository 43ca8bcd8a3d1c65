#pragma once
// The UI thread as Qt runs it: calls from other threads wait in a queue of our own and are run
// by the event loop, woken through an eventfd. Nothing Qt allocates crosses threads, so every
// hand-over is one the thread sanitizer sees (the queue's mutex), not atomics inside Qt.

#include <QObject>
#include <QSocketNotifier>
#include <deque>
#include <memory>
#include <mutex>

#include "platform/main_thread.h"

namespace zorvat {

class QtMainThread final : public MainThread {
 public:
  // `receiver` lives on the UI thread, as long as calls may be posted.
  explicit QtMainThread(QObject& receiver);
  ~QtMainThread() override;
  QtMainThread(const QtMainThread&) = delete;
  QtMainThread& operator=(const QtMainThread&) = delete;

  void Post(std::function<void()> call) override;
  void Invoke(const std::function<void()>& call) override;

 private:
  void RunPending();
  void Wake() const;

  QObject& receiver_;
  int wake_ = -1;  // eventfd: one write per posted call, read by the UI thread
  std::unique_ptr<QSocketNotifier> notifier_;
  std::mutex mutex_;
  std::deque<std::function<void()>> calls_;
};

}  // namespace zorvat
