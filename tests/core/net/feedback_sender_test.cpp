// The feedback sender against a service and a proxy on loopback: the request on the wire, the
// values as the service reads them, the proxy then direct, and the outbox across a restart.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <map>

#include "core/net/feedback_sender.h"
#include "core/settings/ini_file.h"
#include "core/settings/paths.h"
#include "core/system/program_launch.h"
#include "fakes/fake_secret_store.h"
#include "fakes/queued_main_thread.h"
#include "support/loopback_http.h"
#include "support/temp_dir.h"

namespace zorvat {
namespace {

namespace fs = std::filesystem;
using test::HttpResponse;
using test::LoopbackHttpServer;

// The query's values as a service reads them: split at ';' and the first '=', decoded.
std::map<std::string, std::string> QueryValues(const std::string& request) {
  // The query runs from just after '?' to the space before the HTTP version.
  const std::size_t start = request.find('?') + 1;
  const std::string query = request.substr(start, request.find(' ', start) - start);
  std::map<std::string, std::string> values;
  // Pairs are separated by ';' alone, so a literal '&' would stay inside a value.
  for (const std::string& pair : SplitText(query, ";")) {
    const std::size_t equals = pair.find('=');
    std::string value;
    for (std::size_t i = equals + 1; i < pair.size(); ++i) {
      if (pair[i] == '%') {
        value += static_cast<char>(std::stoi(pair.substr(i + 1, 2), nullptr, 16));
        i += 2;
      } else {
        value += pair[i];
      }
    }
    // The key is the text before the first '=' and is kept undecoded.
    values[pair.substr(0, equals)] = value;
  }
  return values;
}

// The first line of a request, up to the first CRLF.
std::string RequestLine(const std::string& request) { return request.substr(0, request.find("\r\n")); }

class FeedbackSenderTest : public ::testing::Test {
 protected:
  // Points the sender at the loopback service and sets the address that messages go to.
  FeedbackSenderTest() {
    SetAppTitle("Zorvat");
    ProgramSetting("Offer", service_.Address());
    ProgramSetting("OfferTo", "team@zorvat.example.org");
  }
  void ProgramSetting(const std::string& key, const std::string& value) {
    fs::create_directories(fs::path(GetProgramIniFiles().back()).parent_path());
    IniFile(GetProgramIniFiles().back()).WriteString("Server", key, value);
  }
  bool Submit(const Offer& offer) {
    // Each call submits through its own HttpClient.
    HttpClient http;
    return SubmitOffer(offer, secrets_, http);
  }

