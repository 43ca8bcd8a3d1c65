#include "platform/linux/logind_power.h"

#include <string>

#include "platform/linux/sd_bus_handles.h"

namespace zorvat::linux_backend {
namespace {

// logind resolves "auto" to the caller's own session, or, for a program the desktop started
// outside its session (as a user service), to the user's graphical session.
constexpr const char* kOwnSession = "auto";

struct ActionCall {
  const char* method;
  bool takesSession;  // else it takes the "interactive" flag
  const char* query;  // null where logind decides only when the action is asked for
};

ActionCall CallFor(PowerAction action) {
  switch (action) {
    case PowerAction::PowerOff:
      return {"PowerOff", false, "CanPowerOff"};
    case PowerAction::Reboot:
      return {"Reboot", false, "CanReboot"};
    case PowerAction::TerminateSession:
      return {"TerminateSession", true, nullptr};
    case PowerAction::LockSession:
      return {"LockSession", true, nullptr};
    case PowerAction::Suspend:
      return {"Suspend", false, "CanSuspend"};
    case PowerAction::Hibernate:
      return {"Hibernate", false, "CanHibernate"};
  }
  return {"", false, nullptr};
}

PowerPermission ParsePermission(const std::string& answer) {
  if (answer == "yes") return PowerPermission::Yes;
  if (answer == "challenge") return PowerPermission::Challenge;
  if (answer == "no") return PowerPermission::No;
  if (answer == "na") return PowerPermission::NotAvailable;
  return PowerPermission::Unknown;
}

bool IsAuthorisationError(const BusError& error) {
  return error.Is(SD_BUS_ERROR_ACCESS_DENIED) || error.Is(SD_BUS_ERROR_INTERACTIVE_AUTHORIZATION_REQUIRED) ||
         error.Is(SD_BUS_ERROR_AUTH_FAILED);
}

// One call of a manager method on a fresh connection; the reply is left in `reply`.
template <class... Args>
int CallManager(const char* method, BusError& error, MessagePtr& reply, std::string& failure, const char* types,
                Args... args) {
  const BusPtr bus = OpenSystemBus(failure);
  if (!bus) return -1;
  sd_bus_message* message = nullptr;
  const int r = sd_bus_call_method(bus.get(), kLogindService, kLogindPath, kLogindManager, method, error.Get(),
                                   &message, types, args...);
  reply.reset(message);
  if (r < 0) failure = std::string("logind ") + method + ": " + error.Message(r);
  return r;
}

}  // namespace

PowerResult LogindPower::Perform(PowerAction action, bool interactive) {
  const ActionCall call = CallFor(action);
  BusError error;
  MessagePtr reply;
  std::string failure;
  const int r = call.takesSession ? CallManager(call.method, error, reply, failure, "s", kOwnSession)
                                  : CallManager(call.method, error, reply, failure, "b", interactive ? 1 : 0);
  if (r >= 0) return {PowerResult::Outcome::Done, {}};
  // An authorisation error reaches the user, so it keeps logind's own words.
  if (IsAuthorisationError(error)) return {PowerResult::Outcome::Denied, error.Message(r)};
  return {PowerResult::Outcome::Failed, failure};
}

PowerPermission LogindPower::Ask(PowerAction action) {
  const char* query = CallFor(action).query;
  if (query == nullptr) return PowerPermission::Yes;
  BusError error;
  MessagePtr reply;
  std::string failure;
  const char* answer = nullptr;
  if (CallManager(query, error, reply, failure, "") < 0 || sd_bus_message_read(reply.get(), "s", &answer) < 0) {
    return PowerPermission::Unknown;
  }
  return ParsePermission(answer);
}

}  // namespace zorvat::linux_backend
