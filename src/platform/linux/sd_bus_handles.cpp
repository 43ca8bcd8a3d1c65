/*
 * Opens system and session bus connections into owning pointers, turning sd-bus's negative error
 * codes into readable messages, and asks the bus daemon through NameHasOwner whether a name is
 * owned. OpenSessionBusWith joins the two, handing back a session connection only where the
 * service already runs.
 */
#include "platform/linux/sd_bus_handles.h"

#include <cstring>

namespace zorvat::linux_backend {

std::string BusError::Message(int code) const {
  // A non-empty message from the error wins; otherwise strerror of the code's absolute value,
  // since sd-bus returns negated errno values.
  if (error_.message != nullptr && error_.message[0] != '\0') return error_.message;
  return std::strerror(code < 0 ? -code : code);
}

BusPtr OpenSystemBus(std::string& error) {
  sd_bus* bus = nullptr;
  const int r = sd_bus_open_system(&bus);
  if (r < 0) {
    error = std::string("Cannot connect to the system bus: ") + std::strerror(-r);
    return nullptr;
  }
  return BusPtr(bus);
}

BusPtr OpenSessionBus(std::string& error) {
  sd_bus* bus = nullptr;
  const int r = sd_bus_open_user(&bus);
  if (r < 0) {
    error = std::string("Cannot connect to the session bus: ") + std::strerror(-r);
    return nullptr;
  }
  return BusPtr(bus);
}

bool HasOwner(sd_bus* bus, const char* name) {
  BusError error;
  MessagePtr reply;
  sd_bus_message* raw = nullptr;
  const int r = sd_bus_call_method(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                   "NameHasOwner", error.Get(), &raw, "s", name);
  reply.reset(raw);
  int owned = 0;
  // A failed call or an unreadable reply counts as no owner.
  return r >= 0 && sd_bus_message_read(reply.get(), "b", &owned) >= 0 && owned != 0;
}

BusPtr OpenSessionBusWith(const char* service, std::string& why) {
  BusPtr bus = OpenSessionBus(why);
  // When the connection itself fails, `why` already holds that error and the null pointer is
  // passed on.
  if (bus && !HasOwner(bus.get(), service)) {
    why = std::string(service) + " is not on the session bus";
    return nullptr;
  }
  return bus;
}

}  // namespace zorvat::linux_backend
