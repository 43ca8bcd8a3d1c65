#include "app/qt_main_thread.h"

#include <QMetaObject>
#include <QThread>

namespace zorvat {

void QtMainThread::Post(std::function<void()> call) {
  QMetaObject::invokeMethod(&FReceiver, std::move(call), Qt::QueuedConnection);
}

void QtMainThread::Invoke(const std::function<void()>& call) {
  if (QThread::currentThread() == FReceiver.thread()) {
    call();
    return;
  }
  QMetaObject::invokeMethod(&FReceiver, call, Qt::BlockingQueuedConnection);
}

}  // namespace zorvat
