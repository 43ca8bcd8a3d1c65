#pragma once
// The way from a background thread to the user-interface thread. Windows and the task table
// belong to that thread; others hand it work through this interface.

#include <functional>

namespace zorvat {

class MainThread {
 public:
  virtual ~MainThread() = default;
  // Queues the call for the UI thread and returns at once.
  virtual void Post(std::function<void()> call) = 0;
  // Runs the call on the UI thread and waits for it; from the UI thread itself it runs at once.
  virtual void Invoke(const std::function<void()>& call) = 0;
};

}  // namespace zorvat