  test::TempDir temp_;
  test::ScopedEnv configHome_{"XDG_CONFIG_HOME", (temp_ / "config").c_str()};
  // Read by the server's thread while the test changes it, hence atomic.
  std::atomic<int> status_{200};
  // A 204 answers with an empty body; every other status answers "ok".
  LoopbackHttpServer service_{[this](const std::string&) { return HttpResponse(status_, status_ == 204 ? "" : "ok"); }};
  fake::FakeSecretStore secrets_;
};

TEST_F(FeedbackSenderTest, SendsEveryValueAsTypedInOneEncodedQuery) {
  // The fourth value carries ';', '&', '#' and '%', and the body carries CRLF; all must be escaped
  // for QueryValues to split the query correctly.
  const Offer offer{"علی رضا", "ali@example.org", "+98 21", "a&b#c;d%e", "a\r\nb"};
  ASSERT_TRUE(Submit(offer));
  const std::string request = service_.Requests().at(0);
  EXPECT_EQ(RequestLine(request),
            "GET /cgi-bin/offer.py?from=ali%40example.org;to=team%40zorvat.example.org;subject=Offer%20for%20Zorvat;"
            "body=%D8%B9%D9%86%D9%88%D8%A7%D9%86%3A%20a%26b%23c%3Bd%25e%0D%D8%AA%D9%84%D9%81%D9%86%3A%20%2B98%2021%0D"
            "%D9%86%D8%A7%D9%85%3A%20%D8%B9%D9%84%DB%8C%20%D8%B1%D8%B6%D8%A7%0Da%0D%0Ab HTTP/1.0");
  // The request asks to keep the connection alive.
  EXPECT_NE(request.find("\r\nKeep-Alive: 10\r\nConnection: keep-alive\r\n"), std::string::npos) << request;
  const auto values = QueryValues(request);
  EXPECT_EQ(values.at("from"), offer.Email);
  EXPECT_EQ(values.at("subject"), "Offer for Zorvat");
  // The body joins three labelled lines, each ended by a lone '\r', and then the typed body
  // unchanged, its CRLF included.
  EXPECT_EQ(values.at("body"), "عنوان: a&b#c;d%e\rتلفن: +98 21\rنام: علی رضا\ra\r\nb");
}

TEST_F(FeedbackSenderTest, CountsOnlyA200WithABodyAndTriesTwice) {
  // None of these counts as sent: 204 has no body, and the others are not 200.
  for (const int status : {204, 404, 503}) {
    SCOPED_TRACE(status);
    status_ = status;
    const std::size_t before = service_.Requests().size();
    EXPECT_FALSE(Submit(Offer{}));
    // Without a proxy the same direct request goes twice.
    ASSERT_EQ(service_.Requests().size(), before + 2);
    // The same request, byte for byte, both times.
    EXPECT_EQ(service_.Requests()[before], service_.Requests()[before + 1]);
  }
}

TEST_F(FeedbackSenderTest, GoesThroughTheSettingsProxyAndDirectWhenItRefuses) {
  // A proxy that answers every request with 502.
  LoopbackHttpServer proxy([](const std::string&) { return HttpResponse(502, "refused"); });
  IniFile settings(GetSettingsFileName());
  // The text after the port, here ":ignored", plays no part in the connection.
  settings.WriteString("Proxy", "Server", proxy.Address() + ":ignored");
  settings.WriteString("Proxy", "User", "ali");
  // The proxy password comes from the secret store, not from the settings file.
  secrets_.Store(kProxyPasswordSecret, "secret");
  ASSERT_TRUE(Submit(Offer{"n", "e", "t", "s", "b"}));
  ASSERT_EQ(proxy.Requests().size(), 1u);
  // Through a proxy, the request line carries the service's full URL.
  EXPECT_EQ(RequestLine(proxy.Requests()[0]).rfind("GET http://" + service_.Address() + "/cgi-bin/offer.py?from=e;", 0),
            0u);
  // Basic credentials built from the user and the stored password.
  EXPECT_NE(proxy.Requests()[0].find("\r\nProxy-Authorization: Basic YWxpOnNlY3JldA==\r\n"), std::string::npos);
  ASSERT_EQ(service_.Requests().size(), 1u);
  // The direct retry after the refusal carries no proxy headers.
  EXPECT_EQ(service_.Requests()[0].find("Proxy-"), std::string::npos);

  // A server without a port is no proxy: straight to the service.
  settings.WriteString("Proxy", "Server", "127.0.0.1");
  // With no port the proxy is skipped, and a single direct request succeeds.
  ASSERT_TRUE(Submit(Offer{}));
  EXPECT_EQ(proxy.Requests().size(), 1u);
  EXPECT_EQ(service_.Requests().size(), 2u);
}

TEST_F(FeedbackSenderTest, AProxyPasswordThatCannotBeReadLeavesTheProxyOutAndGoesDirect) {
  LoopbackHttpServer proxy([](const std::string&) { return HttpResponse(200, "ok"); });
  IniFile settings(GetSettingsFileName());
  settings.WriteString("Proxy", "Server", proxy.Address() + ":ignored");
  settings.WriteString("Proxy", "User", "ali");
  // Every lookup fails, as a locked keyring would.
  secrets_.FailWith("the keyring is locked");
  // The proxy is left out entirely rather than used without credentials.
  ASSERT_TRUE(Submit(Offer{"n", "e", "t", "s", "b"}));
  EXPECT_TRUE(proxy.Requests().empty());
  EXPECT_EQ(service_.Requests().size(), 1u);
}

// A sender tries every five seconds; a locked keyring asked at each try would ask the user to
// unlock it every five seconds.
TEST_F(FeedbackSenderTest, EachSenderReadsTheProxyPasswordOnce) {
  LoopbackHttpServer proxy([](const std::string&) { return HttpResponse(502, "refused"); });
  IniFile settings(GetSettingsFileName());
  settings.WriteString("Proxy", "Server", proxy.Address() + ":ignored");
  settings.WriteString("Proxy", "User", "ali");
  secrets_.Store(kProxyPasswordSecret, "secret");
  // The service keeps failing, so the sender keeps retrying through the proxy.
  status_ = 503;
  QueuedMainThread ui;
  FeedbackSenders senders(ui, secrets_, DefaultOutboxFolder(), {});
  senders.Send(Offer{"n", "e", "t", "s", "b"});
  // Two proxy requests mean at least two tries by the same sender.
  ASSERT_TRUE(proxy.WaitForRequests(2, 20));
  for (const std::string& request : proxy.Requests()) {
    EXPECT_NE(request.find("\r\nProxy-Authorization: Basic YWxpOnNlY3JldA==\r\n"), std::string::npos);
  }
  // The store was asked only once across all those tries.
  EXPECT_EQ(secrets_.Lookups(), 1);
}

TEST_F(FeedbackSenderTest, KeepsAConfirmedMessageUntilTheServiceTakesItEvenAcrossARestart) {
  QueuedMainThread ui;
  std::atomic<int> shown{0};
  const std::string folder = DefaultOutboxFolder();
  // A body with a line break and characters the query must escape, to check that it survives the
  // outbox file.
  const Offer offer{"n", "e", "t", "s", "line 1\r\nline 2 ;&%"};
  status_ = 503;
  {
    FeedbackSenders senders(ui, secrets_, folder, [&] { ++shown; });
    senders.Send(offer);
    // Both tries have failed before the senders are destroyed.
    ASSERT_TRUE(service_.WaitForRequests(2, 10));
    // The program ends while the service is down.
  }
  struct stat status {};
  ASSERT_EQ(::stat(folder.c_str(), &status), 0);
  // The outbox folder is owner-only at 0700, and below each message file is owner-only at 0600.
  EXPECT_EQ(status.st_mode & 07777, 0700u);
  // Pending lists pairs of file name and message; the stored message compares equal to the one
  // sent.
  const auto pending = Outbox(folder).Pending();
  ASSERT_EQ(pending.size(), 1u);
  EXPECT_EQ(pending[0].second, offer);
  ASSERT_EQ(::stat((folder + "/" + pending[0].first).c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0600u);

  status_ = 200;
  const std::size_t before = service_.Requests().size();
  {
    FeedbackSenders senders(ui, secrets_, folder, [&] { ++shown; });
    // A new sender picks up the stored message without a new Send.
    senders.ResumeOutbox();
    // The shown callback arrives only through the queued UI thread, so this loop pumps it for up
    // to about ten seconds.
    for (int i = 0; i < 1000 && shown == 0; ++i) {
      ui.RunPending();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  EXPECT_EQ(shown, 1);
  ASSERT_EQ(service_.Requests().size(), before + 1);
  EXPECT_EQ(QueryValues(service_.Requests()[before]).at("body"), "عنوان: s\rتلفن: t\rنام: n\r" + offer.Body);
  // A message the service took is removed from the outbox.
  EXPECT_TRUE(Outbox(folder).Pending().empty());

  // Two messages, two requests; and with no service set a message waits in the outbox.
  {
    FeedbackSenders senders(ui, secrets_, folder, [&] { ++shown; });
    senders.Send(offer);
    senders.Send(offer);
    // Waits until both new messages have been shown.
    for (int i = 0; i < 1000 && shown < 3; ++i) {
      ui.RunPending();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // With no service set, the third message is neither sent nor dropped.
    ProgramSetting("Offer", "");
    senders.Send(offer);
  }
  EXPECT_EQ(shown, 3);
  // Only the two sent messages reached the service.
  EXPECT_EQ(service_.Requests().size(), before + 3);
  EXPECT_EQ(Outbox(folder).Pending().size(), 1u);
}

}  // namespace
}  // namespace zorvat
