#pragma once
// ConnectivityMonitor: a thread that keeps asking whether the modem answers echo and tells the UI
// thread when that changes.

#include <functional>
#include <memory>
#include <atomic>
#include <string>
#include <thread>

#include "platform/main_thread.h"

namespace zorvat {

class ConnectivityMonitor {
 public:
  // The notifications reach the UI through `mainThread`.
  explicit ConnectivityMonitor(MainThread& mainThread);
  // Stops the thread; a notification not yet run on the UI thread is dropped.
  ~ConnectivityMonitor();
  ConnectivityMonitor(const ConnectivityMonitor&) = delete;
  ConnectivityMonitor& operator=(const ConnectivityMonitor&) = delete;

  // Set before Start, never after.
  std::string Host;
  // Run on the UI thread when the address starts answering, or stops; either may be empty.
  std::function<void()> OnConnected;
  std::function<void()> OnDisconnected;

  // Echoes Host, then again one second after each echo ends: about once a second while it
  // answers, about every six seconds while it is silent. The address counts as silent at
  // first, so a silent address never gets a notification, and an answering one gets
  // OnConnected at its first answer. Only changes are told.
  void Start();

 private:
  void Execute(std::stop_token stop);
  void Notify(bool connected);

  MainThread& mainThread_;
  std::shared_ptr<std::atomic<bool>> alive_ = std::make_shared<std::atomic<bool>>(true);
  std::jthread thread_;
};

}  // namespace zorvat
