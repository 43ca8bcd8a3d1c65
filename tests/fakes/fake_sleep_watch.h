/*
 * Each Subscription holds the same State as the watch through a shared_ptr, so it can still unhook
 * its callbacks after the watch is gone. Each Subscribe records the latest who and appends a
 * callback pair, and destroying the returned handle erases that pair again.
 */
#pragma once
// Suspend and resume on demand: a test calls Sleep() and Resume() where the system would
// notify, and the subscribed callbacks run on the test's thread.

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/sleep_watch.h"

namespace zorvat::fake {

class FakeSleepWatch final : public SleepWatch {
 public:
  std::unique_ptr<SleepSubscription> Subscribe(const std::string& who, SleepCallbacks callbacks) override {
    const std::lock_guard lock(state_->mutex);
    // Only the last subscriber's name is kept, and Who reports it.
    state_->who = who;
    state_->subscribers.push_back(std::make_shared<SleepCallbacks>(std::move(callbacks)));
    return std::make_unique<Subscription>(state_, state_->subscribers.back());
  }

  void Sleep() { Notify(&SleepCallbacks::beforeSleep); }
  void Resume() { Notify(&SleepCallbacks::afterResume); }
  std::size_t Subscribers() const {
    const std::lock_guard lock(state_->mutex);
    return state_->subscribers.size();
  }
  std::string Who() const {
    const std::lock_guard lock(state_->mutex);
    return state_->who;
  }

 private:
  struct State {
    mutable std::mutex mutex;
    std::string who;
    std::vector<std::shared_ptr<SleepCallbacks>> subscribers;
  };

  class Subscription final : public SleepSubscription {
   public:
    Subscription(std::shared_ptr<State> state, std::shared_ptr<SleepCallbacks> callbacks)
        : state_(std::move(state)), callbacks_(std::move(callbacks)) {}
    ~Subscription() override {
      const std::lock_guard lock(state_->mutex);
      // Erasing by pointer removes exactly this subscription's entry, even when two subscribers
      // passed equal callbacks.
      std::erase(state_->subscribers, callbacks_);
    }
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;

   private:
    std::shared_ptr<State> state_;
    std::shared_ptr<SleepCallbacks> callbacks_;
  };

  // Copies the list under the lock and calls outside it, so a callback may subscribe or drop its
  // subscription without deadlock; an empty std::function member is skipped.
  void Notify(std::function<void()> SleepCallbacks::*which) {
    std::vector<std::shared_ptr<SleepCallbacks>> subscribers;
    {
      const std::lock_guard lock(state_->mutex);
      subscribers = state_->subscribers;
    }
    for (const auto& callbacks : subscribers) {
      if ((*callbacks).*which) ((*callbacks).*which)();
    }
  }

  std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace zorvat::fake
