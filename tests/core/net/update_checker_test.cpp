// The update checker against an update server on loopback: which versions are offered, the
// release's size and signature, how each kind of copy takes it, and how the checker ends.

#include "core/net/update_checker.h"

#include <gtest/gtest.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

#include "core/net/update_install.h"
#include "core/net/update_signature.h"
#include "core/settings/ini_file.h"
#include "core/settings/paths.h"
#include "core/text.h"
#include "platform/backends.h"
#include "fakes/fake_program_opener.h"
#include "fakes/fake_proxy_source.h"
#include "fakes/fake_secret_store.h"
#include "platform/main_thread.h"
#include "support/loopback_http.h"
#include "support/release_archive.h"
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
  std::vector<std::string> told;
  int ended = 0;
  int quits = 0;
  std::vector<int> progress;
};

bool Exists(const fs::path& path) {
  std::error_code ignored;
  return fs::exists(fs::symlink_status(path, ignored));
}

// The folders whose name starts with `prefix` in `parent`.
std::vector<fs::path> FoldersNamed(const fs::path& parent, const std::string& prefix) {
  std::vector<fs::path> folders;
  for (const auto& entry : fs::directory_iterator(parent)) {
    if (entry.path().filename().string().starts_with(prefix)) folders.push_back(entry.path());
  }
  return folders;
}

