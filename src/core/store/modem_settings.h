#pragma once
// The modem's stored values as RebootModem reads them from any thread: each read is a snapshot
// of what is committed to the database, through a read-only connection of its own, so it never
// meets the UI thread's datasets or an edit of the Settings tab that is not applied yet.

#include <string>

#include "core/net/modem.h"

namespace zorvat {

class SecretStore;

class StoredModemSettings final : public ModemSettings {
 public:
  // `databasePath`: the data module's database file; `secrets`: where the password is kept.
  StoredModemSettings(std::string databasePath, SecretStore& secrets);

  std::string Host() override;
  std::string User() override;
  std::string Password() override;
  std::string Command() override;

 private:
  std::string ConfigText(const char* field) const;

  std::string databasePath_;
  SecretStore& secrets_;
};

}  // namespace zorvat
