#pragma once
// Owners for sd-bus objects, and the few calls to logind's manager object they serve.

#include <systemd/sd-bus.h>

#include <memory>
#include <string>

namespace zorvat::linux_backend {

struct BusCloser {
  void operator()(sd_bus* bus) const { sd_bus_flush_close_unref(bus); }
};
struct MessageUnref {
  void operator()(sd_bus_message* message) const { sd_bus_message_unref(message); }
};
struct SlotUnref {
  void operator()(sd_bus_slot* slot) const { sd_bus_slot_unref(slot); }
};
using BusPtr = std::unique_ptr<sd_bus, BusCloser>;
using MessagePtr = std::unique_ptr<sd_bus_message, MessageUnref>;
using SlotPtr = std::unique_ptr<sd_bus_slot, SlotUnref>;

class BusError {
 public:
  BusError() = default;
  ~BusError() { sd_bus_error_free(&error_); }
  BusError(const BusError&) = delete;
  BusError& operator=(const BusError&) = delete;

  sd_bus_error* Get() { return &error_; }
  bool Is(const char* name) const { return sd_bus_error_has_name(&error_, name) != 0; }
  // The error's message, or the system's text for `code` when the error carries none.
  std::string Message(int code) const;

 private:
  sd_bus_error error_ = SD_BUS_ERROR_NULL;
};

inline constexpr const char* kLogindService = "org.freedesktop.login1";
inline constexpr const char* kLogindPath = "/org/freedesktop/login1";
inline constexpr const char* kLogindManager = "org.freedesktop.login1.Manager";

// A new connection to the system bus ($DBUS_SYSTEM_BUS_ADDRESS when set); on failure null,
// with `error` telling why.
BusPtr OpenSystemBus(std::string& error);
// A new connection to the user's session bus ($DBUS_SESSION_BUS_ADDRESS when set); on failure
// null, with `error` telling why.
BusPtr OpenSessionBus(std::string& error);
// Whether `name` has an owner on `bus`, without starting a service for it.
bool HasOwner(sd_bus* bus, const char* name);
// The session bus where `service` has an owner; null, with `why` telling, where it has none.
BusPtr OpenSessionBusWith(const char* service, std::string& why);

}  // namespace zorvat::linux_backend