mode_t ModeOf(const fs::path& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

class UpdateCheckerTest : public ::testing::Test {
 protected:
  UpdateCheckerTest() {
    SetAppTitle("Zorvat");
    WriteSetting("UP", "http://" + server_.Address() + "/");
    WriteSetting("Key", ReleasePublicKey(seed_));
    MakePrefix();
  }

  void WriteSetting(const std::string& key, const std::string& value) {
    fs::create_directories(fs::path(GetProgramIniFiles().back()).parent_path());
    IniFile(GetProgramIniFiles().back()).WriteString("Server", key, value);
  }
  std::string Sign(const std::string& version, const std::string& bytes) const {
    return SignRelease(seed_, version, bytes);
  }
  // A plain Ed25519 signature of the bytes, with the release key but for no version.
  std::string SignBytesAlone(const std::string& bytes) const {
    unsigned char publicKey[crypto_sign_PUBLICKEYBYTES];
    unsigned char secretKey[crypto_sign_SECRETKEYBYTES];
    crypto_sign_seed_keypair(publicKey, secretKey, reinterpret_cast<const unsigned char*>(seed_.data()));
    unsigned char signature[crypto_sign_BYTES];
    crypto_sign_detached(signature, nullptr, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), secretKey);
    return {reinterpret_cast<char*>(signature), sizeof signature};
  }
  // An installed copy in a prefix of its own, as `cmake --install --prefix` leaves it, with a
  // user's database and settings among its files; its launcher writes "old" to `record`.
  fs::path MakePrefix() const {
    const fs::path prefix = temp_ / "prefix";
    const std::map<std::string, std::string> files{
        {"bin/zorvat", "#!/bin/sh\necho old >> '" + (temp_ / "record").string() + "'\n"},
        {"libexec/zorvat/zorvat-desktop", "old desktop program"},
        {"share/zorvat/holidays.txt", "old holidays"},
        {"share/zorvat/Zorvat.dat", "the user's tasks"},
        {"bin/zorvat.ini", "[Server]"},
    };
    for (const auto& [path, content] : files) {
      fs::create_directories((prefix / path).parent_path());
      test::WriteFile(prefix / path, content);
    }
    return prefix;
  }
  // A release of the same layout; its launcher writes "new" and its arguments to `record`.
  std::string ReleaseArchive() const {
    return test::ReleaseArchive(
        temp_ / ("release-" + std::to_string(releases_++)),
        {{"bin/zorvat", "#!/bin/sh\necho new \"$@\" >> '" + (temp_ / "record").string() + "'\n"},
         {"libexec/zorvat/zorvat-desktop", "new desktop program"},
         {"share/zorvat/holidays.txt", "new holidays"},
         {"share/zorvat/delivered/Zorvat.dat", "delivered tasks"}});
  }
  // Offers `version` with `release` signed for it, as the file `name`.
  void Release(const std::string& version, const std::string& release, const std::string& name = "Zorvat.tar.gz") {
    Answer(versionPath_, HttpResponse(200, version));
    Answer(updatePath_ + name, HttpResponse(200, release));
    Answer(updatePath_ + name + ".sig", HttpResponse(200, Sign(version, release)));
  }
  void Answer(const std::string& path, std::string response) {
    const std::lock_guard lock(mutex_);
    responses_[path] = std::move(response);
  }
  std::vector<std::string> Paths() const {
    std::vector<std::string> paths;
    for (const std::string& request : server_.Requests()) paths.push_back(request.substr(4, request.find(' ', 4) - 4));
    return paths;
  }
  UpdateWindows Windows(bool yes) {
    UpdateWindows windows;
    windows.askToUpdate = [this, yes] {
      ++shown_.asked;
      return yes;
    };
    windows.showProblem = [this] { ++shown_.problems; };
    windows.tellNewVersion = [this](const std::string& whatToDo) { shown_.told.push_back(whatToDo); };
    windows.showProgress = [this](int percent) { shown_.progress.push_back(percent); };
    windows.endProgress = [this] { ++shown_.ended; };
    windows.quitForUpdate = [this](ExitNotice replacement) {
      ++shown_.quits;
      replacement_ = std::move(replacement);
    };
    return windows;
  }
  // A checker for a copy in `place`; by default the prefix's, found as the program finds it.
  std::unique_ptr<UpdateChecker> Checker(bool yes, std::chrono::milliseconds period = 2h,
                                       std::optional<InstallPlace> place = std::nullopt) {
    UpdateOptions options{period, "1.52", {}};
    options.findPlace = [this, place] {
      return place ? *place : FindInstallPlace((temp_ / "prefix" / "bin" / "zorvat").string());
    };
    return std::make_unique<UpdateChecker>(ui_, secrets_, Windows(yes), options);
  }
  // Whether the checker's thread ends within a few seconds. One that does not is let go rather
  // than waited for, so a sleep that a stop cannot end fails the test instead of hanging it.
  static bool EndsSoon(std::unique_ptr<UpdateChecker>& checker) {
    for (int i = 0; i < 500 && !checker->Finished(); ++i) std::this_thread::sleep_for(10ms);
    if (checker->Finished()) return true;
    static_cast<void>(checker.release());
    return false;
  }
  // Where a download waits, in the temporary folder.
  std::vector<fs::path> UpdateFolders() const { return FoldersNamed(temp_.Path(), "zorvat-update-"); }

  test::TempDir temp_;
  test::ScopedEnv configHome_{"XDG_CONFIG_HOME", (temp_ / "config").c_str()};
  test::ScopedEnv tempFolder_{"TMPDIR", temp_.Path().c_str()};
  std::mutex mutex_;
  std::map<std::string, std::string> responses_;
  test::LoopbackHttpServer server_{[this](const std::string& request) {
    const std::lock_guard lock(mutex_);
    const std::string path = request.substr(4, request.find(' ', 4) - 4);
    const auto found = responses_.find(path);
    return found != responses_.end() ? found->second : HttpResponse(404, "not here");
  }};
  const std::string seed_ = NewReleaseSeed();
  DirectMainThread ui_;
  fake::FakeSecretStore secrets_;
  Shown shown_;
  const std::string versionPath_ = "/version/Zorvat";
  const std::string updatePath_ = "/update/";
  mutable int releases_ = 0;
  // What the program keeps open until it has ended.
  ExitNotice replacement_;
};

TEST_F(UpdateCheckerTest, OffersOnlyALaterVersionThatTheServerNamesPlainly) {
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
    Answer(versionPath_, c.response);
    shown_.asked = 0;
    const auto checker = Checker(false);
    checker->CheckForUpdate();
    EXPECT_EQ(shown_.asked, c.offered ? 1 : 0);
    // No: the checker is done for this run.
    EXPECT_EQ(checker->Terminated(), c.offered);
  }
  for (const std::string& path : Paths()) EXPECT_EQ(path, versionPath_);
}

