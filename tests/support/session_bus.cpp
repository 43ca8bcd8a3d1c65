/*
 * Shared D-Bus helpers for the test mocks: opening the private session bus, turning sd-bus
 * failures into exceptions, rendering one variant argument as text, and polling the bus driver
 * until a name is owned or free.
 */
#include "support/session_bus.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <thread>

namespace zorvat::test {

using linux_backend::BusError;
using linux_backend::BusPtr;
using linux_backend::MessagePtr;

BusPtr OpenPrivateSessionBus() {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  // sd_bus_open_user falls back to the user's own session bus when the variable is missing, so an
  // unset or empty address throws instead.
  if (address == nullptr || address[0] == '\0') {
    throw std::runtime_error("no private session bus: DBUS_SESSION_BUS_ADDRESS is not set");
  }
  sd_bus* bus = nullptr;
  const int r = sd_bus_open_user(&bus);
  if (r < 0) throw std::runtime_error(std::string("cannot connect to ") + address + ": " + std::strerror(-r));
  return BusPtr(bus);
}

void CheckCall(int r, BusError& error, const std::string& what) {
  if (r < 0) throw std::runtime_error(what + ": " + error.Message(r));
}

void CheckRead(int r, const std::string& what) {
  if (r < 0) throw std::runtime_error(what + ": " + std::strerror(-r));
}

std::string ReadVariantText(sd_bus_message* message) {
  char type = 0;
  const char* contents = nullptr;
  CheckRead(sd_bus_message_peek_type(message, &type, &contents), "peek at a variant");
  CheckRead(sd_bus_message_enter_container(message, 'v', contents), "enter a variant");
  std::string text;
  // The peeked contents is the variant's inner signature and its first letter picks the case:
  // booleans become true or false, strings and object paths stay as they are, y, u and i become
  // decimal, e.g. byte 5 gives "5". Any other type, such as an array, is skipped whole and given
  // as "?", leaving the message after the variant.
  switch (contents[0]) {
    case 'b': {
      int value = 0;
      CheckRead(sd_bus_message_read_basic(message, 'b', &value), "read a boolean");
      text = value ? "true" : "false";
      break;
    }
    case 's':
    case 'o': {
      const char* value = nullptr;
      CheckRead(sd_bus_message_read_basic(message, contents[0], &value), "read a string");
      text = value;
      break;
    }
    case 'y': {
      std::uint8_t value = 0;
      CheckRead(sd_bus_message_read_basic(message, 'y', &value), "read a byte");
      text = std::to_string(value);
      break;
    }
    case 'u': {
      std::uint32_t value = 0;
      CheckRead(sd_bus_message_read_basic(message, 'u', &value), "read a number");
      text = std::to_string(value);
      break;
    }
    case 'i': {
      std::int32_t value = 0;
      CheckRead(sd_bus_message_read_basic(message, 'i', &value), "read a number");
      text = std::to_string(value);
      break;
    }
    default:
      CheckRead(sd_bus_message_skip(message, contents), "skip a value");
      text = "?";
  }
  CheckRead(sd_bus_message_exit_container(message), "leave a variant");
  return text;
}

bool NameHasOwner(sd_bus* bus, const std::string& name) {
  BusError error;
  sd_bus_message* reply = nullptr;
  CheckCall(sd_bus_call_method(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                               "NameHasOwner", error.Get(), &reply, "s", name.c_str()),
            error, "NameHasOwner " + name);
  const MessagePtr owner(reply);
  int has = 0;
  CheckRead(sd_bus_message_read(reply, "b", &has), "read NameHasOwner " + name);
  return has != 0;
}

bool WaitForOwner(sd_bus* bus, const std::string& name, bool owned, std::chrono::milliseconds timeout) {
  // Checks at least once even with a zero timeout, then every 20 ms; owned false waits for the
  // name to be released. Returns false only once the deadline passed with the state still wrong.
  for (const auto end = std::chrono::steady_clock::now() + timeout;;) {
    if (NameHasOwner(bus, name) == owned) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

}  // namespace zorvat::test
