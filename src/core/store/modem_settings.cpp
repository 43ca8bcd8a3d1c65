/*
 * Reads the modem settings from the database file on every call, never from anything held in
 * memory. Each accessor opens its own read-only connection through OpenSnapshot and drops it on
 * return, so no handle or statement is shared between calls or threads. Host and User throw Error
 * on a null Config field; Password prefers the secret store and falls back to Config.TNPass, or an
 * empty string; Command reads ModemID and its Modems row inside one read transaction.
 */
#include "core/store/modem_settings.h"

#include "core/error.h"
#include "core/store/sqlite.h"
#include "platform/secret_store.h"

namespace zorvat {
namespace {

// A start or a post of the UI thread writes for a moment; a read waits for it.
Connection OpenSnapshot(const std::string& path) {
  Connection connection = Connection::OpenReadOnly(path);
  // busy_timeout counts milliseconds: a read that meets the writer's lock retries for up to two
  // seconds before SQLite reports busy.
  connection.Execute("PRAGMA busy_timeout = 2000");
  return connection;
}

}  // namespace

StoredModemSettings::StoredModemSettings(std::string databasePath, SecretStore& secrets)
    : databasePath_(std::move(databasePath)), secrets_(secrets) {}

std::string StoredModemSettings::ConfigText(const char* field) const {
  const Connection connection = OpenSnapshot(databasePath_);
  const Value value = connection.QueryValue("SELECT " + QuoteName(field) + " FROM Config LIMIT 1");
  if (value.IsNull()) throw Error(std::string("The modem setting Config.") + field + " holds no value");
  return value.AsString();
}

std::string StoredModemSettings::Host() { return ConfigText("TNHost"); }

std::string StoredModemSettings::User() { return ConfigText("TNUser"); }

std::string StoredModemSettings::Password() {
  const SecretLookup kept = secrets_.Lookup(kModemPasswordSecret);
  // An unreadable store throws rather than falling back, so an old or empty Config value never
  // stands in for a kept password.
  if (kept.IsUnreadable()) throw Error("The modem password cannot be read: " + kept.Reason());
  if (kept.IsFound()) return kept.Secret();
  // An earlier version's password stays in Config until a store takes it.
  const Connection connection = OpenSnapshot(databasePath_);
  const Value earlier = connection.QueryValue("SELECT TNPass FROM Config LIMIT 1");
  return earlier.IsNull() ? std::string() : earlier.AsString();
}

std::string StoredModemSettings::Command() {
  const Connection connection = OpenSnapshot(databasePath_);
  // The model and its command from one snapshot.
  connection.Execute("BEGIN");
  const Value modemId = connection.QueryValue("SELECT ModemID FROM Config LIMIT 1");
  if (modemId.IsNull()) throw Error("No modem model is chosen (Config.ModemID holds no value)");
  Statement query = connection.Prepare("SELECT Command FROM Modems WHERE ModemID = ?");
  query.Bind(1, modemId);
  if (!query.Step()) throw Error("There is no modem model with ModemID " + modemId.AsString());
  const Value command = query.Column(0);
  if (command.IsNull()) throw Error("The modem model " + modemId.AsString() + " has no command");
  return command.AsString();
}

}  // namespace zorvat
