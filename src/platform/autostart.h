#pragma once
// Starting a program when the user logs in.

#include <string>

namespace zorvat {

class Autostart {
 public:
  virtual ~Autostart() = default;
  // Registers `program` under `name`, machine-wide where permitted, else for this user.
  // `once` registers it for the next log-in only. True when it was registered somewhere.
  virtual bool Register(const std::string& name, const std::string& program, bool once) = 0;
  // Removes the entry `name` from the machine-wide folder where that may be changed, else
  // from the user's; a missing entry is no failure.
  virtual bool Unregister(const std::string& name, bool once) = 0;
};

}  // namespace zorvat
