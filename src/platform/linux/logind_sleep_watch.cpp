#include "platform/linux/logind_sleep_watch.h"

#include <fcntl.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "platform/linux/bus_dispatch.h"
#include "platform/linux/sd_bus_handles.h"
#include "platform/linux/unique_fd.h"

namespace zorvat::linux_backend {
namespace {

constexpr const char* kWhy = "Arm the wake timer before the computer sleeps";
constexpr const char* kWhyShutdown = "Save the schedule before the computer shuts down";

[[noreturn]] void ThrowBusFailure(const std::string& what, int r) {
  throw std::runtime_error(what + ": " + std::strerror(r < 0 ? -r : r));
}

class LogindSleepSubscription final : public SleepSubscription {
 public:
  LogindSleepSubscription(std::string who, SleepCallbacks callbacks)
      : who_(std::move(who)), callbacks_(std::move(callbacks)) {
    std::string failure;
    bus_ = OpenSystemBus(failure);
    if (!bus_) throw std::runtime_error(failure);
    sd_bus_slot* slot = nullptr;
    // Synchronous, so no signal sent after Subscribe returns is missed.
    const int r = sd_bus_match_signal(bus_.get(), &slot, kLogindService, kLogindPath, kLogindManager, "PrepareForSleep",
                                      &LogindSleepSubscription::OnPrepareForSleep, this);
    if (r < 0) ThrowBusFailure("Cannot subscribe to logind's PrepareForSleep", r);
    slot_.reset(slot);
    if (callbacks_.beforeShutdown) {
      const int s = sd_bus_match_signal(bus_.get(), &slot, kLogindService, kLogindPath, kLogindManager,
                                        "PrepareForShutdown", &LogindSleepSubscription::OnPrepareForShutdown, this);
      if (s < 0) ThrowBusFailure("Cannot subscribe to logind's PrepareForShutdown", s);
      shutdownSlot_.reset(slot);
      shutdownLock_ = Inhibit("shutdown", kWhyShutdown);
    }
    TakeLock();
    dispatch_ = std::make_unique<BusDispatchThread>(bus_.get());
  }

  // The dispatch thread goes first, waiting for a callback under way.
  ~LogindSleepSubscription() override { dispatch_.reset(); }

  LogindSleepSubscription(const LogindSleepSubscription&) = delete;
  LogindSleepSubscription& operator=(const LogindSleepSubscription&) = delete;

 private:
  static int OnPrepareForSleep(sd_bus_message* message, void* userdata, sd_bus_error* /*error*/) {
    int start = 0;
    if (sd_bus_message_read(message, "b", &start) < 0) return 0;
    auto* self = static_cast<LogindSleepSubscription*>(userdata);
    start ? self->BeforeSleep() : self->AfterResume();
    return 0;
  }

  static int OnPrepareForShutdown(sd_bus_message* message, void* userdata, sd_bus_error* /*error*/) {
    int start = 0;
    if (sd_bus_message_read(message, "b", &start) < 0 || !start) return 0;
    RunCallback(static_cast<LogindSleepSubscription*>(userdata)->callbacks_.beforeShutdown);
    return 0;
  }

  void BeforeSleep() {
    RunCallback(callbacks_.beforeSleep);
    // The machine goes to sleep once every delay lock is released.
    lock_.Reset();
  }

  void AfterResume() {
    RunCallback(callbacks_.afterResume);
    TakeLock();
  }

  // A failing callback must not keep the machine awake or stop later notifications.
  static void RunCallback(const std::function<void()>& callback) {
    if (!callback) return;
    try {
      callback();
    } catch (...) {
    }
  }

  void TakeLock() { lock_ = Inhibit("sleep", kWhy); }

  // Without the lock the notifications still arrive; the machine just does not wait.
  UniqueFd Inhibit(const char* what, const char* why) {
    BusError error;
    sd_bus_message* reply = nullptr;
    const int r = sd_bus_call_method(bus_.get(), kLogindService, kLogindPath, kLogindManager, "Inhibit", error.Get(),
                                     &reply, "ssss", what, who_.c_str(), why, "delay");
    const MessagePtr owner(reply);
    int fd = -1;
    if (r < 0 || sd_bus_message_read(reply, "h", &fd) < 0) return UniqueFd();
    // The descriptor belongs to the reply; keep a copy of our own.
    return UniqueFd(::fcntl(fd, F_DUPFD_CLOEXEC, 3));
  }

  std::string who_;
  SleepCallbacks callbacks_;
  BusPtr bus_;
  SlotPtr slot_;
  SlotPtr shutdownSlot_;
  UniqueFd lock_;
  UniqueFd shutdownLock_;
  std::unique_ptr<BusDispatchThread> dispatch_;  // last: it uses every member above
};

}  // namespace

std::unique_ptr<SleepSubscription> LogindSleepWatch::Subscribe(const std::string& who, SleepCallbacks callbacks) {
  return std::make_unique<LogindSleepSubscription>(who, std::move(callbacks));
}

}  // namespace zorvat::linux_backend
