// Both HTTP paths against servers on loopback: the bytes each request puts on the wire, the
// bodies read back, the proxy and its credentials.

#include <gtest/gtest.h>

#include <string>

#include "core/net/http_client.h"
#include "core/net/my_http.h"
#include "core/settings/ini_file.h"
#include "core/settings/paths.h"
#include "platform/backends.h"
#include "platform/fake/fake_proxy_source.h"
#include "platform/fake/fake_secret_store.h"
#include "support/files_holding.h"
#include "support/loopback_http.h"
#include "support/temp_dir.h"

namespace zorvat {
namespace {

using test::HttpResponse;
using test::LoopbackHttpServer;

LoopbackHttpServer::Handler Always(const std::string& response) {
  return [response](const std::string&) { return response; };
}

std::string Agent() { return "User-Agent: " + DefaultUserAgent() + "\r\n"; }

TEST(HttpClient, PutsOnTheWireTheRequestOfHttp10AndNothingElse) {
  LoopbackHttpServer server(Always(HttpResponse(200, "ok")));
  THTTPSend http;
  ASSERT_TRUE(http.HTTPMethod("GET", "http://" + server.Address() + "/version/Zorvat?a=1;b=%41"));
  EXPECT_EQ(server.Requests().at(0), "GET /version/Zorvat?a=1;b=%41 HTTP/1.0\r\nHost: " + server.Address() +
                                          "\r\nKeep-Alive: 300\r\nConnection: keep-alive\r\n" + Agent() + "\r\n");

  // Through a proxy: the absolute form with the port always written, the proxy's own headers.
  http.ProxyHost = "127.0.0.1";
  http.ProxyPort = std::to_string(server.Port());
  http.ProxyUser = "ali";
  http.ProxyPass = "p:ss";
  http.KeepAliveTimeout = 120;
  ASSERT_TRUE(http.HTTPMethod("GET", "http://updates.zorvat.invalid/update/Zorvat"));
  EXPECT_EQ(server.Requests().at(1),
            "GET http://updates.zorvat.invalid:80/update/Zorvat HTTP/1.0\r\nHost: updates.zorvat.invalid\r\n"
            "Proxy-Authorization: Basic YWxpOnA6c3M=\r\nKeep-Alive: 120\r\nProxy-Connection: keep-alive\r\n" +
                Agent() + "\r\n");
  // Without a user no credentials go; another port shows in Host.
  http.ProxyUser.clear();
  ASSERT_TRUE(http.HTTPMethod("GET", "http://updates.zorvat.invalid:8000"));
  EXPECT_EQ(server.Requests().at(2),
            "GET http://updates.zorvat.invalid:8000/ HTTP/1.0\r\nHost: updates.zorvat.invalid:8000\r\n"
            "Keep-Alive: 120\r\nProxy-Connection: keep-alive\r\n" + Agent() + "\r\n");
}

TEST(HttpClient, ReadsEachKindOfBodyAndTellsWhenNothingAnswered) {
  const std::string big(70000, 'z');
  struct Case {
    const char* name;
    std::string response;
    std::string document;
    std::int64_t downloadSize;
    int status;
  };
  const Case cases[] = {
      {"by length", HttpResponse(200, big), big, 70000, 200},
      {"in chunks", test::ChunkedResponse(200, big, 4000), big, 0, 200},
      {"no content", "HTTP/1.0 204 No Content\r\n\r\n", "", 0, 204},
      {"until closed", "HTTP/1.0 404 Not Found\r\n\r\nmissing", "missing", 0, 404},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LoopbackHttpServer server(Always(c.response));
    THTTPSend http;
    int statusCalls = 0;
    http.OnStatus = [&] { ++statusCalls; };
    EXPECT_TRUE(http.HTTPMethod("GET", "http://" + server.Address() + "/"));
    EXPECT_EQ(http.ResultCode, c.status);
    EXPECT_EQ(http.Document, c.document);
    EXPECT_EQ(http.DownloadSize, c.downloadSize);
    EXPECT_EQ(statusCalls > 0, !c.document.empty());
  }

  // A server that takes the request and never answers: the read time-out ends it.
  LoopbackHttpServer mute([](const std::string&) { return std::nullopt; });
  THTTPSend http;
  http.Timeout = 1000;
  EXPECT_FALSE(http.HTTPMethod("GET", "http://" + mute.Address() + "/"));
  EXPECT_EQ(http.ResultCode, 500);
  // Nobody listening.
  const int closedPort = [] {
    LoopbackHttpServer gone(Always(""));
    return gone.Port();
  }();
  EXPECT_FALSE(http.HTTPMethod("GET", "http://127.0.0.1:" + std::to_string(closedPort) + "/"));
  EXPECT_EQ(http.ResultCode, 500);
  EXPECT_TRUE(http.Document.empty());
}

TEST(HttpClient, SendsBackTheCookiesItsServerSetAndEndsAtOnceWhenAborted) {
  LoopbackHttpServer server(Always(HttpResponse(200, "ok", "Set-Cookie: session=42; Path=/\r\n")));
  THTTPSend http;
  ASSERT_TRUE(http.HTTPMethod("GET", "http://" + server.Address() + "/a"));
  ASSERT_TRUE(http.HTTPMethod("GET", "http://" + server.Address() + "/b"));
  EXPECT_NE(server.Requests().at(1).find("\r\nCookie: session=42\r\n"), std::string::npos) << server.Requests().at(1);
  EXPECT_EQ(THTTPSend().HTTPMethod("GET", "http://" + server.Address() + "/c"), true);
  EXPECT_EQ(server.Requests().at(2).find("Cookie:"), std::string::npos);

  LoopbackHttpServer mute([](const std::string&) { return std::nullopt; });
  std::thread abort([&] {
    mute.WaitForRequests(1, 10);
    http.Abort();
  });
  EXPECT_FALSE(http.HTTPMethod("GET", "http://" + mute.Address() + "/"));
  abort.join();
  EXPECT_FALSE(http.HTTPMethod("GET", "http://" + server.Address() + "/"));
  EXPECT_EQ(server.Requests().size(), 3u);
}

TEST(MyHttp, EscapesEveryByteTheTableNamesAndNothingElse) {
  EXPECT_EQ(EscapeUrl("http://h:80/a b%c_d\"<>[\\]^`{|}~\x7f?x=1;y=2&z"),
            "http://h:80/a%20b%25c%5Fd%22%3C%3E%5B%5C%5D%5E%60%7B%7C%7D%7E%7F?x=1;y=2&z");
  EXPECT_EQ(EscapeUrl("/\xC8\x01"), "/%C8%01");
  LoopbackHttpServer server(Always(HttpResponse(200, "1.53")));
  fake::FakeSecretStore secrets;
  TMyHTTP http(secrets, nullptr);
  ASSERT_TRUE(http.GetUrl("http://" + server.Address() + "/version/Zorvat Test_1"));
  const std::string request = server.Requests().at(0);
  EXPECT_EQ(request.substr(0, request.find('\r')), "GET /version/Zorvat%20Test%5F1 HTTP/1.0");
  EXPECT_EQ(http.DocumentText(), "1.53");
}

// A proxy that wants "ali" / "secret" before it lets a request through.
class ProxyCredentials : public ::testing::Test {
 protected:
  test::TempDir FConfig;
  test::ScopedEnv FConfigHome{"XDG_CONFIG_HOME", FConfig.Path().c_str()};
  LoopbackHttpServer FProxy{[](const std::string& request) {
    if (request.find("\r\nProxy-Authorization: Basic YWxpOnNlY3JldA==\r\n") == std::string::npos) {
      return HttpResponse(407, "who?", "Proxy-Authenticate: Basic realm=\"x\"\r\n");
    }
    return HttpResponse(200, "1.53");
  }};
  fake::FakeProxySource FSystem{{"127.0.0.1", std::to_string(FProxy.Port())}};
  ScopedBackend<ProxySource> FSystemProxy{FSystem};
  fake::FakeSecretStore FSecrets;
};

TEST_F(ProxyCredentials, AreAskedUntilTheProxyTakesThemAndUsedWithoutAskingAtTheNextStart) {
  std::vector<std::string> asked;
  TMyHTTP http(FSecrets, [&](const std::string& caption, std::string& user, std::string& password) {
    asked.push_back(caption + ":" + user + ":" + password);
    user = "ali";
    password = asked.size() == 1 ? "wrong" : "secret";
    return true;
  });
  ASSERT_TRUE(http.GetUrl("http://updates.zorvat.invalid/version/Zorvat"));
  EXPECT_EQ(http.ResultCode, 200);
  EXPECT_EQ(asked, (std::vector<std::string>{"Proxy authentication::", "Proxy authentication:ali:wrong"}));
  EXPECT_EQ(FProxy.Requests().size(), 3u);
  // Kept in the secret store, and in no file of the program's settings.
  EXPECT_EQ(FSecrets.Lookup(kUpdateProxyUserSecret).Value(), "ali");
  EXPECT_EQ(FSecrets.Lookup(kUpdateProxyPasswordSecret).Value(), "secret");
  const std::vector<std::string> iniFiles = GetProgramIniFiles();
  EXPECT_EQ(test::FilesHolding({iniFiles.front(), iniFiles.back(), GetSettingsFileName()}, "secret"),
            std::vector<std::string>{});

  TMyHTTP nextStart(FSecrets, [](const std::string&, std::string&, std::string&) -> bool {
    ADD_FAILURE() << "asked again";
    return false;
  });
  ASSERT_TRUE(nextStart.GetUrl("http://updates.zorvat.invalid/version/Zorvat"));
  EXPECT_EQ(nextStart.ResultCode, 200);
}

TEST_F(ProxyCredentials, AreReadFromTheStoreOnceForEveryCheckOfTheRun) {
  FSecrets.Store(kUpdateProxyUserSecret, "ali");
  FSecrets.Store(kUpdateProxyPasswordSecret, "secret");
  TMyHTTP http(FSecrets, nullptr);
  for (int check = 0; check < 3; ++check) {
    ASSERT_TRUE(http.GetUrl("http://updates.zorvat.invalid/version/Zorvat"));
    EXPECT_EQ(http.ResultCode, 200);
  }
  EXPECT_EQ(FSecrets.Lookups(), 2);
}

TEST_F(ProxyCredentials, CancelledLeavesThe407AndKeepsNothing) {
  int asked = 0;
  TMyHTTP http(FSecrets, [&](const std::string&, std::string& user, std::string&) {
    user = "typed";
    return ++asked < 2;
  });
  EXPECT_TRUE(http.GetUrl("http://updates.zorvat.invalid/version/Zorvat"));
  EXPECT_EQ(http.ResultCode, 407);
  EXPECT_EQ(asked, 2);
  EXPECT_TRUE(FSecrets.Secrets().empty());
}

TEST_F(ProxyCredentials, AUserNameSetInTheProgramIniFileIsTheFirstOffered) {
  std::filesystem::create_directories(std::filesystem::path(GetProgramIniFiles().back()).parent_path());
  IniFile(GetProgramIniFiles().back()).WriteString("Proxy", "User", "ali");
  std::string offered;
  TMyHTTP http(FSecrets, [&](const std::string&, std::string& user, std::string& password) {
    offered = user;
    password = "secret";
    return true;
  });
  ASSERT_TRUE(http.GetUrl("http://updates.zorvat.invalid/version/Zorvat"));
  EXPECT_EQ(offered, "ali");
  EXPECT_EQ(http.ResultCode, 200);
}

}  // namespace
}  // namespace zorvat
