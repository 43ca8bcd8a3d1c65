#pragma once
// An HTTP server on loopback written for the tests: it records the bytes of every request head
// and answers each with the raw bytes a handler gives, then closes the connection. A handler
// that gives nothing leaves the request unanswered (the connection stays open until the
// server ends).

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace zorvat::test {

class LoopbackHttpServer {
 public:
  using Handler = std::function<std::optional<std::string>(const std::string& request)>;

  explicit LoopbackHttpServer(Handler handler);
  ~LoopbackHttpServer();
  LoopbackHttpServer(const LoopbackHttpServer&) = delete;
  LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

  int Port() const { return port_; }
  // "127.0.0.1:port".
  std::string Address() const;
  // Each request's head, from the request line to the empty line, in arrival order.
  std::vector<std::string> Requests() const;
  // Waits up to `seconds` for at least `count` requests.
  bool WaitForRequests(std::size_t count, double seconds) const;

 private:
  void Serve();
  void Answer(int connection);

  Handler handler_;
  int listener_ = -1;
  int stopFd_ = -1;
  int port_ = 0;
  mutable std::mutex mutex_;
  std::vector<std::string> requests_;
  std::thread thread_;
};

// A complete response: the status line, the headers given, then the body.
std::string HttpResponse(int status, const std::string& body, const std::string& headers = "");
// The same body sent in chunks of `chunkSize` bytes.
std::string ChunkedResponse(int status, const std::string& body, std::size_t chunkSize);

}  // namespace zorvat::test
