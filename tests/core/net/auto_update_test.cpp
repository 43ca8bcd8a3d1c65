// The update checker against an update server on loopback: which versions are offered, the
// installer's size and signature, what runs, and how the checker ends.

#include <gtest/gtest.h>
#include <sodium.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

#include "core/net/auto_update.h"
#include "core/net/update_signature.h"
#include "core/settings/ini_file.h"
#include "core/settings/paths.h"
#include "core/text.h"
#include "platform/backends.h"
#include "platform/fake/fake_proxy_source.h"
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
  // Runs the call at once on the calling thread, so Post and Invoke both return only after the
  // window callback has run and updated FShown.
  void Post(std::function<void()> call) override { call(); }
  void Invoke(const std::function<void()>& call) override { call(); }
};

// Each case names a remote version, a local one, and whether the remote counts as newer. The parts
// are compared as numbers, so "1.6" against "1.52" weighs 6 against 52 and is not newer, while
// "1.100" is newer. A trailing ".0" changes nothing, leading zeros change nothing, and malformed
// text on the remote side is not newer. An empty local version is beaten by "0.1", and a part too
// long for any integer still counts as newer.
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
    // The streamed pair names the failing case in the message.
    EXPECT_EQ(IsNewerVersion(c.remote, c.local), c.newer) << c.remote << " against " << c.local;
  }
}

