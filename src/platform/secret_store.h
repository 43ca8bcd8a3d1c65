#pragma once
// Passwords the program keeps for the user, never in the clear.

#include <optional>
#include <string>

namespace zorvat {

inline constexpr char kProxyPasswordSecret[] = "proxy";
inline constexpr char kModemPasswordSecret[] = "modem";

class SecretStore {
 public:
  virtual ~SecretStore() = default;
  virtual std::optional<std::string> Lookup(const std::string& name) = 0;
  virtual void Store(const std::string& name, const std::string& secret) = 0;
  virtual void Remove(const std::string& name) = 0;
};

}  // namespace zorvat
