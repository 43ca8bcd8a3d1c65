/*
 * Reads back what python-dbusmock's notification daemon recorded, and drives it, over a fresh
 * connection to the private session bus for each call. The constructor starts the daemon and waits
 * until it owns the notification name. Sent and Closed fetch dbusmock's record of Notify or
 * CloseNotification calls with MethodCalls, then walk it with NextCall, read each argument in the
 * call's order and finish each call with LeaveCall; this order must match the message's nesting
 * exactly. Choose has the mock emit ActionInvoked as though the user clicked.
 */
#include "support/notification_daemon.h"

#include <chrono>
#include <stdexcept>
#include <thread>

#include "support/session_bus.h"

namespace zorvat::test {
namespace {

using linux_backend::BusError;
using linux_backend::BusPtr;
using linux_backend::MessagePtr;

constexpr const char* kService = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";
constexpr const char* kInterface = "org.freedesktop.Notifications";
constexpr const char* kMockInterface = "org.freedesktop.DBus.Mock";


// Every recorded argument is wrapped in a variant, so the actions list arrives as a variant around
// an array of strings; both containers are entered and later left in turn.
std::vector<std::string> ReadStringArrayVariant(sd_bus_message* message) {
  CheckRead(sd_bus_message_enter_container(message, 'v', "as"), "enter the actions");
  CheckRead(sd_bus_message_enter_container(message, 'a', "s"), "enter the actions' array");
  std::vector<std::string> strings;
  const char* value = nullptr;
  int r = 0;
  while ((r = sd_bus_message_read(message, "s", &value)) > 0) strings.emplace_back(value);
  // The read returns zero at the array's end and a negative errno on failure, so only a failure
  // throws here.
  CheckRead(r, "read an action");
  CheckRead(sd_bus_message_exit_container(message), "leave the actions' array");
  CheckRead(sd_bus_message_exit_container(message), "leave the actions");
  return strings;
}

// Hints arrive as a variant around a dictionary of name to variant. Each value goes through
// ReadVariantText, so a byte hint such as urgency 2 becomes "2" and a type it does not render
// becomes "?". A repeated name keeps its last value.
std::map<std::string, std::string> ReadHintsVariant(sd_bus_message* message) {
  CheckRead(sd_bus_message_enter_container(message, 'v', "a{sv}"), "enter the hints");
  CheckRead(sd_bus_message_enter_container(message, 'a', "{sv}"), "enter the hints' array");
  std::map<std::string, std::string> hints;
  while (sd_bus_message_enter_container(message, 'e', "sv") > 0) {
    const char* name = nullptr;
    CheckRead(sd_bus_message_read(message, "s", &name), "read a hint's name");
    hints[name] = ReadVariantText(message);
    CheckRead(sd_bus_message_exit_container(message), "leave a hint");
  }
  CheckRead(sd_bus_message_exit_container(message), "leave the hints' array");
  CheckRead(sd_bus_message_exit_container(message), "leave the hints");
  return hints;
}

// dbusmock's record of the calls of `method`: its reply, positioned at the first call's
// arguments each time `next` is called.
MessagePtr MethodCalls(sd_bus* bus, const std::string& method) {
  BusError error;
  sd_bus_message* reply = nullptr;
  CheckCall(sd_bus_call_method(bus, kService, kPath, kMockInterface, "GetMethodCalls", error.Get(), &reply, "s",
                               method.c_str()),
            error, "GetMethodCalls " + method);
  // Owning the reply keeps it alive while the caller walks it; the outer array is entered here so
  // NextCall can open one call after another.
  MessagePtr owner(reply);
  CheckRead(sd_bus_message_enter_container(reply, 'a', "(tav)"), "read the calls of " + method);
  return owner;
}

// Steps into the next call's arguments; false after the last call.
bool NextCall(sd_bus_message* calls) {
  // Zero from entering the struct means every call has been read.
  if (sd_bus_message_enter_container(calls, 'r', "tav") <= 0) return false;
  std::uint64_t when = 0;
  // The call's time is read only to step past it.
  CheckRead(sd_bus_message_read(calls, "t", &when), "read a call's time");
  CheckRead(sd_bus_message_enter_container(calls, 'a', "v"), "read a call's arguments");
  return true;
}

// Leaves the two containers NextCall entered, the arguments and the call's struct; without it the
// next NextCall would look inside the finished call.
void LeaveCall(sd_bus_message* calls) {
  CheckRead(sd_bus_message_exit_container(calls), "leave a call's arguments");
  CheckRead(sd_bus_message_exit_container(calls), "leave a call");
}

}  // namespace

NotificationDaemon::NotificationDaemon(const std::string& capabilities) {
  std::vector<std::string> command{ZORVAT_TEST_PYTHON, "-m", "dbusmock", "--session", "--template",
                                   "notification_daemon"};
  // With capabilities "body actions" the daemon gets --parameters {"capabilities": "body
  // actions"}; with none it keeps the template's list.
  if (!capabilities.empty()) {
    command.insert(command.end(), {"--parameters", "{\"capabilities\": \"" + capabilities + "\"}"});
  }
  // mock_ is a member, so it is destroyed even when the wait below throws.
  mock_ = std::make_unique<ChildProcess>(command);
  const BusPtr bus = OpenPrivateSessionBus();
  // A daemon not up by then is broken; the test fails rather than hangs.
  if (!WaitForOwner(bus.get(), kService, true, std::chrono::seconds(30))) {
    throw std::runtime_error("python-dbusmock's notification daemon did not come up on the private session bus");
  }
}

NotificationDaemon::~NotificationDaemon() = default;

std::vector<SentNotification> NotificationDaemon::Sent() const {
  const BusPtr bus = OpenPrivateSessionBus();
  const MessagePtr calls = MethodCalls(bus.get(), "Notify");
  std::vector<SentNotification> sent;
  while (NextCall(calls.get())) {
    SentNotification n;
    n.appName = ReadVariantText(calls.get());
    // Notify's arguments come in order: app name, replaces id, icon, summary, body, actions,
    // hints, expire timeout; each must be read, even those dropped, to reach the next.
    ReadVariantText(calls.get());  // replaces_id
    n.icon = ReadVariantText(calls.get());
    n.summary = ReadVariantText(calls.get());
    n.body = ReadVariantText(calls.get());
    n.actions = ReadStringArrayVariant(calls.get());
    n.hints = ReadHintsVariant(calls.get());
    ReadVariantText(calls.get());  // expire_timeout
    LeaveCall(calls.get());
    sent.push_back(std::move(n));
  }
  return sent;
}

std::vector<std::uint32_t> NotificationDaemon::Closed() const {
  const BusPtr bus = OpenPrivateSessionBus();
  const MessagePtr calls = MethodCalls(bus.get(), "CloseNotification");
  std::vector<std::uint32_t> ids;
  while (NextCall(calls.get())) {
    // The single argument is an unsigned id, rendered as decimal text by ReadVariantText: id 3
    // becomes "3" and then 3 again.
    ids.push_back(static_cast<std::uint32_t>(std::stoul(ReadVariantText(calls.get()))));
    LeaveCall(calls.get());
  }
  return ids;
}

std::vector<std::uint32_t> NotificationDaemon::ClosedWhen(std::size_t count) const {
  std::vector<std::uint32_t> ids;
  // Re-reads the whole record every 20 ms; after 30 seconds it returns whatever it has, so the
  // caller must still check the count it got.
  for (const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);;) {
    ids = Closed();
    if (ids.size() >= count || std::chrono::steady_clock::now() >= end) return ids;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

void NotificationDaemon::Choose(std::uint32_t id, const std::string& key) const {
  const BusPtr bus = OpenPrivateSessionBus();
  sd_bus_message* raw = nullptr;
  CheckRead(sd_bus_message_new_method_call(bus.get(), &raw, kService, kPath, kMockInterface, "EmitSignal"),
            "build EmitSignal");
  const MessagePtr call(raw);
  // dbusmock's EmitSignal takes the interface, the signal's name, its signature and the arguments
  // as an array of variants: here the id as uint32 and the action key as string, matching "us".
  CheckRead(sd_bus_message_append(call.get(), "sss", kInterface, "ActionInvoked", "us"), "append EmitSignal");
  CheckRead(sd_bus_message_append(call.get(), "av", 2, "u", id, "s", key.c_str()), "append ActionInvoked's arguments");
  BusError error;
  CheckCall(sd_bus_call(bus.get(), call.get(), 0, error.Get(), nullptr), error, "EmitSignal ActionInvoked");
}

}  // namespace zorvat::test
