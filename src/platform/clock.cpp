/*
 * Provides two clocks: one reads the system's time, and a manual one is for tests. The manual
 * clock keeps its time, its change counters and a record of the sleeping timer in one State under
 * one mutex. The clock and every timer it makes share that State. Each Set, Advance, ChangeZone
 * and WakeUp bumps `changes` and wakes all waiters, and a sleeping timer then checks again why it
 * might wake. NextSleep lets a test wait until a timer is back asleep after seeing every change.
 */
#include "platform/clock.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <stdexcept>
#include <utility>

namespace zorvat {

Clock::time_point SystemClock::Now() const { return std::chrono::system_clock::now(); }

struct ManualClock::State {
  std::mutex mutex;
  std::condition_variable changed;
  time_point now;
  // Moves, zone changes and wake-ups are counted; a sleep ends only for those made after it began.
  std::uint64_t changes = 0;
  // lastSet and lastZone hold the `changes` count of the latest Set and ChangeZone. Comparing them
  // with a sleep's starting count tells whether either came after it began.
  std::uint64_t lastSet = 0;
  std::uint64_t lastZone = 0;
  // The sleeping timer, its moment and the changes it has seen.
  bool asleep = false;
  std::optional<time_point> until;
  std::uint64_t seen = 0;
};

class ManualClock::Timer final : public WallTimer {
 public:
  explicit Timer(std::shared_ptr<State> state) : state_(std::move(state)) {}

  Wake SleepUntil(std::optional<time_point> until) override {
    State& state = *state_;
    std::unique_lock lock(state.mutex);
    // This is taken once, before the loop, so a Set or zone change made before this call does not
    // end the sleep.
    const std::uint64_t began = state.changes;
    std::optional<Wake> wake;
    while (!(wake = Reason(until, began))) {
      state.asleep = true;
      state.until = until;
      // This records that the sleeper has seen every change so far; NextSleep waits for it.
      state.seen = state.changes;
      state.changed.notify_all();
      // A spurious wake only leads to Reason being checked again.
      state.changed.wait(lock);
    }
    state.asleep = false;
    return *wake;
  }

  void WakeUp() override {
    const std::lock_guard lock(state_->mutex);
    asked_ = true;
    ++state_->changes;
    state_->changed.notify_all();
  }

 private:
  // The checks run in a fixed order: zone change, clock set, WakeUp, then due. So a Set past
  // `until` reports ClockSet, not Due. A WakeUp made before a sleep ends the next sleep at once.
  // exchange clears asked_, so one WakeUp ends one sleep.
  std::optional<Wake> Reason(std::optional<time_point> until, std::uint64_t began) {
    const State& state = *state_;
    if (state.lastZone > began) return Wake::ZoneChanged;
    if (state.lastSet > began) return Wake::ClockSet;
    if (std::exchange(asked_, false)) return Wake::Asked;
    // With no `until`, only a change or a WakeUp ends the sleep.
    if (until && state.now >= *until) return Wake::Due;
    return std::nullopt;
  }

  std::shared_ptr<State> state_;
  bool asked_ = false;  // under the state's mutex
};

ManualClock::ManualClock(time_point start) : state_(std::make_shared<State>()) { state_->now = start; }

Clock::time_point ManualClock::Now() const {
  const std::lock_guard lock(state_->mutex);
  return state_->now;
}

std::unique_ptr<WallTimer> ManualClock::MakeTimer() const { return std::make_unique<Timer>(state_); }

void ManualClock::Set(time_point now) {
  const std::lock_guard lock(state_->mutex);
  state_->now = now;
  // lastSet is incremented first, so it exceeds every `began` recorded before this Set.
  state_->lastSet = ++state_->changes;
  state_->changed.notify_all();
}

void ManualClock::Advance(std::chrono::system_clock::duration by) {
  const std::lock_guard lock(state_->mutex);
  // Advance does not touch lastSet, so a sleeper wakes only as Due, once its moment is reached.
  state_->now += by;
  ++state_->changes;
  state_->changed.notify_all();
}

void ManualClock::ChangeZone() {
  const std::lock_guard lock(state_->mutex);
  state_->lastZone = ++state_->changes;
  state_->changed.notify_all();
}

std::optional<Clock::time_point> ManualClock::NextSleep() const {
  State& state = *state_;
  std::unique_lock lock(state.mutex);
  // The wait ends when a timer is asleep and has seen every change. The returned `until` is
  // nothing for a sleep with no moment.
  const bool asleep = state.changed.wait_for(lock, std::chrono::seconds(20),
                                             [&state] { return state.asleep && state.seen == state.changes; });
  if (!asleep) throw std::runtime_error("no timer of the manual clock went to sleep within 20 s");
  return state.until;
}

}  // namespace zorvat
