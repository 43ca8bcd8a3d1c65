// The network services in the real program on a desktop of its own, with an update server and
// a feedback service on loopback: an update the user accepts, and a message that waits in the
// outbox across an end of the program until the service takes it.

#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <string>

#include "core/net/update_signature.h"
#include "core/settings/ini_file.h"
#include "e2e/desktop_program.h"
#include "platform/linux/secret_file.h"
#include "support/delivered_database.h"
#include "support/files_holding.h"
#include "support/loopback_http.h"
#include "support/release_archive.h"

namespace zorvat {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::HttpResponse;
using test::kTimeout;

class NetworkServices : public test::DesktopProgram {
 protected:
  // The program on the clock of now, showing `page` first, with `servers` in its program INI
  // file and a temporary folder of the test's.
  std::unique_ptr<test::Child> Start(const fs::path& program, int page, const std::string& servers) {
    SetConfig(program.parent_path() / "Zorvat.dat", "ShowAbout = 0");
    SetProgramClock(std::chrono::system_clock::now());
    fs::create_directories(dir / "config");
    fs::create_directories(dir / "tmp");
    test::WriteFile(dir / "config" / "Zorvat.ini", "[Settings]\nActiveTab=" + std::to_string(page) + "\n");
    test::WriteFile(program.parent_path() / "zorvat.ini", "[Server]\n" + servers);
    std::vector<std::string> environment = ProgramEnvironment();
    environment.push_back("TMPDIR=" + (dir / "tmp").string());
    environment.insert(environment.end(), extraEnvironment_.begin(), extraEnvironment_.end());
    errors_ = program.string() + ".stderr";
    return std::make_unique<test::Child>(program, environment, errors_);
  }
  std::string Report() const { return test::ReadFile(errors_); }

  // Offers version 9.0 with `archive`, signed for it with a key of its own.
  class UpdateServer {
   public:
    explicit UpdateServer(std::string archive)
        : archive_(std::move(archive)), signature_(SignRelease(seed_, "9.0", archive_)) {}
    // The program INI file's [Server] lines for it.
    std::string Settings() const {
      return "UP=http://" + server_.Address() + "\nKey=" + ReleasePublicKey(seed_) + "\n";
    }

   private:
    const std::string seed_ = NewReleaseSeed();
    const std::string archive_;
    const std::string signature_;
    test::LoopbackHttpServer server_{[this](const std::string& request) {
      if (request.starts_with("GET /version/Zorvat ")) return HttpResponse(200, "9.0");
      if (request.starts_with("GET /update/Zorvat.tar.gz ")) return HttpResponse(200, archive_);
      if (request.starts_with("GET /update/Zorvat.tar.gz.sig ")) return HttpResponse(200, signature_);
      return HttpResponse(404, "");
    }};
  };

  // A portable copy in an install's layout: the database beside the launcher.
  fs::path InstallPortablePrefix(const fs::path& prefix) {
    const fs::path program = InstallInPrefix(prefix, false);
    test::CopyDeliveredDatabase(program.parent_path() / "Zorvat.dat");
    return program;
  }