TEST_F(UpdateCheckerTest, FindsHowTheCopyWasInstalled) {
  const fs::path prefix = temp_ / "prefix";
  const InstallPlace installed = FindInstallPlace((prefix / "bin" / "zorvat").string());
  EXPECT_EQ(installed.kind, InstallKind::Archive);
  EXPECT_EQ(installed.root, prefix.string());
  EXPECT_EQ(installed.launcher, (prefix / "bin" / "zorvat").string());
  // A build keeps its programs side by side.
  fs::create_directories(temp_ / "build" / "bin");
  test::WriteFile(temp_ / "build" / "bin" / "zorvat-desktop", "");
  EXPECT_EQ(FindInstallPlace((temp_ / "build" / "bin" / "zorvat").string()).kind, InstallKind::Build);
  // A file the package manager installed, under either spelling of a merged /usr.
  EXPECT_TRUE(PackageOwns("/usr/bin/env"));
  EXPECT_TRUE(PackageOwns("/usr/bin/dash"));
  EXPECT_EQ(FindInstallPlace("/usr/bin/env").kind, InstallKind::Package);
  EXPECT_FALSE(PackageOwns((prefix / "bin" / "zorvat").string()));
}

TEST_F(UpdateCheckerTest, UnpacksAnArchiveBesideTheCopyAndPutsItInPlaceOnceTheProgramHasEnded) {
  const fs::path prefix = temp_ / "prefix";
  Release("2.0", ReleaseArchive());
  // The running program's own file, open as it runs.
  std::ifstream running(prefix / "libexec" / "zorvat" / "zorvat-desktop");
  const auto checker = Checker(true);
  checker->CheckForUpdate();
  EXPECT_EQ(Paths(),
            (std::vector<std::string>{versionPath_, updatePath_ + "Zorvat.tar.gz", updatePath_ + "Zorvat.tar.gz.sig"}));
  EXPECT_EQ(shown_.asked, 1);
  EXPECT_EQ(shown_.problems, 0);
  ASSERT_EQ(shown_.quits, 1);
  ASSERT_TRUE(replacement_.Valid());
  EXPECT_TRUE(checker->Terminated());
  ASSERT_FALSE(shown_.progress.empty());
  EXPECT_EQ(shown_.progress.back(), 100);
  EXPECT_TRUE(std::is_sorted(shown_.progress.begin(), shown_.progress.end()));

  // While the program runs, the new version waits unpacked beside it, for this user alone; the
  // download is gone.
  EXPECT_TRUE(UpdateFolders().empty());
  const std::vector<fs::path> unpacked = FoldersNamed(prefix, ".zorvat-update-");
  ASSERT_EQ(unpacked.size(), 1u);
  EXPECT_EQ(ModeOf(unpacked[0]), 0700u);
  EXPECT_EQ(test::ReadFile(unpacked[0] / "share" / "zorvat" / "holidays.txt"), "new holidays");
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(test::ReadFile(prefix / "share" / "zorvat" / "holidays.txt"), "old holidays");
  EXPECT_FALSE(Exists(temp_ / "record"));

  // The program has ended: the new files take the place of the old, the user's files stay, and
  // the new version starts.
  replacement_ = ExitNotice();
  const fs::path record = temp_ / "record";
  for (int i = 0; i < 500 && test::ReadFile(record).empty(); ++i) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(test::ReadFile(record), "new\n");
  EXPECT_EQ(test::ReadFile(prefix / "libexec" / "zorvat" / "zorvat-desktop"), "new desktop program");
  EXPECT_EQ(test::ReadFile(prefix / "share" / "zorvat" / "holidays.txt"), "new holidays");
  EXPECT_EQ(test::ReadFile(prefix / "share" / "zorvat" / "delivered" / "Zorvat.dat"), "delivered tasks");
  EXPECT_EQ(test::ReadFile(prefix / "share" / "zorvat" / "Zorvat.dat"), "the user's tasks");
  EXPECT_EQ(test::ReadFile(prefix / "bin" / "zorvat.ini"), "[Server]");
  EXPECT_TRUE(FoldersNamed(prefix, ".zorvat-update-").empty());
  std::string stillRunning;
  std::getline(running, stillRunning);
  EXPECT_EQ(stillRunning, "old desktop program");
}

