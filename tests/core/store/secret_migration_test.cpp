// Passwords of earlier versions moving into the secret store: from a settings file as those
// versions wrote it and from a copy of the delivered database, into the real file store.

#include "core/store/secret_migration.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "core/error.h"
#include "core/settings/ini_file.h"
#include "core/settings/scramble.h"
#include "core/store/data_module.h"
#include "platform/linux/secret_file.h"
#include "support/delivered_database.h"
#include "support/fake_task_runner.h"
#include "support/temp_dir.h"

namespace zorvat {
namespace {

namespace fs = std::filesystem;
using linux_backend::SecretFile;
using test::ReadFile;
using test::TempDir;

const std::string kProxyPassword = "رمز-پراکسی Proxy-Secret-8c1e";
const std::string kModemPassword = "Modem-Secret-5d2f-7a91-4be0-c3d8-e6f2";

// Whether any eight bytes in a row of the secret stand in `bytes`: a page rewritten in place
// may keep part of a value.
bool HoldsAPieceOf(const std::string& bytes, const std::string& secret) {
  for (std::size_t at = 0; at + 8 <= secret.size(); ++at) {
    if (bytes.find(secret.substr(at, 8)) != std::string::npos) return true;
  }
  return false;
}

class SecretMigrationTest : public testing::Test {
 protected:
  void SetUp() override { test::CopyDeliveredDatabase(database_); }

  // The settings file as earlier versions left it: the password scrambled under their key.
  void WriteEarlierSettings() const {
    IniFile settings(settings_);
    settings.WriteString("Proxy", "Server", "127.0.0.1:3128");
    settings.WriteString("Proxy", "User", "me");
    settings.WriteString("Proxy", "Pass", ScrambleText(kProxyPassword, "zorvat"));
  }
  // Written before the program opens the file, the way an earlier version left it.
  void StoreModemPassword(const Value& password) const {
    const Connection connection = Connection::OpenExisting(database_.string());
    connection.Prepare("UPDATE Config SET TNPass = ?1").Bind(1, password).Step();
  }
  Value StoredModemPassword() const {
    return Connection::OpenExisting(database_.string()).QueryValue("SELECT TNPass FROM Config");
  }
  std::unique_ptr<DataModule> Start() {
    return std::make_unique<DataModule>(DataModuleServices{clock_, runners_, database_.string(), {}, {}});
  }
  // Every byte the database has on disk, its write-ahead log included.
  std::string DatabaseBytes() const {
    return ReadFile(database_) + ReadFile(database_.string() + "-wal") + ReadFile(database_.string() + "-journal");
  }

