#include "platform/linux/sd_bus_handles.h"

#include <cstring>

namespace zorvat::linux_backend {

std::string BusError::Message(int code) const {
  if (FError.message != nullptr && FError.message[0] != '\0') return FError.message;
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

}  // namespace zorvat::linux_backend
