/*
 * Sends desktop notifications over the session bus to whichever server owns
 * org.freedesktop.Notifications. Post opens a connection, sends one Notify and drops the
 * connection. Show builds a SessionNotification that keeps its own connection and subscribes to
 * ActionInvoked and NotificationClosed. It then sends the notification and starts a
 * BusDispatchThread that runs the two handlers. The handlers share id_ and closed_ with the owning
 * thread: a chosen action reaches the callback only for this id and only while the notification is
 * open, and destruction stops the dispatch thread before withdrawing a notification still on
 * screen.
 */
#include "platform/linux/session_notifications.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string_view>

#include "platform/linux/bus_dispatch.h"
#include "platform/linux/sd_bus_handles.h"

namespace zorvat::linux_backend {
namespace {

constexpr const char* kService = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";
constexpr const char* kInterface = "org.freedesktop.Notifications";
// The calls run on the UI thread: a server that hangs must not hold the windows for long.
constexpr std::uint64_t kAnswerMicroseconds = 5'000'000;
// The server's own choice of how long the notification stays.
constexpr std::int32_t kServerTimeout = -1;

void Log(const std::string& text) { std::fprintf(stderr, "zorvat: %s\n", text.c_str()); }

// A connection to the session bus where a notification server owns its name, else null.
BusPtr ConnectToServer() {
  std::string absent;
  return OpenSessionBusWith(kService, absent);
}

// A server that reads markup in the body would take "<" and "&" of a task's name for it.
bool ReadsMarkup(sd_bus* bus) {
  BusError error;
  sd_bus_message* raw = nullptr;
  const int r = sd_bus_call_method(bus, kService, kPath, kInterface, "GetCapabilities", error.Get(), &raw, "");
  const MessagePtr reply(raw);
  // A failed call or a reply that is not a string array counts as no markup, so the body is then
  // sent unchanged.
  if (r < 0 || sd_bus_message_enter_container(reply.get(), 'a', "s") < 0) return false;
  const char* capability = nullptr;
  while (sd_bus_message_read(reply.get(), "s", &capability) > 0) {
    if (std::string_view(capability) == "body-markup") return true;
  }
  return false;
}

std::string EscapeMarkup(const std::string& text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      // Only these three characters change; for example "a<b & c" becomes "a&lt;b &amp; c", and
      // quotes pass through unchanged.
      case '&': escaped += "&amp;"; break;
      case '<': escaped += "&lt;"; break;
      case '>': escaped += "&gt;"; break;
      default: escaped += c;
    }
  }
  return escaped;
}

int AppendNotify(sd_bus_message* call, const Notification& n, const std::string& body) {
  // Replaces-id 0 asks the server for a new notification rather than updating an earlier one.
  int r = sd_bus_message_append(call, "susss", n.appName.c_str(), std::uint32_t{0}, n.icon.c_str(),
                                n.summary.c_str(), body.c_str());
  if (r < 0) return r;
  if ((r = sd_bus_message_open_container(call, 'a', "s")) < 0) return r;
  // Each action is two strings in one flat array, key then label, so n actions add 2n entries.
  for (const NotificationAction& action : n.actions) {
    if ((r = sd_bus_message_append(call, "ss", action.key.c_str(), action.label.c_str())) < 0) return r;
  }
  if ((r = sd_bus_message_close_container(call)) < 0) return r;
  if ((r = sd_bus_message_open_container(call, 'a', "{sv}")) < 0) return r;
  // The urgency hint goes out as a byte, cast from the enum's value.
  if ((r = sd_bus_message_append(call, "{sv}", "urgency", "y", static_cast<std::uint8_t>(n.urgency))) < 0) return r;
  // The desktop-entry hint is sent only when one is set; an empty string adds no hint.
  if (!n.desktopEntry.empty() &&
      (r = sd_bus_message_append(call, "{sv}", "desktop-entry", "s", n.desktopEntry.c_str())) < 0) {
    return r;
  }
  if ((r = sd_bus_message_close_container(call)) < 0) return r;
  return sd_bus_message_append(call, "i", kServerTimeout);
}

// The server's id of the notification sent, or nothing when it was not taken.
std::optional<std::uint32_t> Notify(sd_bus* bus, const Notification& notification) {
  // The capability check is a separate round trip made for every notification sent.
  const std::string body = ReadsMarkup(bus) ? EscapeMarkup(notification.body) : notification.body;
  sd_bus_message* raw = nullptr;
  int r = sd_bus_message_new_method_call(bus, &raw, kService, kPath, kInterface, "Notify");
  const MessagePtr call(raw);
  if (r >= 0) r = AppendNotify(call.get(), notification, body);
  BusError error;
  sd_bus_message* answer = nullptr;
  if (r >= 0) r = sd_bus_call(bus, call.get(), kAnswerMicroseconds, error.Get(), &answer);
  const MessagePtr reply(answer);
  std::uint32_t id = 0;
  // Each step runs only if every earlier one succeeded, so one log line reports whichever step
  // failed first.
  if (r >= 0) r = sd_bus_message_read(reply.get(), "u", &id);
  if (r < 0) {
    Log("the desktop's notification server did not take \"" + notification.summary + "\": " + error.Message(r));
    return std::nullopt;
  }
  return id;
}