// Counts of each window the checker called, plus every percentage it showed, in order; a test
// clears it with `FShown = {}` between cases.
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
  // Runs after every member below is built in declaration order, so the temporary config folder,
  // TMPDIR, the server and FSeed all exist here. The program's ini then points the checker at the
  // loopback server and holds the public half of the key that Sign uses.
  UpdateChecker() {
    SetAppTitle("Zorvat");
    WriteSetting("UP", "http://" + FServer.Address() + "/");
    WriteSetting("Key", ReleasePublicKey(FSeed));
  }

  // Writes to the last of the program's ini files under [Server], creating its folder first
  // because the config home starts as an empty temporary directory.
  void WriteSetting(const std::string& key, const std::string& value) {
    fs::create_directories(fs::path(GetProgramIniFiles().back()).parent_path());
    IniFile(GetProgramIniFiles().back()).WriteString("Server", key, value);
  }
  // Signs the bytes together with the version, so the cases that keep the bytes but name another
  // version, or keep the version but change the bytes, are expected to fail.
  std::string Sign(const std::string& version, const std::string& bytes) const {
    return SignRelease(FSeed, version, bytes);
  }
  // A plain Ed25519 signature of the bytes, with the release key but for no version.
  std::string SignBytesAlone(const std::string& bytes) const {
    // Rebuilds the release key pair from the same seed, so the key is right and only the missing
    // version can make the checker refuse this signature.
    unsigned char publicKey[crypto_sign_PUBLICKEYBYTES];
    unsigned char secretKey[crypto_sign_SECRETKEYBYTES];
    crypto_sign_seed_keypair(publicKey, secretKey, reinterpret_cast<const unsigned char*>(FSeed.data()));
    unsigned char signature[crypto_sign_BYTES];
    crypto_sign_detached(signature, nullptr, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), secretKey);
    return {reinterpret_cast<char*>(signature), sizeof signature};
  }
  // An installer that writes its arguments to `record`, padded past 1000 bytes; another
  // interpreter, and its start fails.
  std::string Installer(const std::string& interpreter = "/bin/sh") const {
    // The script writes each argument on its own line into `record`, which the tests poll to learn
    // that it ran. The comment line of 3000 'x' keeps it well above the 1000-byte installer the
    // checker refuses. A shebang naming a missing interpreter makes its start fail.
    return "#!" + interpreter + "\nprintf '%s\\n' \"$@\" > '" + (FTemp / "record").string() + "'\n#" +
           std::string(3000, 'x') + "\n";
  }
  // Offers `version` with `installer` signed for it.
  void Release(const std::string& version, const std::string& installer) {
    // The three answers the checker fetches, in the order the signed-installer test expects:
    // version, installer, then its ".sig".
    Answer(FVersionPath, HttpResponse(200, version));
    Answer(FUpdatePath, HttpResponse(200, installer));
    Answer(FUpdatePath + ".sig", HttpResponse(200, Sign(version, installer)));
  }
  void Answer(const std::string& path, std::string response) {
    // The server's handler reads FResponses on its own thread, so every write goes under the same
    // mutex.
    const std::lock_guard lock(FMutex);
    FResponses[path] = std::move(response);
  }
  std::vector<std::string> Paths() const {
    std::vector<std::string> paths;
    // Cuts the path out of each request line: "GET /version/Zorvat HTTP/1.0" gives
    // "/version/Zorvat", taken from after the four characters "GET " up to the next space. Through
    // a proxy the same cut yields the full URL.
    for (const std::string& request : FServer.Requests()) paths.push_back(request.substr(4, request.find(' ', 4) - 4));
    return paths;
  }
  UpdateWindows Windows(bool yes) {
    UpdateWindows windows;
    // Captures `yes` so the test decides the user's answer; each call is counted.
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
    // The checker runs as version "1.52". With `replaceable` false, the copy must not replace
    // itself. `period` is the wait between checks.
    return std::make_unique<TAutoUpdate>(FUI, FSecrets, Windows(yes), UpdateOptions{period, "1.52", replaceable});
  }
  // Whether the checker's thread ends within a few seconds. One that does not is let go rather
  // than waited for, so a sleep that a stop cannot end fails the test instead of hanging it.
  static bool EndsSoon(std::unique_ptr<TAutoUpdate>& checker) {
    // Polls up to 500 times at 10 ms, about five seconds in all.
    for (int i = 0; i < 500 && !checker->Finished(); ++i) std::this_thread::sleep_for(10ms);
    if (checker->Finished()) return true;
    // Releasing the pointer means no destructor runs on the unfinished checker; the object is
    // simply leaked.
    static_cast<void>(checker.release());
    return false;
  }
  std::vector<fs::path> UpdateFolders() const {
    std::vector<fs::path> folders;
    // Only the temporary folder is scanned, since TMPDIR points there; rfind with position 0 acts
    // as a starts-with test.
    for (const auto& entry : fs::directory_iterator(FTemp.Path())) {
      if (entry.path().filename().string().rfind("zorvat-update-", 0) == 0) folders.push_back(entry.path());
    }
    return folders;
  }

  test::TempDir FTemp;
  // Declared right after FTemp and before anything that reads settings, so the program's ini files
  // land inside the temporary folder.
  test::ScopedEnv FConfigHome{"XDG_CONFIG_HOME", (FTemp / "config").c_str()};
  test::ScopedEnv FTempFolder{"TMPDIR", FTemp.Path().c_str()};
  std::mutex FMutex;
  std::map<std::string, std::string> FResponses;
  // Answers each request with whatever Answer stored for its path, or else a 404. It is declared
  // after FMutex and FResponses, so both exist before the server can call it.
  test::LoopbackHttpServer FServer{[this](const std::string& request) {
    const std::lock_guard lock(FMutex);
    const std::string path = request.substr(4, request.find(' ', 4) - 4);
    const auto found = FResponses.find(path);
    return found != FResponses.end() ? found->second : HttpResponse(404, "not here");
  }};
  // A fresh seed per fixture, so each test signs with its own key.
  const std::string FSeed = NewReleaseSeed();
  DirectMainThread FUI;
  fake::FakeSecretStore FSecrets;
  Shown FShown;
  const std::string FVersionPath = "/version/Zorvat";
  const std::string FUpdatePath = "/update/Zorvat";
};

// Each case builds a fresh checker that declines, and the server's version answer decides whether
// the user is asked at all. Surrounding blanks and line ends are trimmed, so " 2.0\r\n" is
// offered. An eleven-character answer, a non-200 status or an HTML page are never offered.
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
    // Reset so each case counts only its own question.
    FShown.asked = 0;
    const auto checker = Checker(false);
    checker->CheckForUpdate();
    EXPECT_EQ(FShown.asked, c.offered ? 1 : 0);
    // No: the checker is done for this run.
    EXPECT_EQ(checker->Terminated(), c.offered);
  }
  // Declining means no installer or signature is ever fetched: every request went to the version
  // path.
  for (const std::string& path : Paths()) EXPECT_EQ(path, FVersionPath);
}

