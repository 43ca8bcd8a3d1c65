#include "core/net/http_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <exception>
#include <mutex>
#include <vector>

#include "core/error.h"
#include "core/settings/paths.h"
#include "core/text.h"
#include "platform/base64.h"

namespace zorvat {
namespace {

void InitCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) throw Error("zorvat: the HTTP library could not start");
  });
}

struct CurlDeleter {
  void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
struct HeaderListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

struct UrlParts {
  std::string scheme = "http";
  std::string host;
  std::string port;
  std::string pathAndQuery = "/";
};

// "scheme://host:port/path?query", every part but the host optional; the path and query are
// kept byte for byte.
UrlParts SplitUrl(std::string_view url) {
  UrlParts parts;
  if (const auto colon = url.find("://"); colon != std::string_view::npos) {
    parts.scheme = std::string(url.substr(0, colon));
    url.remove_prefix(colon + 3);
  }
  std::transform(parts.scheme.begin(), parts.scheme.end(), parts.scheme.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  const std::size_t pathStart = std::min(url.find('/'), url.find('?'));
  std::string_view authority = url.substr(0, pathStart);
  if (pathStart != std::string_view::npos) {
    parts.pathAndQuery = std::string(url.substr(pathStart));
    if (parts.pathAndQuery.front() == '?') parts.pathAndQuery.insert(0, "/");
  }
  if (const auto at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
  const auto closing = authority.rfind(']');
  const auto colon = authority.rfind(':');
  if (colon != std::string_view::npos && (closing == std::string_view::npos || colon > closing)) {
    parts.port = std::string(authority.substr(colon + 1));
    authority = authority.substr(0, colon);
  }
  parts.host = std::string(authority);
  if (parts.port.empty()) parts.port = parts.scheme == "https" ? "443" : "80";
  return parts;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() &&
         std::equal(prefix.begin(), prefix.end(), text.begin(),
                    [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b)); });
}

}  // namespace

// What the library's callbacks reach during one request. Nothing thrown may pass through the
// library's C frames: a callback keeps what was thrown, ends the transfer, and HTTPMethod
// throws it again once the library has returned.
struct HttpClient::Transfer {
  HttpClient& client;
  const std::string& server;
  std::exception_ptr thrown;

  template <typename Step>
  std::size_t Guarded(std::size_t taken, Step step) {
    try {
      return step() ? taken : 0;
    } catch (...) {
      thrown = std::current_exception();
      return 0;
    }
  }
  static std::size_t Body(char* data, std::size_t size, std::size_t count, void* self) {
    auto& transfer = *static_cast<Transfer*>(self);
    HttpClient& client = transfer.client;
    return transfer.Guarded(size * count, [&] {
      if (static_cast<std::int64_t>(client.Document.size() + size * count) > client.MaxDocumentSize) {
        client.DocumentTooLarge = true;
        return false;
      }
      client.Document.append(data, size * count);
      if (client.OnStatus) client.OnStatus();
      return true;
    });
  }
  static std::size_t Header(char* data, std::size_t size, std::size_t count, void* self) {
    auto& transfer = *static_cast<Transfer*>(self);
    return transfer.Guarded(size * count,
                            [&] { return transfer.client.TakeHeader(std::string_view(data, size * count), transfer.server); });
  }
  static int Progress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<Transfer*>(self)->client.aborted_ ? 1 : 0;
  }
};

HttpClient::HttpClient() : UserAgent(DefaultUserAgent()) { InitCurlOnce(); }

HttpClient::~HttpClient() = default;

std::string PercentEscape(std::string_view text, bool (*escaped)(unsigned char byte)) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (!escaped(byte)) {
      out += c;
      continue;
    }
    out += '%';
    out += kHex[byte >> 4];
    out += kHex[byte & 0x0f];
  }
  return out;
}

std::string DefaultUserAgent() { return "Zorvat/" + GetFileVersion(false); }

void HttpClient::Clear() {
  ResultCode = 500;
  Document.clear();
  DownloadSize = 0;
  DocumentTooLarge = false;
}

bool HttpClient::TakeHeader(std::string_view line, const std::string& server) {
  line = TrimControls(line);
  if (StartsWithNoCase(line, "HTTP/")) {
    // A new status line: an interim answer's headers are not the response's.
    DownloadSize = 0;
    return true;
  }
  if (StartsWithNoCase(line, "Content-Length:")) {
    const std::string_view value = TrimControls(line.substr(15));
    std::int64_t size = 0;
    for (const char c : value) {
      if (c < '0' || c > '9') return true;
      // More than the limit is refused before it could pass what a number holds.
      if (size > (MaxDocumentSize - (c - '0')) / 10) {
        DocumentTooLarge = true;
        return false;
      }
      size = size * 10 + (c - '0');
    }
    DownloadSize = size;
  } else if (StartsWithNoCase(line, "Set-Cookie:")) {
    std::string_view cookie = TrimControls(line.substr(11));
    cookie = cookie.substr(0, cookie.find(';'));
    const auto equals = cookie.find('=');
    if (equals == std::string_view::npos || equals == 0) return true;
    cookies_[server][std::string(TrimControls(cookie.substr(0, equals)))] =
        std::string(TrimControls(cookie.substr(equals + 1)));
  }
  return true;
}

