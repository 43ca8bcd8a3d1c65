// The update checker against an update server on loopback: which versions are offered, the
// installer's size and signature, what runs, and how the checker ends.

#include <gtest/gtest.h>
#include <sodium.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <mutex>
#include <thread>

#include "core/net/auto_update.h"
#include "core/settings/ini_file.h"
#include "core/settings/paths.h"
#include "platform/fake/fake_secret_store.h"
#include "platform/main_thread.h"
#include "support/loopback_http.h"
#include "support/temp_dir.h"

namespace zorvat {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::HttpResponse;

// The checker's thread stands in for the UI thread: the windows answer at once.
class DirectMainThread final : public MainThread {
 public:
  void Post(std::function<void()> call) override { call(); }
  void Invoke(const std::function<void()>& call) override { call(); }
};

TEST(UpdateVersions, AreComparedAsDottedNumbers) {
  struct Case {
    const char* remote;
    const char* local;
    bool newer;
  };
  const Case cases[] = {
      {"1.52", "1.52", false}, {"1.6", "1.52", false}, {"1.100", "1.52", true}, {"2.0", "1.52", true},
      {"1.53", "1.52", true},  {"1.52.1", "1.52", true}, {"1.52.0", "1.52", false}, {"01.052", "1.52", false},
      {"abc", "1.52", false},  {"", "1.52", false},      {"1..2", "1.1", false},     {"1.2a", "1.1", false},
      {"0.1", "", true},       {"abc", "", false},       {"99999999999999999999.1", "1.52", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsNewerVersion(c.remote, c.local), c.newer) << c.remote << " against " << c.local;
  }
}

struct Shown {
  int asked = 0;
  int problems = 0;
  int packageNotes = 0;
  int ended = 0;
  int quits = 0;
  std::vector<int> progress;
};

class UpdateChecker : public ::testing::Test {
 protected:
  UpdateChecker() {
    SetAppTitle("Zorvat");
    unsigned char secret[crypto_sign_SECRETKEYBYTES];
    EXPECT_EQ(sodium_init() >= 0, true);
    crypto_sign_keypair(FPublicKey, secret);
    FSecretKey.assign(reinterpret_cast<char*>(secret), sizeof secret);
    WriteSetting("UP", "http://" + FServer.Address() + "/");
    WriteSetting("Key", Base64Key(FPublicKey));
  }

  static std::string Base64Key(const unsigned char* key) {
    char text[sodium_base64_ENCODED_LEN(crypto_sign_PUBLICKEYBYTES, sodium_base64_VARIANT_ORIGINAL)];
    return sodium_bin2base64(text, sizeof text, key, crypto_sign_PUBLICKEYBYTES, sodium_base64_VARIANT_ORIGINAL);
  }
  void WriteSetting(const std::string& key, const std::string& value) {
    fs::create_directories(fs::path(GetProgramIniFiles().back()).parent_path());
    IniFile(GetProgramIniFiles().back()).WriteString("Server", key, value);
  }
  std::string Sign(const std::string& bytes) const {
    unsigned char signature[crypto_sign_BYTES];
    crypto_sign_detached(signature, nullptr, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                         reinterpret_cast<const unsigned char*>(FSecretKey.data()));
    return {reinterpret_cast<char*>(signature), sizeof signature};
  }
  // An installer that writes its arguments to `record`, padded past 1000 bytes.
  std::string Installer() const {
    return "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + (FTemp / "record").string() + "'\n#" + std::string(3000, 'x') + "\n";
  }
  void Answer(const std::string& path, std::string response) {
    const std::lock_guard lock(FMutex);
    FResponses[path] = std::move(response);
  }
  std::vector<std::string> Paths() const {
    std::vector<std::string> paths;
    for (const std::string& request : FServer.Requests()) paths.push_back(request.substr(4, request.find(' ', 4) - 4));
    return paths;
  }
  UpdateWindows Windows(bool yes) {
    UpdateWindows windows;
    windows.askToUpdate = [this, yes] {
      ++FShown.asked;
      return yes;
    };
    windows.showProblem = [this] { ++FShown.problems; };
    windows.tellPackageManager = [this] { ++FShown.packageNotes; };
    windows.showProgress = [this](int percent) { FShown.progress.push_back(percent); };
    windows.endProgress = [this] { ++FShown.ended; };
    windows.quitForUpdate = [this] { ++FShown.quits; };
    return windows;
  }
  std::unique_ptr<TAutoUpdate> Checker(bool yes, std::chrono::milliseconds period = 2h, bool replaceable = true) {
    return std::make_unique<TAutoUpdate>(FUI, FSecrets, Windows(yes), UpdateOptions{period, "1.52", replaceable});
  }
  std::vector<fs::path> UpdateFolders() const {
    std::vector<fs::path> folders;
    for (const auto& entry : fs::directory_iterator(FTemp.Path())) {
      if (entry.path().filename().string().rfind("zorvat-update-", 0) == 0) folders.push_back(entry.path());
    }
    return folders;
  }