// The packager's tool makes a key and signs a release with it, as docs/features.md tells.
TEST_F(UpdateCheckerTest, TakesAReleaseSignedWithThePackagersTool) {
  const fs::path secret = temp_ / "release.key";
  const fs::path archive = temp_ / "Zorvat.tar.gz";
  test::WriteFile(archive, ReleaseArchive());
  const std::string tool = ZORVAT_SIGN_RELEASE;
  std::string publicKey;
  {
    const std::unique_ptr<FILE, int (*)(FILE*)> out(::popen((tool + " key '" + secret.string() + "'").c_str(), "r"), ::pclose);
    ASSERT_NE(out, nullptr);
    char line[256] = {};
    ASSERT_NE(std::fgets(line, sizeof line, out.get()), nullptr);
    publicKey = TrimControls(line);
  }
  EXPECT_EQ(fs::status(secret).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  ASSERT_EQ(std::system((tool + " sign '" + secret.string() + "' 2.0 '" + archive.string() + "'").c_str()), 0);
  // A key is never made over another.
  EXPECT_NE(std::system((tool + " key '" + secret.string() + "' >/dev/null 2>&1").c_str()), 0);

  WriteSetting("Key", publicKey);
  Answer(versionPath_, HttpResponse(200, "2.0"));
  Answer(updatePath_ + "Zorvat.tar.gz", HttpResponse(200, test::ReadFile(archive)));
  Answer(updatePath_ + "Zorvat.tar.gz.sig", HttpResponse(200, test::ReadFile(archive.string() + ".sig")));
  Checker(true)->CheckForUpdate();
  EXPECT_EQ(shown_.problems, 0);
  EXPECT_EQ(shown_.quits, 1);
}

TEST_F(UpdateCheckerTest, TakesNothingWithoutAGoodSignatureForTheVersionOfferedOrAWholeArchive) {
  const std::string archive = ReleaseArchive();
  const std::string otherSeed = NewReleaseSeed();
  std::string noArchive(3000, 'x');
  struct Case {
    const char* name;
    std::string version;
    std::string release;
    std::optional<std::string> signature;
    std::string key;
  };
  const Case cases[] = {
      {"signed with another key", "2.0", archive, SignRelease(otherSeed, "2.0", archive), ReleasePublicKey(seed_)},
      {"signature of other bytes", "2.0", archive, Sign("2.0", archive + "x"), ReleasePublicKey(seed_)},
      // An older release and its signature, offered as a later version.
      {"signed as an older version", "99.0", archive, Sign("1.40", archive), ReleasePublicKey(seed_)},
      {"signed for another later version", "2.0", archive, Sign("2.1", archive), ReleasePublicKey(seed_)},
      {"the bytes alone signed", "2.0", archive, SignBytesAlone(archive), ReleasePublicKey(seed_)},
      {"no signature", "2.0", archive, std::nullopt, ReleasePublicKey(seed_)},
      {"no key set", "2.0", archive, Sign("2.0", archive), ""},
      {"1000 bytes", "2.0", std::string(1000, 'x'), Sign("2.0", std::string(1000, 'x')), ReleasePublicKey(seed_)},
      {"signed, but no archive", "2.0", noArchive, Sign("2.0", noArchive), ReleasePublicKey(seed_)},
      {"a length no number holds", "2.0",
       "HTTP/1.0 200 OK\r\nContent-Length: 123456789012345678901234567890\r\n\r\n" + archive, Sign("2.0", archive),
       ReleasePublicKey(seed_)},
  };
  const fs::path prefix = temp_ / "prefix";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    shown_ = {};
    Answer(versionPath_, HttpResponse(200, c.version));
    const std::string path = updatePath_ + "Zorvat.tar.gz";
    Answer(path, c.release.starts_with("HTTP/") ? c.release : HttpResponse(200, c.release));
    Answer(path + ".sig", c.signature ? HttpResponse(200, *c.signature) : HttpResponse(404, "none"));
    WriteSetting("Key", c.key);
    const auto checker = Checker(true);
    checker->CheckForUpdate();
    EXPECT_EQ(shown_.asked, 1);
    EXPECT_EQ(shown_.problems, 1);
    EXPECT_EQ(shown_.quits, 0);
    // The caption is given back, and no percentage past 100 was ever in it.
    EXPECT_EQ(shown_.ended, 1);
    for (const int percent : shown_.progress) EXPECT_LE(percent, 100);
    EXPECT_TRUE(checker->Terminated());
    EXPECT_TRUE(UpdateFolders().empty());
    EXPECT_TRUE(FoldersNamed(prefix, ".zorvat-update-").empty());
  }
  EXPECT_EQ(test::ReadFile(prefix / "share" / "zorvat" / "holidays.txt"), "old holidays");
}

