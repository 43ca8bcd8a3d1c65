// Both HTTP paths against servers on loopback: the bytes each request puts on the wire, the
// bodies read back, the proxy and its credentials.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>

#include "core/net/http_client.h"
#include "core/net/update_http_client.h"
#include "core/settings/ini_file.h"
#include "core/settings/paths.h"
#include "platform/backends.h"
#include "fakes/fake_proxy_source.h"
#include "fakes/fake_secret_store.h"
#include "support/files_holding.h"
#include "support/loopback_http.h"
#include "support/temp_dir.h"

namespace zorvat {
namespace {

using test::HttpResponse;
using test::LoopbackHttpServer;

// Builds a handler that ignores the request and returns the same response every time. The lambda
// captures its own copy of `response`, so the handler outlives the argument.
LoopbackHttpServer::Handler Always(const std::string& response) {
  return [response](const std::string&) { return response; };
}

// The User-Agent header line with its CRLF. Every expected request ends with this line and then
// the blank line. It is built from DefaultUserAgent, so the expectations follow whatever the
// client sends by default.
std::string Agent() { return "User-Agent: " + DefaultUserAgent() + "\r\n"; }

// Whole requests are compared byte for byte, so the header order and the defaults must match
// exactly. For a direct request that means the origin form, HTTP/1.0, the Host header, Keep-Alive
// 300 and Connection: keep-alive.
TEST(HttpClient, PutsOnTheWireTheRequestOfHttp10AndNothingElse) {
  LoopbackHttpServer server(Always(HttpResponse(200, "ok")));
  HttpClient http;
  // The ';' and '%41' in the query arrive as given: HTTPMethod neither escapes nor decodes the URL
  // it receives.
  ASSERT_TRUE(http.HTTPMethod("GET", "http://" + server.Address() + "/version/Zorvat?a=1;b=%41"));
  EXPECT_EQ(server.Requests().at(0), "GET /version/Zorvat?a=1;b=%41 HTTP/1.0\r\nHost: " + server.Address() +
                                          "\r\nKeep-Alive: 300\r\nConnection: keep-alive\r\n" + Agent() + "\r\n");

  // Through a proxy: the absolute form with the port always written, the proxy's own headers.
  http.ProxyHost = "127.0.0.1";
  // The proxy is the same loopback server, so the proxied request is recorded as its second
  // request, Requests().at(1).
  http.ProxyPort = std::to_string(server.Port());
  http.ProxyUser = "ali";
  http.ProxyPass = "p:ss";
  // Replaces the default 300 that the first request showed in its Keep-Alive header.
  http.KeepAliveTimeout = 120;
  // The .invalid host only has to be named, because the connection goes to the proxy. Port 80 is
  // written into the absolute URL although the URL given has none, while Host leaves the default
  // port out.
  ASSERT_TRUE(http.HTTPMethod("GET", "http://updates.zorvat.invalid/update/Zorvat"));
  EXPECT_EQ(server.Requests().at(1),
            "GET http://updates.zorvat.invalid:80/update/Zorvat HTTP/1.0\r\nHost: updates.zorvat.invalid\r\n"
            "Proxy-Authorization: Basic YWxpOnA6c3M=\r\nKeep-Alive: 120\r\nProxy-Connection: keep-alive\r\n" +
                Agent() + "\r\n");
  // Without a user no credentials go; another port shows in Host.
  http.ProxyUser.clear();
  // A URL without a path gets "/" in the request line. Port 8000 is not the default, so it shows
  // in Host as well.
  ASSERT_TRUE(http.HTTPMethod("GET", "http://updates.zorvat.invalid:8000"));
  EXPECT_EQ(server.Requests().at(2),
            "GET http://updates.zorvat.invalid:8000/ HTTP/1.0\r\nHost: updates.zorvat.invalid:8000\r\n"
            "Keep-Alive: 120\r\nProxy-Connection: keep-alive\r\n" + Agent() + "\r\n");
}

// Four ways a body can be framed: by length, in chunks, none at all (204), and until the
// connection closes. DownloadSize reports only a Content-Length, 70000 here, and is 0 for every
// other framing.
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
  // Each case gets its own server, so one case's requests and responses never mix with another's.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LoopbackHttpServer server(Always(c.response));
    HttpClient http;
    int statusCalls = 0;
    // The expectation below ties the callback to body bytes. It fires for every case with a
    // document, and not for the 204 that has none.
    http.OnStatus = [&] { ++statusCalls; };
    EXPECT_TRUE(http.HTTPMethod("GET", "http://" + server.Address() + "/"));
    EXPECT_EQ(http.ResultCode, c.status);
    EXPECT_EQ(http.Document, c.document);
    EXPECT_EQ(http.DownloadSize, c.downloadSize);
    EXPECT_EQ(statusCalls > 0, !c.document.empty());
  }