TEST_F(UpdateChecker, RunsASignedInstallerFromAFolderOfItsOwnAndEndsTheProgram) {
  Release("2.0", Installer());
  const auto checker = Checker(true);
  checker->CheckForUpdate();
  // The installer and its signature are fetched only after the user says yes, installer first.
  EXPECT_EQ(Paths(), (std::vector<std::string>{FVersionPath, FUpdatePath, FUpdatePath + ".sig"}));
  EXPECT_EQ(FShown.asked, 1);
  EXPECT_EQ(FShown.problems, 0);
  EXPECT_EQ(FShown.quits, 1);
  // Progress must end at 100 and never go backwards.
  ASSERT_FALSE(FShown.progress.empty());
  EXPECT_EQ(FShown.progress.back(), 100);
  EXPECT_TRUE(std::is_sorted(FShown.progress.begin(), FShown.progress.end()));

  const std::vector<fs::path> folders = UpdateFolders();
  ASSERT_EQ(folders.size(), 1u);
  struct stat folder {};
  ASSERT_EQ(::stat(folders[0].c_str(), &folder), 0);
  // The download folder is owner-only, mode 0700, judged on the permission bits alone.
  EXPECT_EQ(folder.st_mode & 07777, 0700u);
  const fs::path record = FTemp / "record";
  // The installer runs as its own process, so its record may appear after CheckForUpdate returns;
  // wait up to about five seconds.
  for (int i = 0; i < 500 && !fs::exists(record); ++i) std::this_thread::sleep_for(10ms);
  // The installer is started with the silent switch and with the program's own folder as its
  // target.
  EXPECT_EQ(test::ReadFile(record), "/verysilent\n/dir=" + GetExeDir() + "\n");
}