TEST_F(UpdateCheckerTest, HandsAPackagedCopysReleaseToTheDesktopsPackageInstallerOrSaysWhereItIs) {
  const std::string package = ReleaseArchive();
  Release("2.0", package, "Zorvat.deb");
  // The desktop's choice for Debian packages, as xdg-mime reads it; nothing of the machine's.
  const fs::path installer = temp_ / "data" / "applications" / "zorvat-test-installer.desktop";
  fs::create_directories(installer.parent_path());
  test::WriteFile(installer,
                  "[Desktop Entry]\nType=Application\nName=Installer\nExec=true %f\n"
                  "MimeType=application/vnd.debian.binary-package;\n");
  test::WriteFile(temp_ / "config" / "mimeapps.list",
                  "[Default Applications]\napplication/vnd.debian.binary-package=zorvat-test-installer.desktop\n");
  const test::ScopedEnv dataHome("XDG_DATA_HOME", (temp_ / "data").c_str());
  const test::ScopedEnv dataDirs("XDG_DATA_DIRS", (temp_ / "none").c_str());
  const test::ScopedEnv desktop("XDG_CURRENT_DESKTOP", "");
  fake::FakeProgramOpener opener;
  const ScopedBackend<ProgramOpener> opening(opener);
  const InstallPlace packaged{InstallKind::Package, {}, "/usr/bin/zorvat"};

  const auto checker = Checker(true, 2h, packaged);
  checker->CheckForUpdate();
  EXPECT_EQ(Paths(),
            (std::vector<std::string>{versionPath_, updatePath_ + "Zorvat.deb", updatePath_ + "Zorvat.deb.sig"}));
  ASSERT_EQ(opener.OpenedSoFar().size(), 1u);
  const fs::path opened = opener.OpenedSoFar()[0].target;
  EXPECT_EQ(opened.filename(), "Zorvat-2.0.deb");
  EXPECT_EQ(test::ReadFile(opened), package);
  EXPECT_EQ(ModeOf(opened), 0600u);
  EXPECT_EQ(ModeOf(opened.parent_path()), 0700u);
  // The program goes on; the package installer takes it from here.
  EXPECT_EQ(shown_.quits, 0);
  EXPECT_EQ(shown_.problems, 0);
  EXPECT_TRUE(shown_.told.empty());
  EXPECT_EQ(shown_.ended, 1);
  EXPECT_TRUE(checker->Terminated());

  // A desktop without a package installer: the user is told where the checked package is.
  fs::remove(installer);
  fs::remove(temp_ / "config" / "mimeapps.list");
  shown_ = {};
  Checker(true, 2h, packaged)->CheckForUpdate();
  EXPECT_EQ(opener.OpenedSoFar().size(), 1u);
  ASSERT_EQ(shown_.told.size(), 1u);
  const std::string told = shown_.told[0];
  const std::string lead = "Its package is checked and saved as ";
  ASSERT_TRUE(told.starts_with(lead) && told.ends_with(".deb: install it with your package manager.")) << told;
  const std::string saved = told.substr(lead.size(), told.find(".deb: ") + 4 - lead.size());
  EXPECT_EQ(test::ReadFile(saved), package);
  EXPECT_EQ(shown_.problems, 0);
}

