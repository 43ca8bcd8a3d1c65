/*
 * Lets a service thread sleep, or wait for a call on the UI thread, in ways a stop request cuts
 * short. One mutex guards the stop flag and each call's state, and one condition variable wakes
 * every waiter on a stop or on a finished call.
 */
#include "core/net/stop_signal.h"

#include "platform/main_thread.h"

namespace zorvat {

void StopSignal::Request() {
  {
    const std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
}

bool StopSignal::Requested() const {
  const std::lock_guard lock(mutex_);
  return stop_;
}

bool StopSignal::WaitFor(std::chrono::milliseconds duration) {
  std::unique_lock lock(mutex_);
  return wake_.wait_for(lock, duration, [this] { return stop_; });
}

bool StopSignal::Invoke(MainThread& ui, const std::function<void()>& call) {
  struct CallState {
    bool started = false;
    bool finished = false;
    bool abandoned = false;
  };
  const auto state = std::make_shared<CallState>();
  {
    const std::lock_guard lock(mutex_);
    if (stop_) return false;
  }
  // The posted task holds shared pointers to this object and to the state, so both outlive an
  // Invoke that already returned false; abandoned then tells the late task to skip the call.
  ui.Post([self = shared_from_this(), state, &call] {
    {
      const std::lock_guard lock(self->mutex_);
      if (state->abandoned) return;
      state->started = true;
    }
    const auto finish = [&] {
      {
        const std::lock_guard lock(self->mutex_);
        state->finished = true;
      }
      self->wake_.notify_all();
    };
    try {
      call();
    } catch (...) {
      // A throwing call still counts as finished, so Invoke returns true while the exception goes
      // on in the UI thread.
      finish();
      throw;
    }
    finish();
  });
  std::unique_lock lock(mutex_);
  wake_.wait(lock, [&] { return state->finished || (stop_ && !state->started); });
  if (state->finished) return true;
  state->abandoned = true;
  return false;
}

}  // namespace zorvat