// The packager's tool makes a key and signs a release with it, as the README tells.
TEST_F(UpdateChecker, RunsAReleaseSignedWithThePackagersTool) {
  const fs::path secret = FTemp / "release.key";
  const fs::path installer = FTemp / "Zorvat-setup";
  test::WriteFile(installer, Installer());
  // The tool's path comes from the build as a macro.
  const std::string tool = ZORVAT_SIGN_RELEASE;
  std::string publicKey;
  {
    // Runs "key" and reads the first line of its output as the public key; pclose is the deleter,
    // so the child is waited for when the block ends.
    const std::unique_ptr<FILE, int (*)(FILE*)> out(::popen((tool + " key '" + secret.string() + "'").c_str(), "r"), ::pclose);
    ASSERT_NE(out, nullptr);
    char line[256] = {};
    ASSERT_NE(std::fgets(line, sizeof line, out.get()), nullptr);
    // Drops the line end that fgets keeps.
    publicKey = TrimControls(line);
  }
  // The secret key file is readable and writable by its owner alone.
  EXPECT_EQ(fs::status(secret).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  // "sign" writes the signature beside the installer as `installer.sig`, which is read back below.
  ASSERT_EQ(std::system((tool + " sign '" + secret.string() + "' 2.0 '" + installer.string() + "'").c_str()), 0);
  // A key is never made over another.
  EXPECT_NE(std::system((tool + " key '" + secret.string() + "' >/dev/null 2>&1").c_str()), 0);

  // Replaces the fixture's key with the tool's, so only the tool's signature can pass.
  WriteSetting("Key", publicKey);
  Answer(FVersionPath, HttpResponse(200, "2.0"));
  Answer(FUpdatePath, HttpResponse(200, test::ReadFile(installer)));
  Answer(FUpdatePath + ".sig", HttpResponse(200, test::ReadFile(installer.string() + ".sig")));
  // A temporary checker is enough here: the test only needs the window counts.
  Checker(true)->CheckForUpdate();
  EXPECT_EQ(FShown.problems, 0);
  EXPECT_EQ(FShown.quits, 1);
}

TEST_F(UpdateChecker, RunsNothingWithoutAGoodSignatureForTheVersionOfferedOrAFullInstaller) {
  const std::string installer = Installer();
  // A second, unrelated key for the "signed with another key" case.
  const std::string otherSeed = NewReleaseSeed();
  struct Case {
    const char* name;
    std::string version;
    std::string installer;
    std::optional<std::string> signature;
    std::string key;
  };
  const Case cases[] = {
      {"signed with another key", "2.0", installer, SignRelease(otherSeed, "2.0", installer), ReleasePublicKey(FSeed)},
      {"signature of other bytes", "2.0", installer, Sign("2.0", installer + "x"), ReleasePublicKey(FSeed)},
      // An older release's installer and signature, offered as a later version.
      {"signed as an older version", "99.0", installer, Sign("1.40", installer), ReleasePublicKey(FSeed)},
      {"signed for another later version", "2.0", installer, Sign("2.1", installer), ReleasePublicKey(FSeed)},
      {"the bytes alone signed", "2.0", installer, SignBytesAlone(installer), ReleasePublicKey(FSeed)},
      {"no signature", "2.0", installer, std::nullopt, ReleasePublicKey(FSeed)},
      {"no key set", "2.0", installer, Sign("2.0", installer), ""},
      {"1000 bytes", "2.0", std::string(1000, 'x'), Sign("2.0", std::string(1000, 'x')), ReleasePublicKey(FSeed)},
      {"an installer whose start fails", "2.0", Installer("/nonexistent/zorvat-shell"),
       Sign("2.0", Installer("/nonexistent/zorvat-shell")), ReleasePublicKey(FSeed)},
      {"a length no number holds", "2.0",
       "HTTP/1.0 200 OK\r\nContent-Length: 123456789012345678901234567890\r\n\r\n" + installer, Sign("2.0", installer),
       ReleasePublicKey(FSeed)},
  };
  // The desktop's opener, which must never be handed the installer.
  fs::create_directories(FTemp / "bin");
  // A fake xdg-open that appends its arguments to `opened`, so any attempt to open the installer
  // leaves a trace.
  test::WriteFile(FTemp / "bin" / "xdg-open", "#!/bin/sh\necho \"$@\" >> '" + (FTemp / "opened").string() + "'\n");
  fs::permissions(FTemp / "bin" / "xdg-open", fs::perms::owner_all);
  // Puts the fake's folder ahead of the existing search path.
  const test::ScopedEnv path("PATH", ((FTemp / "bin").string() + ":" + std::getenv("PATH")).c_str());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from zero counts.
    FShown = {};
    Answer(FVersionPath, HttpResponse(200, c.version));
    // A case that is already a raw HTTP answer is sent as is, so its oversized Content-Length
    // header reaches the checker.
    Answer(FUpdatePath, c.installer.starts_with("HTTP/") ? c.installer : HttpResponse(200, c.installer));
    // With no signature the ".sig" path answers 404.
    Answer(FUpdatePath + ".sig", c.signature ? HttpResponse(200, *c.signature) : HttpResponse(404, "none"));
    // Every case writes its own key, so clearing it for "no key set" does not carry over to later
    // cases.
    WriteSetting("Key", c.key);
    const auto checker = Checker(true);
    checker->CheckForUpdate();
    // Every case reaches the question, so each refusal comes after the user's yes.
    EXPECT_EQ(FShown.asked, 1);
    EXPECT_EQ(FShown.problems, 1);
    EXPECT_EQ(FShown.quits, 0);
    // The caption is given back, and no percentage past 100 was ever in it.
    EXPECT_EQ(FShown.ended, 1);
    for (const int percent : FShown.progress) EXPECT_LE(percent, 100);
    EXPECT_TRUE(checker->Terminated());
    // Whatever went wrong, no download folder is left behind.
    EXPECT_TRUE(UpdateFolders().empty());
  }
  // Gives any installer or opener started by mistake time to write its file before the checks
  // below.
  std::this_thread::sleep_for(200ms);
  EXPECT_FALSE(fs::exists(FTemp / "record"));
  EXPECT_FALSE(fs::exists(FTemp / "opened"));
}