  // A server that takes the request and never answers: the read time-out ends it.
  LoopbackHttpServer mute([](const std::string&) { return std::nullopt; });
  HttpClient http;
  // The time-out bounds the read. The failure then shows as false with ResultCode 500, not as a
  // status from a server.
  http.Timeout = 1000;
  EXPECT_FALSE(http.HTTPMethod("GET", "http://" + mute.Address() + "/"));
  EXPECT_EQ(http.ResultCode, 500);
  // Nobody listening.
  const int closedPort = [] {
    // The server lives only inside the lambda, so its port is released on return and nothing
    // listens there when the request below is made.
    LoopbackHttpServer gone(Always(""));
    return gone.Port();
  }();
  // A refused connection also gives false and 500. The empty Document shows that nothing is left
  // from the earlier attempt on this client.
  EXPECT_FALSE(http.HTTPMethod("GET", "http://127.0.0.1:" + std::to_string(closedPort) + "/"));
  EXPECT_EQ(http.ResultCode, 500);
  EXPECT_TRUE(http.Document.empty());
}

// With MaxDocumentSize 1000, exactly 1000 bytes are taken. 1001 bytes are refused whether
// announced by length, sent in chunks, or read until close.
TEST(HttpClient, TakesNoBodyPastItsLimit) {
  const std::string limit(1000, 'y');
  struct Case {
    const char* name;
    std::string response;
    bool taken;
  };
  const Case cases[] = {
      {"exactly the limit", HttpResponse(200, limit), true},
      {"a length past the limit", HttpResponse(200, limit + "y"), false},
      {"a length of more digits than a number holds",
       "HTTP/1.0 200 OK\r\nContent-Length: 123456789012345678901234567890\r\n\r\nyy", false},
      {"chunks past the limit", test::ChunkedResponse(200, limit + "y", 100), false},
      {"until closed past the limit", "HTTP/1.0 200 OK\r\n\r\n" + limit + "y", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LoopbackHttpServer server(Always(c.response));
    HttpClient http;
    http.MaxDocumentSize = 1000;
    EXPECT_EQ(http.HTTPMethod("GET", "http://" + server.Address() + "/"), c.taken);
    // On refusal, DocumentTooLarge is set and Document is empty. DownloadSize stays at or below
    // the limit even when a larger length was announced.
    EXPECT_EQ(http.DocumentTooLarge, !c.taken);
    EXPECT_EQ(http.Document, c.taken ? limit : "");
    EXPECT_LE(http.DownloadSize, 1000);
  }
}

// The exception thrown from OnStatus leaves HTTPMethod unchanged. The same client then completes a
// new request and reads all 50000 bytes.
TEST(HttpClient, WhatTheStatusCallbackThrowsEndsTheRequestAndComesOutOfIt) {
  LoopbackHttpServer server(Always(HttpResponse(200, std::string(50000, 'z'))));
  HttpClient http;
  http.OnStatus = [] { throw std::runtime_error("no room"); };
  EXPECT_THROW(http.HTTPMethod("GET", "http://" + server.Address() + "/"), std::runtime_error);
  http.OnStatus = nullptr;
  EXPECT_TRUE(http.HTTPMethod("GET", "http://" + server.Address() + "/"));
  EXPECT_EQ(http.Document.size(), 50000u);
}

TEST(HttpClient, SendsBackTheCookiesItsServerSetAndEndsAtOnceWhenAborted) {
  LoopbackHttpServer server(Always(HttpResponse(200, "ok", "Set-Cookie: session=42; Path=/\r\n")));
  HttpClient http;
  ASSERT_TRUE(http.HTTPMethod("GET", "http://" + server.Address() + "/a"));
  ASSERT_TRUE(http.HTTPMethod("GET", "http://" + server.Address() + "/b"));
  // The cookie comes back as name=value only; the Path attribute is not repeated.
  EXPECT_NE(server.Requests().at(1).find("\r\nCookie: session=42\r\n"), std::string::npos) << server.Requests().at(1);
  // A fresh HttpClient sends no Cookie header, so the cookies belong to one client instance and
  // not to a shared jar.
  EXPECT_EQ(HttpClient().HTTPMethod("GET", "http://" + server.Address() + "/c"), true);
  EXPECT_EQ(server.Requests().at(2).find("Cookie:"), std::string::npos);

  LoopbackHttpServer mute([](const std::string&) { return std::nullopt; });
  // Abort comes from another thread, once the mute server holds the request and HTTPMethod is
  // blocked reading.
  std::thread abort([&] {
    mute.WaitForRequests(1, 10);
    http.Abort();
  });
  EXPECT_FALSE(http.HTTPMethod("GET", "http://" + mute.Address() + "/"));
  abort.join();
  // The client stays aborted: the next request fails before reaching the server, whose request
  // count stays at 3.
  EXPECT_FALSE(http.HTTPMethod("GET", "http://" + server.Address() + "/"));
  EXPECT_EQ(server.Requests().size(), 3u);
}

// The feedback sender tries through the proxy and then direct with one client: what the proxy
// set must not reach the service, nor one server's cookies another.
TEST(HttpClient, KeepsEachServersCookiesForItAlone) {
  LoopbackHttpServer service(Always(HttpResponse(200, "taken")));
  LoopbackHttpServer other(Always(HttpResponse(200, "ok", "Set-Cookie: other=1\r\n")));
  LoopbackHttpServer proxy(Always(HttpResponse(502, "no", "Set-Cookie: proxy=secret\r\n")));
  HttpClient http;
  ASSERT_TRUE(http.HTTPMethod("GET", "http://" + other.Address() + "/"));
  http.ProxyHost = "127.0.0.1";
  http.ProxyPort = std::to_string(proxy.Port());
  // The proxy server answers 502 for the service. HTTPMethod is still true because an answer
  // arrived, and the status is carried in ResultCode.
  ASSERT_TRUE(http.HTTPMethod("GET", "http://" + service.Address() + "/offer"));
  EXPECT_EQ(http.ResultCode, 502);
  http.ProxyHost.clear();
  ASSERT_TRUE(http.HTTPMethod("GET", "http://" + service.Address() + "/offer"));
  ASSERT_TRUE(http.HTTPMethod("GET", "http://" + other.Address() + "/again"));
  // The service must not see the proxy's cookie. `other` must see its own cookie, and never the
  // proxy's.
  EXPECT_EQ(service.Requests().at(0).find("Cookie:"), std::string::npos) << service.Requests().at(0);
  EXPECT_NE(other.Requests().at(1).find("\r\nCookie: other=1\r\n"), std::string::npos) << other.Requests().at(1);
  EXPECT_EQ(other.Requests().at(1).find("proxy="), std::string::npos);
}

// Percent-escapes space, '%', '_', quote, angle and square brackets, backslash, caret, backtick,
// braces, bar, tilde, DEL, control bytes and bytes above 0x7F, all with uppercase hex. Letters,
// digits and ':/?=;&' stay as they are. For example, "Test_1" becomes "Test%5F1".
TEST(MyHttp, EscapesEveryByteTheTableNamesAndNothingElse) {
  EXPECT_EQ(EscapeUrl("http://h:80/a b%c_d\"<>[\\]^`{|}~\x7f?x=1;y=2&z"),
            "http://h:80/a%20b%25c%5Fd%22%3C%3E%5B%5C%5D%5E%60%7B%7C%7D%7E%7F?x=1;y=2&z");
  EXPECT_EQ(EscapeUrl("/\xC8\x01"), "/%C8%01");
  LoopbackHttpServer server(Always(HttpResponse(200, "1.53")));
  fake::FakeSecretStore secrets;
  // Unlike HTTPMethod, GetUrl escapes the URL before sending it, so the request line shows %20 and
  // %5F.
  UpdateHttpClient http(secrets, nullptr);
  ASSERT_TRUE(http.GetUrl("http://" + server.Address() + "/version/Zorvat Test_1"));
  const std::string request = server.Requests().at(0);
  EXPECT_EQ(request.substr(0, request.find('\r')), "GET /version/Zorvat%20Test%5F1 HTTP/1.0");
  EXPECT_EQ(http.DocumentText(), "1.53");
}

// The system's settings are asked about the address the request goes to, so the rules that
// single out a server (no_proxy, a configuration script, a desktop's exceptions) apply to it.
TEST(MyHttp, AsksTheSystemForTheProxyOfTheRequestsOwnAddress) {
  LoopbackHttpServer server(Always(HttpResponse(200, "1.53")));
  LoopbackHttpServer proxy(Always(HttpResponse(200, "via proxy")));
  fake::FakeSecretStore secrets;
  {
    fake::FakeProxySource system;
    // The fake source stands in for the system's proxy settings only within this block. It records
    // the URL it was asked about, which is the escaped form that is actually sent.
    const ScopedBackend<ProxySource> scoped(system);
    UpdateHttpClient http(secrets, nullptr);
    ASSERT_TRUE(http.GetUrl("http://" + server.Address() + "/version/Zorvat Test"));
    EXPECT_EQ(system.Asked(), "http://" + server.Address() + "/version/Zorvat%20Test");
  }
  // The desktop's own settings reader, here reading the environment.
  const test::ScopedEnv gnome("DESKTOP_SESSION", nullptr);
  const test::ScopedEnv lower("http_proxy", ("http://" + proxy.Address()).c_str());
  const test::ScopedEnv exempt("no_proxy", "localhost,127.0.0.1");
  UpdateHttpClient http(secrets, nullptr);
  ASSERT_TRUE(http.GetUrl("http://" + server.Address() + "/version/Zorvat"));
  EXPECT_EQ(http.DocumentText(), "1.53");
  EXPECT_TRUE(proxy.Requests().empty());
  ASSERT_TRUE(http.GetUrl("http://updates.zorvat.invalid/version/Zorvat"));
  EXPECT_EQ(http.DocumentText(), "via proxy");
}

// A proxy that wants "ali" / "secret" before it lets a request through. An https request asks
// it for a tunnel first (CONNECT), and the 407 comes in the answer to that; past it the test's
// proxy offers no TLS, so such a request then fails with 500 after credentials it took.
class ProxyCredentials : public ::testing::Test {
 protected:
  // The status and result GetUrl gives once the proxy has taken the credentials. For http that is
  // 200 and true. For https it is 500 and false, because the tunnel offers no TLS.
  struct Scheme {
    const char* url;
    int passedStatus;
    bool passedResult;
  };
  static constexpr Scheme kSchemes[] = {
      {"http://updates.zorvat.invalid/version/Zorvat", 200, true},
      {"https://updates.zorvat.invalid/version/Zorvat", 500, false},
  };

  test::TempDir config_;
  // Members initialize in declaration order. config_ must come before this line, which uses its
  // path. proxy_ must come before system_, which uses its port. Pointing XDG_CONFIG_HOME at the
  // temporary directory keeps the ini files inside it.
  test::ScopedEnv configHome_{"XDG_CONFIG_HOME", config_.Path().c_str()};
  LoopbackHttpServer proxy_{[](const std::string& request) {
    // Any request without exactly these credentials gets a 407 and a challenge, a CONNECT
    // included.
    if (request.find("\r\nProxy-Authorization: Basic YWxpOnNlY3JldA==\r\n") == std::string::npos) {
      return HttpResponse(407, "who?", "Proxy-Authenticate: Basic realm=\"x\"\r\n");
    }
    // With credentials accepted, a CONNECT gets a bare 200. The client would then begin TLS, which
    // this server never speaks.
    if (request.starts_with("CONNECT ")) return std::string("HTTP/1.0 200 Connection established\r\n\r\n");
    return HttpResponse(200, "1.53");
  }};
  fake::FakeProxySource system_{{"127.0.0.1", std::to_string(proxy_.Port())}};
  ScopedBackend<ProxySource> systemProxy_{system_};
};

// The first prompt arrives with empty fields and is answered with a wrong password. The second
// arrives with the previous user and password filled in and is answered with the right one.
TEST_F(ProxyCredentials, AreAskedUntilTheProxyTakesThemAndUsedWithoutAskingAtTheNextStart) {
  for (const Scheme& scheme : kSchemes) {
    SCOPED_TRACE(scheme.url);
    fake::FakeSecretStore secrets;
    const std::size_t before = proxy_.Requests().size();
    std::vector<std::string> asked;
    UpdateHttpClient http(secrets, [&](const std::string& caption, std::string& user, std::string& password) {
      asked.push_back(caption + ":" + user + ":" + password);
      user = "ali";
      password = asked.size() == 1 ? "wrong" : "secret";
      return true;
    });
    EXPECT_EQ(http.GetUrl(scheme.url), scheme.passedResult);
    EXPECT_EQ(http.ResultCode, scheme.passedStatus);
    EXPECT_EQ(asked, (std::vector<std::string>{"Proxy authentication::", "Proxy authentication:ali:wrong"}));
    // Three requests go out: one with no credentials, one with the wrong password, and one with
    // the right one. Each 407 leads to exactly one prompt.
    EXPECT_EQ(proxy_.Requests().size(), before + 3);
    // Kept in the secret store, and in no file of the program's settings.
    EXPECT_EQ(secrets.Lookup(kUpdateProxyUserSecret).Value(), "ali");
    EXPECT_EQ(secrets.Lookup(kUpdateProxyPasswordSecret).Value(), "secret");
    // The first and last program ini files and the settings file are searched for the password
    // text; none may hold it.
    const std::vector<std::string> iniFiles = GetProgramIniFiles();
    EXPECT_EQ(test::FilesHolding({iniFiles.front(), iniFiles.back(), GetSettingsFileName()}, "secret"),
              std::vector<std::string>{});

    // A new client on the same store, whose prompt fails the test if it is called, proves that the
    // stored credentials are used as they are.
    UpdateHttpClient nextStart(secrets, [](const std::string&, std::string&, std::string&) -> bool {
      ADD_FAILURE() << "asked again";
      return false;
    });
    EXPECT_EQ(nextStart.GetUrl(scheme.url), scheme.passedResult);
    EXPECT_EQ(nextStart.ResultCode, scheme.passedStatus);
  }
}

TEST_F(ProxyCredentials, AreReadFromTheStoreOnceForEveryCheckOfTheRun) {
  fake::FakeSecretStore secrets;
  secrets.Store(kUpdateProxyUserSecret, "ali");
  secrets.Store(kUpdateProxyPasswordSecret, "secret");
  UpdateHttpClient http(secrets, nullptr);
  for (int check = 0; check < 3; ++check) {
    ASSERT_TRUE(http.GetUrl("http://updates.zorvat.invalid/version/Zorvat"));
    EXPECT_EQ(http.ResultCode, 200);
  }
  // One lookup each for user and password, across three checks on one client. The client keeps
  // what it read for the rest of the run.
  EXPECT_EQ(secrets.Lookups(), 2);
}

TEST_F(ProxyCredentials, CancelledLeavesThe407AndKeepsNothing) {
  for (const Scheme& scheme : kSchemes) {
    SCOPED_TRACE(scheme.url);
    fake::FakeSecretStore secrets;
    int asked = 0;
    UpdateHttpClient http(secrets, [&](const std::string&, std::string& user, std::string&) {
      user = "typed";
      // The first prompt continues (1 < 2) with an empty password, which the proxy refuses. The
      // second prompt cancels, and the last 407 becomes the result while GetUrl stays true.
      return ++asked < 2;
    });
    EXPECT_TRUE(http.GetUrl(scheme.url));
    EXPECT_EQ(http.ResultCode, 407);
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(secrets.Secrets().empty());
  }
}

TEST_F(ProxyCredentials, AUserNameSetInTheProgramIniFileIsTheFirstOffered) {
  // The ini file's directory under the temporary config home does not exist yet, so it is created
  // first. The user written there then fills the prompt's user field.
  std::filesystem::create_directories(std::filesystem::path(GetProgramIniFiles().back()).parent_path());
  IniFile(GetProgramIniFiles().back()).WriteString("Proxy", "User", "ali");
  for (const Scheme& scheme : kSchemes) {
    SCOPED_TRACE(scheme.url);
    fake::FakeSecretStore secrets;
    std::string offered;
    UpdateHttpClient http(secrets, [&](const std::string&, std::string& user, std::string& password) {
      offered = user;
      password = "secret";
      return true;
    });
    EXPECT_EQ(http.GetUrl(scheme.url), scheme.passedResult);
    EXPECT_EQ(offered, "ali");
    EXPECT_EQ(http.ResultCode, scheme.passedStatus);
  }
}

}  // namespace
}  // namespace zorvat