  test::TempDir FTemp;
  test::ScopedEnv FConfigHome{"XDG_CONFIG_HOME", (FTemp / "config").c_str()};
  test::ScopedEnv FTempFolder{"TMPDIR", FTemp.Path().c_str()};
  std::mutex FMutex;
  std::map<std::string, std::string> FResponses;
  test::LoopbackHttpServer FServer{[this](const std::string& request) {
    const std::lock_guard lock(FMutex);
    const std::string path = request.substr(4, request.find(' ', 4) - 4);
    const auto found = FResponses.find(path);
    return found != FResponses.end() ? found->second : HttpResponse(404, "not here");
  }};
  unsigned char FPublicKey[crypto_sign_PUBLICKEYBYTES];
  std::string FSecretKey;
  DirectMainThread FUI;
  fake::FakeSecretStore FSecrets;
  Shown FShown;
  const std::string FVersionPath = "/version/Zorvat";
  const std::string FUpdatePath = "/update/Zorvat";
};

TEST_F(UpdateChecker, OffersOnlyALaterVersionThatTheServerNamesPlainly) {
  struct Case {
    const char* name;
    std::string response;
    bool offered;
  };
  const Case cases[] = {
      {"same", HttpResponse(200, "1.52"), false},
      {"1.6 is older than 1.52", HttpResponse(200, "1.6"), false},
      {"1.100", HttpResponse(200, "1.100"), true},
      {"2.0 among blanks", HttpResponse(200, " 2.0\r\n"), true},
      {"no number", HttpResponse(200, "abc"), false},
      {"eleven characters", HttpResponse(200, "1.530000000"), false},
      {"an error page", HttpResponse(500, "2.0"), false},
      {"a page of html", HttpResponse(200, "<html><body>2.0</body></html>"), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Answer(FVersionPath, c.response);
    FShown.asked = 0;
    const auto checker = Checker(false);
    checker->CheckForUpdate();
    EXPECT_EQ(FShown.asked, c.offered ? 1 : 0);
    // No: the checker is done for this run.
    EXPECT_EQ(checker->Terminated(), c.offered);
  }
  for (const std::string& path : Paths()) EXPECT_EQ(path, FVersionPath);
}

TEST_F(UpdateChecker, RunsASignedInstallerFromAFolderOfItsOwnAndEndsTheProgram) {
  const std::string installer = Installer();
  Answer(FVersionPath, HttpResponse(200, "2.0"));
  Answer(FUpdatePath, HttpResponse(200, installer));
  Answer(FUpdatePath + ".sig", HttpResponse(200, Sign(installer)));
  const auto checker = Checker(true);
  checker->CheckForUpdate();
  EXPECT_EQ(Paths(), (std::vector<std::string>{FVersionPath, FUpdatePath, FUpdatePath + ".sig"}));
  EXPECT_EQ(FShown.asked, 1);
  EXPECT_EQ(FShown.problems, 0);
  EXPECT_EQ(FShown.quits, 1);
  ASSERT_FALSE(FShown.progress.empty());
  EXPECT_EQ(FShown.progress.back(), 100);
  EXPECT_TRUE(std::is_sorted(FShown.progress.begin(), FShown.progress.end()));

  const std::vector<fs::path> folders = UpdateFolders();
  ASSERT_EQ(folders.size(), 1u);
  struct stat folder {};
  ASSERT_EQ(::stat(folders[0].c_str(), &folder), 0);
  EXPECT_EQ(folder.st_mode & 07777, 0700u);
  const fs::path record = FTemp / "record";
  for (int i = 0; i < 500 && !fs::exists(record); ++i) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(test::ReadFile(record), "/verysilent\n/dir=" + GetExeDir() + "\n");
}

TEST_F(UpdateChecker, RunsNothingWithoutAGoodSignatureOrAFullInstaller) {
  const std::string installer = Installer();
  unsigned char otherKey[crypto_sign_PUBLICKEYBYTES];
  unsigned char otherSecret[crypto_sign_SECRETKEYBYTES];
  crypto_sign_keypair(otherKey, otherSecret);
  struct Case {
    const char* name;
    std::string installer;
    std::optional<std::string> signature;
    std::string key;
  };
  const Case cases[] = {
      {"signed with another key", installer, Sign(installer), Base64Key(otherKey)},
      {"signature of other bytes", installer, Sign(installer + "x"), Base64Key(FPublicKey)},
      {"no signature", installer, std::nullopt, Base64Key(FPublicKey)},
      {"no key set", installer, Sign(installer), ""},
      {"1000 bytes", std::string(1000, 'x'), Sign(std::string(1000, 'x')), Base64Key(FPublicKey)},
  };
  Answer(FVersionPath, HttpResponse(200, "2.0"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FShown = {};
    Answer(FUpdatePath, HttpResponse(200, c.installer));
    Answer(FUpdatePath + ".sig", c.signature ? HttpResponse(200, *c.signature) : HttpResponse(404, "none"));
    WriteSetting("Key", c.key);
    const auto checker = Checker(true);
    checker->CheckForUpdate();
    EXPECT_EQ(FShown.problems, 1);
    EXPECT_EQ(FShown.quits, 0);
    EXPECT_TRUE(checker->Terminated());
    EXPECT_TRUE(UpdateFolders().empty());
  }
  EXPECT_FALSE(fs::exists(FTemp / "record"));
}

TEST_F(UpdateChecker, APackagedCopyIsOnlyToldOfTheVersion) {
  Answer(FVersionPath, HttpResponse(200, "2.0"));
  const auto checker = Checker(true, 2h, false);
  checker->CheckForUpdate();
  EXPECT_EQ(FShown.packageNotes, 1);
  EXPECT_EQ(FShown.asked, 0);
  EXPECT_EQ(Paths(), std::vector<std::string>{FVersionPath});
  EXPECT_TRUE(checker->Terminated());
}

TEST_F(UpdateChecker, WithoutAServerSendsNothing) {
  WriteSetting("UP", "");
  Checker(true)->CheckForUpdate();
  EXPECT_TRUE(FServer.Requests().empty());
}

TEST_F(UpdateChecker, ChecksAtStartAndAgainEachPeriodUntilNoAndEndsAtOnceWhenAsked) {
  Answer(FVersionPath, HttpResponse(200, "1.52"));
  auto checker = Checker(false, 20ms);
  checker->Start();
  ASSERT_TRUE(FServer.WaitForRequests(3, 10));
  checker.reset();

  // No stops the checks for the rest of the run.
  Answer(FVersionPath, HttpResponse(200, "2.0"));
  const std::size_t before = FServer.Requests().size();
  checker = Checker(false, 20ms);
  checker->Start();
  for (int i = 0; i < 500 && !checker->Finished(); ++i) std::this_thread::sleep_for(10ms);
  EXPECT_TRUE(checker->Finished());
  EXPECT_EQ(FServer.Requests().size(), before + 1);

  // Asked to end during its two hours' sleep, it ends without waiting them out.
  Answer(FVersionPath, HttpResponse(200, "1.52"));
  checker = Checker(false, 2h);
  checker->Start();
  ASSERT_TRUE(FServer.WaitForRequests(before + 2, 10));
  checker->Terminate();
  for (int i = 0; i < 500 && !checker->Finished(); ++i) std::this_thread::sleep_for(10ms);
  EXPECT_TRUE(checker->Finished());
}

}  // namespace
}  // namespace zorvat
