/*
 * Runs calls from any thread on the receiver's thread: Post appends under the mutex and writes the
 * eventfd, whose notifier calls RunPending in that thread's event loop. Invoke posts the call and
 * blocks until it has run.
 */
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

QtMainThread::QtMainThread(QObject& receiver) : receiver_(receiver) {
  wake_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wake_ < 0) throw Error("eventfd for the UI thread's calls failed: errno " + std::to_string(errno));
  notifier_ = std::make_unique<QSocketNotifier>(wake_, QSocketNotifier::Read, &receiver_);
  QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { RunPending(); });
}

QtMainThread::~QtMainThread() {
  // The notifier goes before the descriptor it watches is closed.
  notifier_.reset();
  ::close(wake_);
}

void QtMainThread::Post(std::function<void()> call) {
  {
    const std::lock_guard lock(mutex_);
    calls_.push_back(std::move(call));
  }
  Wake();
}

void QtMainThread::Wake() const {
  const std::uint64_t one = 1;
  [[maybe_unused]] const ssize_t n = ::write(wake_, &one, sizeof one);
}

void QtMainThread::Invoke(const std::function<void()>& call) {
  // On the UI thread the call runs at once, because waiting there would block the only thread that
  // can run the queue.
  if (QThread::currentThread() == receiver_.thread()) {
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
  // One read resets the counter, so one wake serves every call posted so far.
  [[maybe_unused]] const ssize_t n = ::read(wake_, &count, sizeof count);
  std::deque<std::function<void()>> calls;
  {
    const std::lock_guard lock(mutex_);
    // Calls run outside the lock, so a call may Post without deadlocking.
    calls.swap(calls_);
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
          const std::lock_guard lock(mutex_);
          // Put back in front, ahead of calls posted meanwhile, to keep their order.
          calls_.insert(calls_.begin(), std::make_move_iterator(calls.begin()), std::make_move_iterator(calls.end()));
        }
        Wake();
      }
      throw;
    }
  }
}

}  // namespace zorvat
