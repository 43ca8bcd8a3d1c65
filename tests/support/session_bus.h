#pragma once
// The test's own connections to the private session bus that test::PrivateSessionBus starts,
// and the few checks the session-bus peers share.

#include <chrono>
#include <string>

#include "platform/linux/sd_bus_handles.h"

namespace zorvat::test {

// A new connection to the bus in $DBUS_SESSION_BUS_ADDRESS. Without that variable it fails
// rather than reach the session bus of whoever runs the tests.
linux_backend::BusPtr OpenPrivateSessionBus();

// Throw, saying what failed and why, when a call or a read returned an error.
void CheckCall(int r, linux_backend::BusError& error, const std::string& what);
void CheckRead(int r, const std::string& what);

// The value inside the variant at the read position, as text: a string or object path, a
// number, or a boolean as true and false; "?" for any other type, which is skipped.
std::string ReadVariantText(sd_bus_message* message);

bool NameHasOwner(sd_bus* bus, const std::string& name);

// Polls until `name` has an owner (or none, when `owned` is false); false after `timeout`.
bool WaitForOwner(sd_bus* bus, const std::string& name, bool owned, std::chrono::milliseconds timeout);

}  // namespace zorvat::test