class SessionNotification final : public ShownNotification {
 public:
  using Chosen = std::function<void(const std::string& key)>;

  // Listening starts before the notification is sent: an answer cannot come before its match.
  static std::unique_ptr<SessionNotification> Send(const Notification& notification, Chosen chosen) {
    BusPtr bus = ConnectToServer();
    if (!bus) return nullptr;
    auto shown = std::unique_ptr<SessionNotification>(new SessionNotification(std::move(bus), std::move(chosen)));
    // If subscribing fails, the object is destroyed before anything is sent, so there is nothing
    // to withdraw.
    if (!shown->Listen()) return nullptr;
    const std::optional<std::uint32_t> id = Notify(shown->bus_.get(), notification);
    if (!id) return nullptr;
    shown->id_ = *id;
    try {
      shown->dispatch_ = std::make_unique<BusDispatchThread>(shown->bus_.get());
    } catch (const std::runtime_error& e) {
      Log(e.what());
      return nullptr;  // withdrawn again as it goes: nothing would hear its answers
    }
    return shown;
  }

  ~SessionNotification() override {
    // Stopping dispatch first means no handler is running while Withdraw uses the bus or after the
    // members are gone.
    dispatch_.reset();
    // An id_ of 0 means Notify never succeeded; a notification the server has already closed is
    // not withdrawn.
    if (id_ != 0 && !closed_.load()) Withdraw();
  }

  SessionNotification(const SessionNotification&) = delete;
  SessionNotification& operator=(const SessionNotification&) = delete;

 private:
  SessionNotification(BusPtr bus, Chosen chosen) : bus_(std::move(bus)), chosen_(std::move(chosen)) {}

  bool Listen() {
    sd_bus_slot* slot = nullptr;
    if (sd_bus_match_signal(bus_.get(), &slot, kService, kPath, kInterface, "ActionInvoked",
                            &SessionNotification::OnActionInvoked, this) < 0) {
      return false;
    }
    actionSlot_.reset(slot);
    if (sd_bus_match_signal(bus_.get(), &slot, kService, kPath, kInterface, "NotificationClosed",
                            &SessionNotification::OnClosed, this) < 0) {
      return false;
    }
    closedSlot_.reset(slot);
    return true;
  }

  static int OnActionInvoked(sd_bus_message* message, void* userdata, sd_bus_error* /*error*/) {
    auto* self = static_cast<SessionNotification*>(userdata);
    std::uint32_t id = 0;
    const char* key = nullptr;
    // Signals for other notifications on the same connection, unreadable messages and actions
    // arriving after the close are all ignored.
    if (sd_bus_message_read(message, "us", &id, &key) < 0 || id != self->id_ || self->closed_.load()) return 0;
    try {
      self->chosen_(key);
    } catch (...) {
      // An answer that fails must not end the others.
    }
    return 0;
  }

  static int OnClosed(sd_bus_message* message, void* userdata, sd_bus_error* /*error*/) {
    auto* self = static_cast<SessionNotification*>(userdata);
    std::uint32_t id = 0;
    std::uint32_t reason = 0;
    // Any close reason marks the notification closed, so later actions are dropped and the
    // destructor does not withdraw it.
    if (sd_bus_message_read(message, "uu", &id, &reason) >= 0 && id == self->id_) self->closed_ = true;
    return 0;
  }

  // Nobody waits for the server's answer: the message goes out as the connection closes.
  void Withdraw() {
    sd_bus_message* raw = nullptr;
    if (sd_bus_message_new_method_call(bus_.get(), &raw, kService, kPath, kInterface, "CloseNotification") < 0) return;
    const MessagePtr call(raw);
    // Without an expected reply, sending does not wait for the server.
    if (sd_bus_message_append(call.get(), "u", id_) < 0 || sd_bus_message_set_expect_reply(call.get(), 0) < 0) return;
    if (const int r = sd_bus_send(bus_.get(), call.get(), nullptr); r < 0) {
      Log("cannot take notification " + std::to_string(id_) + " off the screen: " + BusError().Message(r));
    }
  }

  BusPtr bus_;
  Chosen chosen_;
  SlotPtr actionSlot_;
  SlotPtr closedSlot_;
  std::uint32_t id_ = 0;  // written before the dispatch thread starts
  std::atomic<bool> closed_{false};
  std::unique_ptr<BusDispatchThread> dispatch_;  // last: it uses every member above
};

}  // namespace

// Post does not listen for answers, and the connection goes away as soon as Notify returns.
bool SessionNotifications::Post(const Notification& notification) {
  const BusPtr bus = ConnectToServer();
  return bus && Notify(bus.get(), notification).has_value();
}

std::unique_ptr<ShownNotification> SessionNotifications::Show(const Notification& notification,
                                                              std::function<void(const std::string& key)> chosen) {
  return SessionNotification::Send(notification, std::move(chosen));
}

}  // namespace zorvat::linux_backend
