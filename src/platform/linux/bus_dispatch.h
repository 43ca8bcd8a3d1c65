#pragma once
// A bus connection's incoming messages processed on a thread of their own, so its match
// callbacks run there, until the object goes. Destroying it waits for a callback that is
// running, so it must not be destroyed from within one.

#include <systemd/sd-bus.h>

#include <thread>

#include "platform/linux/unique_fd.h"

namespace zorvat::linux_backend {

class BusDispatchThread {
 public:
  // Throws std::runtime_error when the thread's stop signal cannot be made.
  explicit BusDispatchThread(sd_bus* bus);
  ~BusDispatchThread();
  BusDispatchThread(const BusDispatchThread&) = delete;
  BusDispatchThread& operator=(const BusDispatchThread&) = delete;

 private:
  void Run();

  sd_bus* bus_;
  UniqueFd stop_;
  std::thread thread_;  // last: it uses the members above
};

}  // namespace zorvat::linux_backend
