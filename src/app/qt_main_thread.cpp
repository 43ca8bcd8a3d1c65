#include "app/qt_main_thread.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <QThread>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <iterator>
#include <string>

#include "core/error.h"

namespace zorvat {

QtMainThread::QtMainThread(QObject& receiver) : FReceiver(receiver) {
  FWake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (FWake < 0) throw Error("eventfd for the UI thread's calls failed: errno " + std::to_string(errno));
  FNotifier = std::make_unique<QSocketNotifier>(FWake, QSocketNotifier::Read, &FReceiver);
  QObject::connect(FNotifier.get(), &QSocketNotifier::activated, [this] { RunPending(); });
}

QtMainThread::~QtMainThread() {
  FNotifier.reset();
  ::close(FWake);
}

void QtMainThread::Post(std::function<void()> call) {
  {
    const std::lock_guard lock(FMutex);
    FCalls.push_back(std::move(call));
  }
  Wake();
}

void QtMainThread::Wake() const {
  const std::uint64_t one = 1;
  [[maybe_unused]] const ssize_t n = ::write(FWake, &one, sizeof one);
}

void QtMainThread::Invoke(const std::function<void()>& call) {
  if (QThread::currentThread() == FReceiver.thread()) {
    call();
    return;
  }
  std::mutex mutex;
  std::condition_variable done;
  bool finished = false;
  Post([&] {
    call();
    const std::lock_guard lock(mutex);
    finished = true;
    done.notify_one();
  });
  std::unique_lock lock(mutex);
  done.wait(lock, [&] { return finished; });
}

void QtMainThread::RunPending() {
  std::uint64_t count = 0;
  [[maybe_unused]] const ssize_t n = ::read(FWake, &count, sizeof count);
  std::deque<std::function<void()>> calls;
  {
    const std::lock_guard lock(FMutex);
    calls.swap(FCalls);
  }
  while (!calls.empty()) {
    const std::function<void()> call = std::move(calls.front());
    calls.pop_front();
    try {
      call();
    } catch (...) {
      // The error goes on to the application's handler; the calls behind it still run, later.
      if (!calls.empty()) {
        {
          const std::lock_guard lock(FMutex);
          FCalls.insert(FCalls.begin(), std::make_move_iterator(calls.begin()), std::make_move_iterator(calls.end()));
        }
        Wake();
      }
      throw;
    }
  }
}

}  // namespace zorvat
