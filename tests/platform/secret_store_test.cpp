// The secret store against a real Secret Service (gnome-keyring on a private session bus, its
// keyrings in a temporary home; running, or started by the bus on demand), and the file it
// falls back on where none answers.

#include "platform/secret_store.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/linux/secret_file.h"
#include "platform/linux/secret_service_store.h"
#include "platform/linux/unique_fd.h"
#include "support/child_process.h"
#include "support/keyring_daemon.h"
#include "support/private_bus.h"
#include "support/temp_dir.h"

namespace zorvat {
namespace {

namespace fs = std::filesystem;
using linux_backend::SecretFile;
using test::ReadFile;
using test::ScopedEnv;
using test::TempDir;

// Secrets whose bytes a careless store mangles, or leaves readable in its file. None of them
// could pass for base64 text.
struct OddSecret {
  const char* what;
  std::string bytes;
};
const std::vector<OddSecret>& OddSecrets() {
  static const std::vector<OddSecret> secrets = {
      {"Persian text", "رمز عبور ۱۴۰۳"},
      {"a newline and equals signs", "first line\nsecond=third=="},
      {"blanks at both ends", "   in blanks  "},
      {"NUL, control and high bytes", std::string("a\0b\x01\xff\xfe", 6)},
      {"plain", "p@ssw0rd"},
  };
  return secrets;
}

using Opener = std::function<std::unique_ptr<SecretStore>()>;

// Each secret comes back as it went in, from the store that took it and from one opened
// afresh; storing overwrites, and one name's change leaves the other's secret alone.
void ExpectKeepsSecrets(const Opener& open) {
  const std::unique_ptr<SecretStore> store = open();
  EXPECT_EQ(store->Lookup(kProxyPasswordSecret).Value(), std::nullopt);
  EXPECT_NO_THROW(store->Remove(kProxyPasswordSecret));
  for (const OddSecret& secret : OddSecrets()) {
    SCOPED_TRACE(secret.what);
    store->Store(kProxyPasswordSecret, secret.bytes);
    EXPECT_EQ(store->Lookup(kProxyPasswordSecret).Value(), secret.bytes);
    EXPECT_EQ(open()->Lookup(kProxyPasswordSecret).Value(), secret.bytes);
  }
  store->Store(kModemPasswordSecret, "modem's own");
  store->Store(kProxyPasswordSecret, "the last one");
  EXPECT_EQ(open()->Lookup(kModemPasswordSecret).Value(), "modem's own");
  store->Remove(kModemPasswordSecret);
  const std::unique_ptr<SecretStore> reopened = open();
  EXPECT_EQ(reopened->Lookup(kModemPasswordSecret).Value(), std::nullopt);
  EXPECT_EQ(reopened->Lookup(kProxyPasswordSecret).Value(), "the last one");
  EXPECT_EQ(reopened->Lookup("never-stored").Value(), std::nullopt);
}

mode_t Mode(const fs::path& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

class ScopedUmask {
 public:
  explicit ScopedUmask(mode_t mask) : before_(::umask(mask)) {}
  ~ScopedUmask() { ::umask(before_); }
  ScopedUmask(const ScopedUmask&) = delete;
  ScopedUmask& operator=(const ScopedUmask&) = delete;

 private:
  mode_t before_;
};

class SecretServiceTest : public testing::Test {
 protected:
  // libsecret holds on to the process's first connection to the session bus for good, so the
  // tests here share one bus; each has a keyring of its own on it.
  static void SetUpTestSuite() { Bus() = std::make_unique<test::PrivateSessionBus>(); }
  static void TearDownTestSuite() { Bus().reset(); }
  static std::unique_ptr<test::PrivateSessionBus>& Bus() {
    static std::unique_ptr<test::PrivateSessionBus> bus;
    return bus;
  }

  std::unique_ptr<SecretStore> Open() {
    return OpenSecretStore(fallback_.string(), [this](const std::string& message) { log_.push_back(message); });
  }
  // Another daemon in place of the test's, on keyrings of its own.
  void UseKeyring(test::LoginKeyring login) {
    keyring_.reset();
    keyring_ = std::make_unique<test::KeyringDaemon>(login);
  }

  std::unique_ptr<test::KeyringDaemon> keyring_ = std::make_unique<test::KeyringDaemon>();
  TempDir dir_;
  fs::path fallback_ = dir_ / "config" / "Zorvat.secrets";
  std::vector<std::string> log_;
};

TEST_F(SecretServiceTest, KeepsSecretsInTheKeyringAndWritesNoFile) {
  ExpectKeepsSecrets([this] { return Open(); });
  EXPECT_FALSE(fs::exists(fallback_.parent_path()));
}

TEST_F(SecretServiceTest, TheItemOutlivesTheDaemonAndOtherClientsFindIt) {
  const std::unique_ptr<SecretStore> store = Open();
  store->Store(kProxyPasswordSecret, "Pr0xy pass\nword");
  // An item of the session collection would be gone: the default collection is kept on disk.
  // The store that spoke to the daemon before goes on with the new one.
  keyring_->Restart();
  EXPECT_EQ(store->Lookup(kProxyPasswordSecret).Value(), "Pr0xy pass\nword");
  // Found by its attribute "name" alone.
  const std::string found = test::OutputOf({ZORVAT_TEST_SECRET_TOOL, "search", "--all", "name", "proxy"});
  for (const char* line :
       {"\nlabel = Zorvat proxy password\n", "\nsecret = Pr0xy pass\nword\n", "\nschema = org.zorvat.Password\n"}) {
    EXPECT_NE(found.find(line), std::string::npos) << line << " is not in:\n" << found;
  }
}

TEST_F(SecretServiceTest, SecretsLeftInTheFileMoveIntoTheKeyring) {
  SecretFile(fallback_).Store(kProxyPasswordSecret, "kept while no keyring ran");
  SecretFile(fallback_).Store(kModemPasswordSecret, "the modem's");
  const std::unique_ptr<SecretStore> store = Open();
  EXPECT_FALSE(fs::exists(fallback_));
  EXPECT_EQ(store->Lookup(kProxyPasswordSecret).Value(), "kept while no keyring ran");
  EXPECT_EQ(store->Lookup(kModemPasswordSecret).Value(), "the modem's");
  EXPECT_EQ(test::OutputOf({ZORVAT_TEST_SECRET_TOOL, "lookup", "name", "modem"}), "the modem's");
}

// As where a desktop starts the keyring without a log-in: the service answers, but its default
// collection does not exist and cannot be made. A password typed then is kept all the same,
// and found again.
TEST_F(SecretServiceTest, AKeyringThatCannotStoreHasTheFileKeepTheSecretsAndSaysSoOnce) {
  UseKeyring(test::LoginKeyring::Missing);
  ExpectKeepsSecrets([this] { return Open(); });
  log_.clear();
  const std::unique_ptr<SecretStore> store = Open();
  store->Store(kModemPasswordSecret, "typed without a keyring");
  store->Store(kProxyPasswordSecret, "and another");
  EXPECT_EQ(SecretFile(fallback_).Lookup(kModemPasswordSecret).Value(), "typed without a keyring");
  EXPECT_EQ(Mode(fallback_), 0600u);
  ASSERT_EQ(log_.size(), 1u);
  EXPECT_NE(log_[0].find("collection/login"), std::string::npos) << log_[0];
  EXPECT_NE(log_[0].find(fallback_.string()), std::string::npos) << log_[0];
}

TEST_F(SecretServiceTest, ALockedKeyringIsNoAnswerAndWhatIsTypedMeanwhileIsKept) {
  const std::unique_ptr<SecretStore> store = Open();
  store->Store(kModemPasswordSecret, "kept before the lock");
  keyring_->LockLogin();

  const SecretLookup locked = store->Lookup(kModemPasswordSecret);
  EXPECT_TRUE(locked.IsUnreadable()) << "read as " << (locked.IsAbsent() ? "absent" : "found");
  EXPECT_NE(locked.Reason().find("\"modem\""), std::string::npos) << locked.Reason();
  EXPECT_NE(locked.Reason().find("locked"), std::string::npos) << locked.Reason();
  EXPECT_EQ(locked.Reason().find("kept before the lock"), std::string::npos) << locked.Reason();
  EXPECT_TRUE(Open()->Lookup("never-stored").IsAbsent());

  // The locked collection takes no item: the new value goes to the file and wins there.
  store->Store(kModemPasswordSecret, "typed while locked");
  EXPECT_EQ(log_.size(), 1u);
  EXPECT_EQ(store->Lookup(kModemPasswordSecret).Value(), "typed while locked");
  EXPECT_EQ(Open()->Lookup(kModemPasswordSecret).Value(), "typed while locked");
}

// As on a desktop that starts the keyring on demand: installed, not running. The store's
// question starts it and counts as its answer. Only the question is asked here: libsecret
// keeps to the session bus it met first in the process, the one of SecretServiceTest.
TEST(InstalledSecretService, TheBusStartsItForTheStoresQuestion) {
  const test::InstalledKeyring keyring;
  const test::PrivateSessionBus bus(keyring.ServiceFolder());
  EXPECT_TRUE(linux_backend::SecretServiceAnswers(std::chrono::seconds(30)));
}

enum class NoService { EmptySessionBus, NoSessionBus };

class NoSecretServiceTest : public testing::TestWithParam<NoService> {
 protected:
  void SetUp() override {
    if (GetParam() == NoService::EmptySessionBus) {
      bus_ = std::make_unique<test::PrivateSessionBus>();
    } else {
      address_ = std::make_unique<ScopedEnv>("DBUS_SESSION_BUS_ADDRESS", nullptr);
    }
  }
  std::unique_ptr<SecretStore> Open() const { return OpenSecretStore(fallback_.string()); }

  TempDir dir_;
  // Without an address sd-bus and GLib look for the bus here; there is none.
  ScopedEnv runtime_{"XDG_RUNTIME_DIR", dir_.Path().c_str()};
  std::unique_ptr<test::PrivateSessionBus> bus_;
  std::unique_ptr<ScopedEnv> address_;
  fs::path fallback_ = dir_ / "config" / "zorvat" / "Zorvat.secrets";
};

TEST_P(NoSecretServiceTest, KeepsSecretsInAFileOfTheUsersAlone) {
  // The modes must not come from the umask.
  const ScopedUmask permissive(0);
  ExpectKeepsSecrets([this] { return Open(); });
  const std::unique_ptr<SecretStore> store = Open();
  for (std::size_t i = 0; i < OddSecrets().size(); ++i) store->Store("odd" + std::to_string(i), OddSecrets()[i].bytes);

  EXPECT_EQ(Mode(fallback_), 0600u);
  EXPECT_EQ(Mode(fallback_.parent_path()), 0700u);
  EXPECT_EQ(Mode(fallback_.parent_path().parent_path()), 0700u);
  const std::string bytes = ReadFile(fallback_);
  for (const OddSecret& secret : OddSecrets()) {
    EXPECT_EQ(bytes.find(secret.bytes), std::string::npos) << secret.what << " stands in the file";
  }
  std::set<std::string> files;
  for (const auto& entry : fs::directory_iterator(fallback_.parent_path())) files.insert(entry.path().filename());
  EXPECT_EQ(files, std::set<std::string>{"Zorvat.secrets"});
}

INSTANTIATE_TEST_SUITE_P(Sessions, NoSecretServiceTest,
                         testing::Values(NoService::EmptySessionBus, NoService::NoSessionBus),
                         [](const testing::TestParamInfo<NoService>& param) {
                           return param.param == NoService::EmptySessionBus ? "EmptySessionBus" : "NoSessionBus";
                         });

// A session bus that takes the connection and never says a word, as a hung one does.
TEST(MuteSessionBus, TheStoreGivesUpOnItAndUsesTheFile) {
  TempDir dir;
  const fs::path socketPath = dir / "bus";
  const linux_backend::UniqueFd mute(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
  ASSERT_EQ(::bind(mute.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(mute.Get(), 8), 0);
  const ScopedEnv bus("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + socketPath.string()).c_str());

  const fs::path fallback = dir / "Zorvat.secrets";
  OpenSecretStore(fallback.string())->Store(kProxyPasswordSecret, "still kept");
  EXPECT_EQ(SecretFile(fallback).Lookup(kProxyPasswordSecret).Value(), "still kept");
}

TEST(SecretFile, FailuresNameTheSecretAndTheFileButNeverTheSecret) {
  TempDir dir;
  // Below a regular file no folder can be made, not even by root.
  test::WriteFile(dir / "regular", "");
  test::WriteFile(dir / "garbled", "proxy=this is not base64\n");
  struct Case {
    const char* what;
    fs::path file;
    std::function<void(SecretStore&)> call;
    std::vector<std::string> told;
  };
  const std::string secret = "never-in-a-message";
  const Case cases[] = {
      {"a file that cannot be made",
       dir / "regular" / "Zorvat.secrets",
       [&](SecretStore& s) { s.Store(kModemPasswordSecret, secret); },
       {"store", "\"modem\"", (dir / "regular" / "Zorvat.secrets").string(), "Not a directory"}},
      {"a garbled line",
       dir / "garbled",
       [](SecretStore& s) { s.Lookup(kProxyPasswordSecret).Value(); },
       {"look up", "\"proxy\"", (dir / "garbled").string(), "line 1"}},
      {"a name that is not a plain word",
       dir / "unused",
       [&](SecretStore& s) { s.Store("two words", secret); },
       {"store", "\"two words\""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SecretFile store(c.file);
    try {
      c.call(store);
      ADD_FAILURE() << "no error";
    } catch (const SecretStoreError& e) {
      const std::string message = e.what();
      for (const std::string& part : c.told) EXPECT_NE(message.find(part), std::string::npos) << message;
      EXPECT_EQ(message.find(secret), std::string::npos) << message;
    }
  }
  EXPECT_FALSE(fs::exists(dir / "unused"));
}

}  // namespace
}  // namespace zorvat
