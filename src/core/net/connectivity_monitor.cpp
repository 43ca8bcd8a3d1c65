#include "core/net/connectivity_monitor.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "core/net/ping_address.h"

namespace zorvat {
namespace {

constexpr std::chrono::milliseconds kPause{1000};

}  // namespace

ConnectivityMonitor::ConnectivityMonitor(MainThread& mainThread) : mainThread_(mainThread) {}

ConnectivityMonitor::~ConnectivityMonitor() {
  alive_->store(false);
  if (thread_.joinable()) {
    thread_.request_stop();
    thread_.join();
  }
}

void ConnectivityMonitor::Start() {
  thread_ = std::jthread([this](std::stop_token stop) { Execute(std::move(stop)); });
}

void ConnectivityMonitor::Execute(std::stop_token stop) {
  bool silent = true;
  std::mutex mutex;
  std::condition_variable_any pause;
  while (!stop.stop_requested()) {
    const bool nowSilent = PingAddress(Host, stop) < 0;
    if (stop.stop_requested()) break;
    if (nowSilent != silent) Notify(!nowSilent);
    silent = nowSilent;
    std::unique_lock lock(mutex);
    pause.wait_for(lock, stop, kPause, [] { return false; });
  }
}

void ConnectivityMonitor::Notify(bool connected) {
  // Posted, not waited for: the UI thread may be the one stopping this thread.
  mainThread_.Post([this, alive = alive_, connected] {
    if (!alive->load()) return;
    const std::function<void()>& notification = connected ? OnConnected : OnDisconnected;
    // A failing notification is the UI's own; the watch goes on.
    try {
      if (notification) notification();
    } catch (...) {
    }
  });
}

}  // namespace zorvat
