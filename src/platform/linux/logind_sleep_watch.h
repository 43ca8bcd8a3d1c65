#pragma once
// Suspend and resume notifications from logind's PrepareForSleep signal, holding a delay
// inhibitor lock so that the machine waits for the work done before it sleeps.

#include "platform/sleep_watch.h"

namespace zorvat::linux_backend {

class LogindSleepWatch final : public SleepWatch {
 public:
  std::unique_ptr<SleepSubscription> Subscribe(const std::string& who, SleepCallbacks callbacks) override;
};

}  // namespace zorvat::linux_backend