  TempDir dir_;
  fs::path database_ = dir_ / "Zorvat.dat";
  fs::path settings_ = dir_ / "Zorvat.ini";
  SecretFile store_{dir_ / "config" / "Zorvat.secrets"};
  ManualClock clock_{test::LocalTime(2024, 7, 31, 10, 15)};
  test::FakeTaskRunnerFactory runners_;
};

TEST_F(SecretMigrationTest, BothPasswordsMoveAndNoFileKeepsTheirBytes) {
  WriteEarlierSettings();
  StoreModemPassword(kModemPassword);
  const std::unique_ptr<DataModule> module = Start();
  // As SQLite is built elsewhere: freed bytes stay in the page unless asked otherwise.
  module->ExecuteStatement("PRAGMA secure_delete = OFF");

  MoveSecretsToStore(store_, settings_.string(), *module);

  EXPECT_EQ(module->ExecuteStatement("PRAGMA secure_delete").First().AsInteger(), 0);
  EXPECT_EQ(store_.Lookup(kProxyPasswordSecret).Value(), kProxyPassword);
  EXPECT_EQ(store_.Lookup(kModemPasswordSecret).Value(), kModemPassword);
  const IniFile settings(settings_);
  EXPECT_EQ(settings.ReadString("Proxy", "Pass", "none"), "none");
  EXPECT_EQ(settings.ReadString("Proxy", "Server", ""), "127.0.0.1:3128");
  EXPECT_EQ(settings.ReadString("Proxy", "User", ""), "me");
  EXPECT_TRUE(StoredModemPassword().IsNull());
  EXPECT_TRUE(module->ConfigTable().FieldByName("TNPass").IsNull());

  const std::string settingsBytes = ReadFile(settings_);
  EXPECT_FALSE(HoldsAPieceOf(settingsBytes, kProxyPassword));
  EXPECT_FALSE(HoldsAPieceOf(settingsBytes, EncodeIniValue(ScrambleText(kProxyPassword, "zorvat"))));
  EXPECT_FALSE(HoldsAPieceOf(DatabaseBytes(), kModemPassword));

  // The next save of the settings row writes every field: not the password again.
  Dataset& config = module->ConfigTable();
  config.Edit();
  config.SetFieldValue("Snooze", 30);
  config.Post();
  EXPECT_TRUE(StoredModemPassword().IsNull());
}

TEST_F(SecretMigrationTest, AStoreThatFailsLeavesEveryPasswordWhereItWas) {
  // Below a regular file no store can be written, not even by root.
  test::WriteFile(dir_ / "regular", "");
  SecretFile failing(dir_ / "regular" / "Zorvat.secrets");
  struct Case {
    const char* what;
    bool proxy;
    const char* told;
  };
  for (const Case& c :
       {Case{"both passwords", true, "proxy password"}, Case{"the modem's alone", false, "modem password"}}) {
    SCOPED_TRACE(c.what);
    fs::remove(settings_);
    if (c.proxy) WriteEarlierSettings();
    StoreModemPassword(kModemPassword);
    const std::string settingsBefore = ReadFile(settings_);
    const std::unique_ptr<DataModule> module = Start();

    try {
      MoveSecretsToStore(failing, settings_.string(), *module);
      ADD_FAILURE() << "no error";
    } catch (const Error& e) {
      const std::string message = e.what();
      EXPECT_NE(message.find(c.told), std::string::npos) << message;
      EXPECT_EQ(message.find(kModemPassword), std::string::npos) << message;
    }

    EXPECT_EQ(ReadFile(settings_), settingsBefore);
    EXPECT_EQ(StoredModemPassword().AsString(), kModemPassword);
    EXPECT_EQ(module->ConfigTable().FieldByName("TNPass").AsString(), kModemPassword);
  }
}

TEST_F(SecretMigrationTest, MovedOrEmptyPasswordsLeaveTheStoreAlone) {
  WriteEarlierSettings();
  StoreModemPassword(kModemPassword);
  {
    const std::unique_ptr<DataModule> module = Start();
    MoveSecretsToStore(store_, settings_.string(), *module);
    MoveSecretsToStore(store_, settings_.string(), *module);
  }
  // Empty values, as a user who cleared the fields left them, hold nothing to move.
  IniFile(settings_).WriteString("Proxy", "Pass", "");
  StoreModemPassword("");
  const std::string settingsBefore = ReadFile(settings_);
  const std::unique_ptr<DataModule> module = Start();
  MoveSecretsToStore(store_, settings_.string(), *module);

  EXPECT_EQ(store_.Lookup(kProxyPasswordSecret).Value(), kProxyPassword);
  EXPECT_EQ(store_.Lookup(kModemPasswordSecret).Value(), kModemPassword);
  EXPECT_EQ(ReadFile(settings_), settingsBefore);
}

TEST_F(SecretMigrationTest, NothingMovesWhileTheSettingsRowIsBeingEdited) {
  WriteEarlierSettings();
  StoreModemPassword(kModemPassword);
  const std::string settingsBefore = ReadFile(settings_);
  const std::unique_ptr<DataModule> module = Start();
  module->ConfigTable().Edit();

  EXPECT_THROW(MoveSecretsToStore(store_, settings_.string(), *module), Error);
  EXPECT_EQ(ReadFile(settings_), settingsBefore);
  EXPECT_EQ(StoredModemPassword().AsString(), kModemPassword);
  EXPECT_FALSE(fs::exists(store_.Path()));
}

}  // namespace
}  // namespace zorvat
