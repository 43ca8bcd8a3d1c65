#pragma once
// The UI thread as Qt runs it: calls from other threads are queued to the application object
// and run by its event loop.

#include <QObject>

#include "platform/main_thread.h"

namespace zorvat {

class QtMainThread final : public MainThread {
 public:
  // `receiver` lives on the UI thread; calls posted after it is gone are dropped by Qt.
  explicit QtMainThread(QObject& receiver) : FReceiver(receiver) {}
  void Post(std::function<void()> call) override;
  void Invoke(const std::function<void()>& call) override;

 private:
  QObject& FReceiver;
};

}  // namespace zorvat