  fs::path errors_;
  std::vector<std::string> extraEnvironment_;
};

// The new version is a stand-in launcher that says it started: the real one would check for an
// update of its own again.
TEST_F(NetworkServices, AnAcceptedUpdateEndsTheProgramInOrderAndPutsTheNewVersionInPlaceAfter) {
  const fs::path prefix = dir / "prefix";
  const fs::path record = dir / "new-version-started";
  const UpdateServer server(
      test::ReleaseArchive(dir / "release", {{"bin/zorvat", "#!/bin/sh\necho started >> '" + record.string() + "'\n"},
                                             {"share/zorvat/holidays.txt", "new holidays"}}));
  const fs::path program = InstallPortablePrefix(prefix);
  const auto running = Start(program, 2, server.Settings());
  // The question, captioned with the program's title; Yes is its first button.
  std::vector<std::string> question;
  ASSERT_TRUE(WaitFor(*running, [&] { return !(question = Windows("Zorvat")).empty(); })) << Report();
  // An orderly end writes the page shown back over what is there now.
  IniFile(dir / "config" / "Zorvat.ini").WriteInteger("Settings", "ActiveTab", 0);
  Keys(question.front(), {"Return"});
  EXPECT_EQ(running->Exit(kTimeout), 0) << Report();
  for (int i = 0; i < 200 && !fs::exists(record); ++i) std::this_thread::sleep_for(50ms);
  EXPECT_EQ(test::ReadFile(record), "started\n") << Report();
  EXPECT_EQ(test::ReadFile(prefix / "share" / "zorvat" / "holidays.txt"), "new holidays");
  // The user's database and settings beside the program are not the release's.
  EXPECT_TRUE(test::ReadFile(program.parent_path() / "Zorvat.dat").starts_with("SQLite format 3"));
  EXPECT_NE(test::ReadFile(program.parent_path() / "zorvat.ini").find("UP="), std::string::npos);
  EXPECT_EQ(IniFile(dir / "config" / "Zorvat.ini").ReadInteger("Settings", "ActiveTab", -1), 2);
  EXPECT_NE(Report().find("an update is to be installed"), std::string::npos) << Report();
  EXPECT_NE(Report().find("the new version is in place in " + prefix.string()), std::string::npos) << Report();
}

// A signed release that is no archive: the user is told, the caption comes back, nothing is
// left beside the program or in the temporary folder, and the program goes on.
TEST_F(NetworkServices, AReleaseThatCannotBeUnpackedIsAnUpdateProblemAndTheProgramGoesOn) {
  const fs::path prefix = dir / "prefix";
  const UpdateServer server(std::string(5000, 'x'));
  const fs::path program = InstallPortablePrefix(prefix);
  const auto running = Start(program, 2, server.Settings());
  std::vector<std::string> question;
  ASSERT_TRUE(WaitFor(*running, [&] { return !(question = Windows("Zorvat")).empty(); })) << Report();
  Keys(question.front(), {"Return"});
  std::vector<std::string> problem;
  ASSERT_TRUE(WaitFor(*running, [&] {
    problem = Windows("Zorvat");
    return !problem.empty() && problem.front() != question.front();
  })) << Report();
  EXPECT_FALSE(Windows(test::kMainCaption).empty()) << "the caption was not given back";
  EXPECT_TRUE(fs::is_empty(dir / "tmp"));
  for (const auto& entry : fs::directory_iterator(prefix)) {
    EXPECT_FALSE(entry.path().filename().string().starts_with(".zorvat-update-")) << entry.path();
  }
  Keys(problem.front(), {"Return"});
  ASSERT_TRUE(WaitFor(*running, [&] { return Windows("Zorvat").empty(); })) << Report();
  // Still running, with its window, until it is ended.
  EXPECT_FALSE(Windows(test::kMainCaption).empty());
  running->Signal(SIGTERM);
  EXPECT_EQ(running->Exit(kTimeout), 0) << Report();
}

TEST_F(NetworkServices, AMessageConfirmedWhileTheServiceIsDownReachesItAfterARestartOnce) {
  std::atomic<int> status{503};
  test::LoopbackHttpServer service([&](const std::string&) { return HttpResponse(status, "taken"); });
  const std::string servers = "Offer=" + service.Address() + "\nOfferTo=team@zorvat.example.org\nEcho=127.0.0.1\n";
  const std::string noEcho = "Offer=" + service.Address() + "\nEcho=nowhere.invalid\n";
  const fs::path program = Install("offer");
  auto running = Start(program, 2, servers);
  std::vector<std::string> window;
  ASSERT_TRUE(WaitFor(*running, [&] { return !(window = Windows(test::kMainCaption)).empty(); })) << Report();
  // Enter presses Send, the page's default button. First nothing answers the echo (an address
  // nobody can resolve), then loopback does; the question's Yes is a Tab away from its default No.
  test::WriteFile(program.parent_path() / "zorvat.ini", "[Server]\n" + noEcho);
  Keys(window.front(), {"Return"});
  std::vector<std::string> refusal;
  ASSERT_TRUE(WaitFor(*running, [&] { return !(refusal = Windows("خطا")).empty(); })) << Report();
  Keys(refusal.front(), {"Return"});
  EXPECT_TRUE(service.Requests().empty());
  test::WriteFile(program.parent_path() / "zorvat.ini", "[Server]\n" + servers);
  Keys(window.front(), {"Return"});
  std::vector<std::string> question;
  ASSERT_TRUE(WaitFor(*running, [&] { return !(question = Windows("تائيد")).empty(); })) << Report();
  Keys(question.front(), {"Tab", "space"});
  ASSERT_TRUE(WaitFor(*running, [&] { return service.Requests().size() >= 2; })) << Report();
  running->Signal(SIGTERM);
  ASSERT_EQ(running->Exit(kTimeout), 0) << Report();
  const std::size_t tried = service.Requests().size();
  ASSERT_EQ(std::distance(fs::directory_iterator(dir / "config" / "Zorvat.outbox"), fs::directory_iterator()), 1);

  status = 200;
  running = Start(program, 1, servers);
  ASSERT_TRUE(WaitFor(*running, [&] { return service.Requests().size() > tried; })) << Report();
  EXPECT_TRUE(WaitFor(*running, [&] {
    return fs::directory_iterator(dir / "config" / "Zorvat.outbox") == fs::directory_iterator();
  }));
  // A retry would come five seconds after a failure; none comes after the success.
  std::this_thread::sleep_for(6s);
  running->Signal(SIGTERM);
  EXPECT_EQ(running->Exit(kTimeout), 0) << Report();
  ASSERT_EQ(service.Requests().size(), tried + 1);
  EXPECT_EQ(service.Requests().back(), service.Requests().front());
  EXPECT_NE(service.Requests().back().find(";to=team%40zorvat.example.org;subject=Offer%20for%20Zorvat;body="),
            std::string::npos);
}

TEST_F(NetworkServices, TheProxysCredentialsAreAskedOnceAndKeptForTheNextStart) {
  test::LoopbackHttpServer proxy([](const std::string& request) {
    // "ali" / "Pr0xy-Pa55"
    if (request.find("\r\nProxy-Authorization: Basic YWxpOlByMHh5LVBhNTU=\r\n") == std::string::npos) {
      return HttpResponse(407, "", "Proxy-Authenticate: Basic realm=\"x\"\r\n");
    }
    return HttpResponse(200, "0.1");
  });
  extraEnvironment_ = {"http_proxy=http://" + proxy.Address()};
  const fs::path program = Install("proxy");
  const std::string servers = "UP=http://updates.zorvat.invalid\n";
  auto running = Start(program, 1, servers);
  std::vector<std::string> login;
  ASSERT_TRUE(WaitFor(*running, [&] { return !(login = Windows("Proxy authentication")).empty(); })) << Report();
  Keys(login.front(), {"a", "l", "i", "Tab", "shift+p", "r", "0", "x", "y", "minus", "shift+p", "a", "5", "5", "Return"});
  ASSERT_TRUE(WaitFor(*running, [&] { return proxy.Requests().size() == 2; })) << Report();
  EXPECT_TRUE(proxy.Requests()[1].starts_with("GET http://updates.zorvat.invalid:80/version/Zorvat HTTP/1.0\r\n"));
  running->Signal(SIGTERM);
  ASSERT_EQ(running->Exit(kTimeout), 0) << Report();
  // Kept in the secret store (here the file, its secrets in base64), and in the clear in no
  // file the program wrote: the test's folder holds its configuration folder, its own folder
  // and the temporary one.
  EXPECT_EQ(linux_backend::SecretFile(dir / "config" / "Zorvat.secrets").Lookup("update-proxy").Value(), "Pr0xy-Pa55");
  EXPECT_EQ(test::FilesHolding({dir.Path()}, "Pr0xy-Pa55"), std::vector<std::string>{});

  running = Start(program, 1, servers);
  ASSERT_TRUE(WaitFor(*running, [&] { return proxy.Requests().size() == 3; })) << Report();
  EXPECT_NE(proxy.Requests()[2].find("Proxy-Authorization: Basic YWxpOlByMHh5LVBhNTU="), std::string::npos);
  EXPECT_TRUE(Windows("Proxy authentication").empty());
  running->Signal(SIGTERM);
  EXPECT_EQ(running->Exit(kTimeout), 0) << Report();
}

}  // namespace
}  // namespace zorvat