bool HttpClient::HTTPMethod(std::string_view method, const std::string& url) {
  Clear();
  if (aborted_) return false;
  const std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
  if (!curl) return false;
  CURL* const handle = curl.get();
  const UrlParts parts = SplitUrl(url);
  const bool viaProxy = !ProxyHost.empty();
  const bool tunnelled = viaProxy && parts.scheme != "http";
  // The request line is ours too: the path and query as given, and through a proxy the
  // absolute form with the port always written. A plain HTTP proxy is then spoken to as the
  // server it is; only a tunnel needs the library's proxy support.
  const std::string server = parts.scheme + "://" + parts.host + ":" + parts.port;
  const std::string connectTo = viaProxy && !tunnelled ? "http://" + ProxyHost + ":" + ProxyPort + "/" : server + "/";
  const std::string requestTarget = viaProxy && !tunnelled ? server + parts.pathAndQuery : parts.pathAndQuery;

  // Every header is ours, in our order: the library adds none of its own.
  std::vector<std::string> headers;
  headers.push_back("Host: " + parts.host + (parts.port == "80" ? "" : ":" + parts.port));
  if (viaProxy && !tunnelled && !ProxyUser.empty()) {
    headers.push_back("Proxy-Authorization: Basic " + ToBase64(ProxyUser + ":" + ProxyPass));
  }
  if (KeepAlive) {
    headers.push_back("Keep-Alive: " + std::to_string(KeepAliveTimeout));
    headers.push_back(viaProxy && !tunnelled ? "Proxy-Connection: keep-alive" : "Connection: keep-alive");
  }
  headers.push_back("User-Agent: " + UserAgent);
  // Whose cookies these are: the server's as reached this way. Through a proxy an answer (a
  // refusal, an error page) may be the proxy's own, so what came that way stays on that way.
  std::string answering = parts.host + ":" + parts.port;
  std::transform(answering.begin(), answering.end(), answering.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (viaProxy) answering = ProxyHost + ":" + ProxyPort + " " + answering;
  if (const auto jar = cookies_.find(answering); jar != cookies_.end() && !jar->second.empty()) {
    std::string cookies = "Cookie: ";
    for (const auto& [name, value] : jar->second) {
      if (cookies.size() > 8) cookies += "; ";
      cookies += name + "=" + value;
    }
    headers.push_back(cookies);
  }
  headers.emplace_back("Accept:");
  std::unique_ptr<curl_slist, HeaderListDeleter> list;
  for (const std::string& header : headers) {
    curl_slist* const longer = curl_slist_append(list.get(), header.c_str());
    if (longer == nullptr) return false;
    static_cast<void>(list.release());
    list.reset(longer);
  }

  Transfer transfer{*this, answering, nullptr};
  const long timeoutSeconds = std::max(1L, static_cast<long>((Timeout + 999) / 1000));
  curl_easy_setopt(handle, CURLOPT_URL, connectTo.c_str());
  curl_easy_setopt(handle, CURLOPT_REQUEST_TARGET, requestTarget.c_str());
  curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, std::string(method).c_str());
  curl_easy_setopt(handle, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_0));
  curl_easy_setopt(handle, CURLOPT_PATH_AS_IS, 1L);
  curl_easy_setopt(handle, CURLOPT_HTTPHEADER, list.get());
  curl_easy_setopt(handle, CURLOPT_FORBID_REUSE, 1L);
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(Timeout));
  // No byte for the whole time-out ends the request.
  curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, timeoutSeconds);
  curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
  // Only the proxy set here: never one from the environment.
  const std::string proxy = tunnelled ? "http://" + ProxyHost + ":" + ProxyPort : std::string();
  curl_easy_setopt(handle, CURLOPT_PROXY, proxy.c_str());
  // Through a tunnel our headers are the server's, and the proxy's credentials the proxy's alone;
  // the proxy's own answer to the tunnel is not the server's response.
  if (tunnelled) {
    curl_easy_setopt(handle, CURLOPT_HEADEROPT, static_cast<long>(CURLHEADER_SEPARATE));
    curl_easy_setopt(handle, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  }
  if (tunnelled && !ProxyUser.empty()) {
    curl_easy_setopt(handle, CURLOPT_PROXYAUTH, static_cast<long>(CURLAUTH_BASIC));
    curl_easy_setopt(handle, CURLOPT_PROXYUSERNAME, ProxyUser.c_str());
    curl_easy_setopt(handle, CURLOPT_PROXYPASSWORD, ProxyPass.c_str());
  }
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &Transfer::Body);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, &Transfer::Header);
  curl_easy_setopt(handle, CURLOPT_HEADERDATA, &transfer);
  curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, &Transfer::Progress);
  curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &transfer);

  const CURLcode result = curl_easy_perform(handle);
  if (transfer.thrown) std::rethrow_exception(transfer.thrown);
  if (DocumentTooLarge) {
    Document.clear();
    Document.shrink_to_fit();
    return false;
  }
  long status = 0;
  curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
  long tunnelStatus = 0;
  curl_easy_getinfo(handle, CURLINFO_HTTP_CONNECTCODE, &tunnelStatus);
  // A proxy that refused the tunnel (407 wants credentials) answered: that answer is the result.
  if (status <= 0 && tunnelStatus >= 300) {
    ResultCode = static_cast<int>(tunnelStatus);
    return true;
  }
  ResultCode = status > 0 ? static_cast<int>(status) : 500;
  return result == CURLE_OK;
}

}  // namespace zorvat
