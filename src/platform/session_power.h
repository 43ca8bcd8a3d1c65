#pragma once
// Power and session actions of the machine and of the user's session.

#include <string>
#include <string_view>

namespace zorvat {

enum class PowerAction { PowerOff, Reboot, TerminateSession, LockSession, Suspend, Hibernate };

// What the system answers when asked whether an action is permitted. Challenge means the
// action is permitted after the user authenticates.
enum class PowerPermission { Yes, Challenge, No, NotAvailable, Unknown };

struct PowerResult {
  enum class Outcome {
    Done,
    Denied,  // the system refused for lack of authorisation
    Failed,  // anything else: no bus, no such service, an error of the action itself
  };
  Outcome outcome = Outcome::Failed;
  std::string message;  // the system's text for Denied and Failed

  bool Done() const { return outcome == Outcome::Done; }
};

class SessionPower {
 public:
  virtual ~SessionPower() = default;
  // `interactive`: the system may ask the user to authenticate (where it answered Challenge)
  // instead of refusing at once.
  virtual PowerResult Perform(PowerAction action, bool interactive) = 0;
  virtual PowerPermission Ask(PowerAction action) = 0;
};

}  // namespace zorvat
