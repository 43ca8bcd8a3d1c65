#pragma once
// Earlier versions kept the proxy password scrambled in the settings file and the modem's
// telnet password in the clear in Config.TNPass. At start-up both move into the secret store.
//
// It lives with the store because it changes the database through the data module; the
// settings file it reads sits in a layer below.

#include <string>

namespace zorvat {

class SecretStore;
class DataModule;

// Moves a non-empty "Proxy"/"Pass" of `settingsFile`, unscrambled with kSettingsKey, to the
// secret kProxyPasswordSecret, and a non-empty Config.TNPass to kModemPasswordSecret. A value
// leaves its old place only once the store holds it: when the store fails, the value stays
// where it was and Error says what failed. Nothing is left of a moved value in either file.
// The Config dataset, when open, shows the cleared field at once. Running it again changes
// nothing. Throws Error, changing nothing, while the Config row is being edited.
void MoveSecretsToStore(SecretStore& store, const std::string& settingsFile, DataModule& module);

}  // namespace zorvat
