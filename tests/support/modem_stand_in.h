#pragma once
// A modem for the tests: a TCP server on port 23 at the address of a network namespace the
// test made. It records the bytes of each connection and never answers them; it may greet each
// connection first, as a modem's login prompt does.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/linux/unique_fd.h"
#include "support/network_namespace.h"

namespace zorvat::test {

class ModemStandIn {
 public:
  // `received` is called on the stand-in's thread with the bytes of the connection so far,
  // after each read.
  ModemStandIn(const NetworkNamespace& ns, std::string greeting,
               std::function<void(const std::string& bytes)> received = {});
  ~ModemStandIn();
  ModemStandIn(const ModemStandIn&) = delete;
  ModemStandIn& operator=(const ModemStandIn&) = delete;

  // The bytes of each connection so far, in the order they were accepted; a connection's
  // entry is complete once the client has closed it.
  std::vector<std::string> Sessions() const;
  // Sessions() once `count` connections have been closed by the client, or after `timeout`.
  std::vector<std::string> ClosedSessions(std::size_t count, std::chrono::milliseconds timeout) const;

 private:
  void Serve();
  void Session(linux_backend::UniqueFd connection);

  linux_backend::UniqueFd listener_;
  std::string greeting_;
  std::function<void(const std::string&)> received_;
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<std::string> sessions_;
  std::size_t closed_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace zorvat::test