TEST_F(UpdateChecker, AVersionAnswerPastItsLimitIsNoVersion) {
  // First a Content-Length too large for any integer, then a version padded with 8000 blanks; both
  // must count as no version.
  Answer(FVersionPath, "HTTP/1.0 200 OK\r\nContent-Length: 123456789012345678901234567890\r\n\r\n2.0");
  Checker(true)->CheckForUpdate();
  Answer(FVersionPath, HttpResponse(200, "2.0" + std::string(8000, ' ')));
  Checker(true)->CheckForUpdate();
  // Neither an offer nor an error window: an oversized answer is dropped quietly.
  EXPECT_EQ(FShown.asked, 0);
  EXPECT_EQ(FShown.problems, 0);
  // Neither answer led to any further request.
  EXPECT_EQ(Paths(), (std::vector<std::string>{FVersionPath, FVersionPath}));
}

TEST_F(UpdateChecker, APackagedCopyIsOnlyToldOfTheVersion) {
  Answer(FVersionPath, HttpResponse(200, "2.0"));
  // With `replaceable` false, the checker reports the version through tellPackageManager instead
  // of asking, fetches nothing more, and stops.
  const auto checker = Checker(true, 2h, false);
  checker->CheckForUpdate();
  EXPECT_EQ(FShown.packageNotes, 1);
  EXPECT_EQ(FShown.asked, 0);
  EXPECT_EQ(Paths(), std::vector<std::string>{FVersionPath});
  EXPECT_TRUE(checker->Terminated());
}

// Every request, to whatever address, would reach the test's server: it is the system's proxy.
// With an update server set one does; without one, none.
TEST_F(UpdateChecker, WithoutAServerSendsNothing) {
  // The fake system proxy points at the test server, so a request to any host arrives there in
  // proxy form.
  fake::FakeProxySource system({"127.0.0.1", std::to_string(FServer.Port())});
  const ScopedBackend<ProxySource> proxy(system);
  // A proxy request carries the full URL with port 80 spelled out, so that is the key the answer
  // is stored under.
  Answer("http://updates.zorvat.invalid:80" + FVersionPath, HttpResponse(200, "1.52"));
  WriteSetting("UP", "http://updates.zorvat.invalid");
  Checker(true)->CheckForUpdate();
  // With a server set, exactly one request went out, through the proxy.
  ASSERT_EQ(Paths(), std::vector<std::string>{"http://updates.zorvat.invalid:80" + FVersionPath});

  WriteSetting("UP", "");
  // A 20 ms period over the 200 ms wait below gives about ten chances to check, and none of them
  // may send.
  auto checker = Checker(true, 20ms);
  checker->CheckForUpdate();
  checker->Start();
  std::this_thread::sleep_for(200ms);
  checker->Terminate();
  EXPECT_TRUE(EndsSoon(checker));
  // The single request is still the one from the first half.
  EXPECT_EQ(FServer.Requests().size(), 1u);
}

TEST_F(UpdateChecker, ChecksAtStartAndAgainEachPeriodUntilNoAndEndsAtOnceWhenAsked) {
  Answer(FVersionPath, HttpResponse(200, "1.52"));
  auto checker = Checker(false, 20ms);
  checker->Start();
  // Three requests mean the checker has checked at start and then repeated after its period.
  ASSERT_TRUE(FServer.WaitForRequests(3, 10));
  checker->Terminate();
  // ASSERT, because EndsSoon leaks a checker that will not end.
  ASSERT_TRUE(EndsSoon(checker));

  // No stops the checks for the rest of the run.
  Answer(FVersionPath, HttpResponse(200, "2.0"));
  // The request count so far, so each later phase counts only its own requests.
  const std::size_t before = FServer.Requests().size();
  // Offered 2.0 and answered No, the checker ends on its own after a single request, with no
  // Terminate.
  checker = Checker(false, 20ms);
  checker->Start();
  EXPECT_TRUE(EndsSoon(checker));
  EXPECT_EQ(FServer.Requests().size(), before + 1);

  // Asked to end during its two hours' sleep, it ends without waiting them out.
  Answer(FVersionPath, HttpResponse(200, "1.52"));
  // Waits for the check at start, then asks the checker to end during its two-hour wait; EndsSoon
  // allows only about five seconds.
  checker = Checker(false, 2h);
  checker->Start();
  ASSERT_TRUE(FServer.WaitForRequests(before + 2, 10));
  checker->Terminate();
  EXPECT_TRUE(EndsSoon(checker));
}

}  // namespace
}  // namespace zorvat
