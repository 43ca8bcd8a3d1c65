#include "core/net/stop_signal.h"

#include "platform/main_thread.h"

namespace zorvat {

void StopSignal::Request() {
  {
    const std::lock_guard lock(FMutex);
    FStop = true;
  }
  FWake.notify_all();
}

bool StopSignal::Requested() const {
  const std::lock_guard lock(FMutex);
  return FStop;
}

bool StopSignal::WaitFor(std::chrono::milliseconds duration) {
  std::unique_lock lock(FMutex);
  return FWake.wait_for(lock, duration, [this] { return FStop; });
}

bool StopSignal::Invoke(MainThread& ui, const std::function<void()>& call) {
  struct CallState {
    bool started = false;
    bool finished = false;
    bool abandoned = false;
  };
  const auto state = std::make_shared<CallState>();
  {
    const std::lock_guard lock(FMutex);
    if (FStop) return false;
  }
  ui.Post([self = shared_from_this(), state, &call] {
    {
      const std::lock_guard lock(self->FMutex);
      if (state->abandoned) return;
      state->started = true;
    }
    const auto finish = [&] {
      {
        const std::lock_guard lock(self->FMutex);
        state->finished = true;
      }
      self->FWake.notify_all();
    };
    try {
      call();
    } catch (...) {
      finish();
      throw;
    }
    finish();
  });
  std::unique_lock lock(FMutex);
  FWake.wait(lock, [&] { return state->finished || (FStop && !state->started); });
  if (state->finished) return true;
  state->abandoned = true;
  return false;
}

}  // namespace zorvat
