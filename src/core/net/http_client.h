#pragma once
// The HTTP client of the network services: one GET at a time over HTTP/1.0, through a proxy
// or direct, with the headers both services put on the wire and nothing else.

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace zorvat {

class HttpClient {
 public:
  HttpClient();
  virtual ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // Empty host: a direct connection.
  std::string ProxyHost;
  std::string ProxyPort = "8080";
  // Sent as Basic proxy credentials when the user is not empty.
  std::string ProxyUser;
  std::string ProxyPass;
  // The longest wait, in milliseconds, for the connection and for each read from it.
  int Timeout = 90000;
  bool KeepAlive = true;
  // The value of the "Keep-Alive:" header, in seconds.
  int KeepAliveTimeout = 300;
  std::string UserAgent;

  // The status of the last response; 500 when none arrived.
  int ResultCode = 500;
  // The whole body of the last response.
  std::string Document;
  // The body length the last response announced ("Content-Length"); 0 when it announced none.
  std::int64_t DownloadSize = 0;
  // The longest body taken. A response that announces or sends more ends the request: it then
  // fails with DocumentTooLarge set and no body.
  std::int64_t MaxDocumentSize = 1 << 20;
  bool DocumentTooLarge = false;
  // Called on the requesting thread each time body bytes arrive. What it throws ends the
  // request and comes out of HTTPMethod.
  std::function<void()> OnStatus;

  // Sends the request and reads the whole response. True when the exchange went through
  // without a connection error, whatever the status.
  bool HTTPMethod(std::string_view method, const std::string& url);
  // Forgets the last response; the cookies and the proxy stay.
  void Clear();
  // From any thread: the request under way fails within about a second, and so does every
  // later one. For an end that must not wait out a time-out.
  void Abort() { aborted_ = true; }
  bool Aborted() const { return aborted_; }

 private:
  struct Transfer;
  // False when the response cannot be taken (its announced body is too large).
  bool TakeHeader(std::string_view line, const std::string& server);

  // Per server ("host:port", through a proxy prefixed with the proxy): a cookie goes back only
  // to the one that set it, never to another server or past the proxy that answered.
  std::map<std::string, std::map<std::string, std::string>> cookies_;
  std::atomic<bool> aborted_{false};
};

// "Zorvat/" and the program's version.
std::string DefaultUserAgent();

// `text` with every byte that `escaped` picks written as '%' and two upper-case hexadecimal
// digits.
std::string PercentEscape(std::string_view text, bool (*escaped)(unsigned char byte));

}  // namespace zorvat
