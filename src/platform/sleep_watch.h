#pragma once
// Notifications around suspend and hibernation.

#include <functional>
#include <memory>
#include <string>

namespace zorvat {

struct SleepCallbacks {
  // Runs before the machine sleeps; the machine waits for it (up to the system's limit).
  std::function<void()> beforeSleep;
  // Runs once the machine has resumed.
  std::function<void()> afterResume;
  // Runs when the machine is about to shut down or restart; the machine waits (up to the
  // system's limit) until the subscription ends.
  std::function<void()> beforeShutdown;
};

// Notifications arrive while this object lives; destroying it stops them and waits for a
// callback that is running, so it must not be destroyed from within a callback. A shutdown
// is held up until it is destroyed.
class SleepSubscription {
 public:
  virtual ~SleepSubscription() = default;
};

class SleepWatch {
 public:
  virtual ~SleepWatch() = default;
  // The callbacks run on a thread of the subscription, one at a time. `who` names the
  // program to the system while it holds up sleep. Throws std::runtime_error when the
  // notifications cannot be subscribed to.
  virtual std::unique_ptr<SleepSubscription> Subscribe(const std::string& who, SleepCallbacks callbacks) = 0;
};

}  // namespace zorvat
