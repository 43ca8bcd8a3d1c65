#include "core/store/secret_migration.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "core/error.h"
#include "core/settings/ini_file.h"
#include "core/settings/scramble.h"
#include "core/store/data_module.h"
#include "platform/secret_store.h"

namespace zorvat {
namespace {

void Keep(SecretStore& store, const char* name, const std::string& secret, const std::string& what) {
  try {
    store.Store(name, secret);
  } catch (const std::runtime_error& e) {
    throw Error("cannot move the " + what + " into the secret store: " + e.what());
  }
}

void MoveProxyPassword(SecretStore& store, const std::string& settingsFile) {
  IniFile settings(settingsFile);
  const std::string scrambled = settings.ReadString("Proxy", "Pass", "");
  if (scrambled.empty()) return;
  Keep(store, kProxyPasswordSecret, ScrambleText(scrambled, kSettingsKey), "proxy password");
  // The file is written anew and renamed over the old one, so no copy of the value is left.
  settings.DeleteKey("Proxy", "Pass");
}

// While it lives, SQLite overwrites with zeros what a change frees, instead of leaving the old
// bytes in the page it writes.
class SecureDeletion {
 public:
  explicit SecureDeletion(DataModule& module)
      : module_(module), before_(module.ExecuteStatement("PRAGMA secure_delete").First().AsInteger()) {
    module.ExecuteStatement("PRAGMA secure_delete = ON");
  }
  ~SecureDeletion() {
    // Pragmas take no parameters: the mode as it was is one of SQLite's three.
    static constexpr std::array<const char*, 3> kModes = {"PRAGMA secure_delete = OFF", "PRAGMA secure_delete = ON",
                                                          "PRAGMA secure_delete = FAST"};
    if (before_ < 0 || before_ >= static_cast<std::int64_t>(kModes.size())) return;
    try {
      module_.ExecuteStatement(kModes[static_cast<std::size_t>(before_)]);
    } catch (const std::exception&) {
      // Secure deletion left on costs a little writing and loses nothing.
    }
  }
  SecureDeletion(const SecureDeletion&) = delete;
  SecureDeletion& operator=(const SecureDeletion&) = delete;

 private:
  DataModule& module_;
  std::int64_t before_;
};

void MoveModemPassword(SecretStore& store, DataModule& module) {
  // The row the program reads is the first one.
  const Value stored = module.ExecuteStatement("SELECT TNPass FROM Config ORDER BY rowid LIMIT 1").First();
  if (stored.IsNull() || stored.AsString().empty()) return;
  Keep(store, kModemPasswordSecret, stored.AsString(), "modem password");
  {
    const SecureDeletion zeroed(module);
    module.ExecuteStatement("UPDATE Config SET TNPass = NULL WHERE TNPass = ?1", {stored});
  }
  Dataset& config = module.ConfigTable();
  // Its next post writes every field: it must not write the password back.
  if (config.Active()) config.Refresh();
  // Until the log is copied back, the database file still holds the page with the password.
  // A checkpoint kept from finishing leaves it there until a later one, at the latest at exit.
  module.CheckpointLog();
}

}  // namespace

void MoveSecretsToStore(SecretStore& store, const std::string& settingsFile, DataModule& module) {
  const DatasetState config = module.ConfigTable().State();
  if (config == DatasetState::Edit || config == DatasetState::Insert) {
    throw Error("cannot move the passwords into the secret store while the Config row is being edited");
  }
  MoveProxyPassword(store, settingsFile);
  MoveModemPassword(store, module);
}

}  // namespace zorvat
