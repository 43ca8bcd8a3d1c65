#pragma once

#include <string>
#include <utility>

namespace zorvat {

// What became of an action: it took place, or it did not, with the reason the system gave.
struct ActionResult {
  ActionResult() = default;
  // A bare answer: done, or not done for no reason anyone gave.
  ActionResult(bool done_) : done(done_) {}  // NOLINT(google-explicit-constructor)
  ActionResult(bool done_, std::string reason_) : done(done_), reason(std::move(reason_)) {}

  bool done = false;
  std::string reason;  // empty when done
};

}  // namespace zorvat