TEST_F(UpdateCheckerTest, ACopyThatCannotReplaceItselfIsOnlyToldOfTheVersion) {
  Answer(versionPath_, HttpResponse(200, "2.0"));
  const auto checker = Checker(true, 2h, InstallPlace{InstallKind::Build, {}, "/somewhere/bin/zorvat"});
  checker->CheckForUpdate();
  EXPECT_EQ(shown_.told, std::vector<std::string>{"This copy is a build: build the new version from its sources."});
  EXPECT_EQ(shown_.asked, 0);
  EXPECT_EQ(Paths(), std::vector<std::string>{versionPath_});
  EXPECT_TRUE(checker->Terminated());
  if (::geteuid() == 0) return;  // root may write anywhere

  // An install into a prefix this user may not change.
  const fs::path prefix = temp_ / "prefix";
  fs::permissions(prefix / "bin", fs::perms::owner_write, fs::perm_options::remove);
  fs::permissions(prefix / "libexec" / "zorvat", fs::perms::owner_write, fs::perm_options::remove);
  shown_ = {};
  Checker(true)->CheckForUpdate();
  ASSERT_EQ(shown_.told.size(), 1u);
  EXPECT_NE(shown_.told[0].find(prefix.string()), std::string::npos);
  EXPECT_EQ(shown_.asked, 0);
  fs::permissions(prefix / "bin", fs::perms::owner_write, fs::perm_options::add);
  fs::permissions(prefix / "libexec" / "zorvat", fs::perms::owner_write, fs::perm_options::add);
}

// Every request, to whatever address, would reach the test's server: it is the system's proxy.
// With an update server set one does; without one, none.
TEST_F(UpdateCheckerTest, WithoutAServerSendsNothing) {
  fake::FakeProxySource system({"127.0.0.1", std::to_string(server_.Port())});
  const ScopedBackend<ProxySource> proxy(system);
  Answer("http://updates.zorvat.invalid:80" + versionPath_, HttpResponse(200, "1.52"));
  WriteSetting("UP", "http://updates.zorvat.invalid");
  Checker(true)->CheckForUpdate();
  ASSERT_EQ(Paths(), std::vector<std::string>{"http://updates.zorvat.invalid:80" + versionPath_});

  WriteSetting("UP", "");
  auto checker = Checker(true, 20ms);
  checker->CheckForUpdate();
  checker->Start();
  std::this_thread::sleep_for(200ms);
  checker->Terminate();
  EXPECT_TRUE(EndsSoon(checker));
  EXPECT_EQ(server_.Requests().size(), 1u);
}

TEST_F(UpdateCheckerTest, ChecksAtStartAndAgainEachPeriodUntilNoAndEndsAtOnceWhenAsked) {
  Answer(versionPath_, HttpResponse(200, "1.52"));
  auto checker = Checker(false, 20ms);
  checker->Start();
  ASSERT_TRUE(server_.WaitForRequests(3, 10));
  checker->Terminate();
  ASSERT_TRUE(EndsSoon(checker));

  // No stops the checks for the rest of the run.
  Answer(versionPath_, HttpResponse(200, "2.0"));
  const std::size_t before = server_.Requests().size();
  checker = Checker(false, 20ms);
  checker->Start();
  EXPECT_TRUE(EndsSoon(checker));
  EXPECT_EQ(server_.Requests().size(), before + 1);

  // Asked to end during its two hours' sleep, it ends without waiting them out.
  Answer(versionPath_, HttpResponse(200, "1.52"));
  checker = Checker(false, 2h);
  checker->Start();
  ASSERT_TRUE(server_.WaitForRequests(before + 2, 10));
  checker->Terminate();
  EXPECT_TRUE(EndsSoon(checker));
}

}  // namespace
}  // namespace zorvat
