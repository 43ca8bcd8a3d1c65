/*
 * Binds a listener on a free loopback port, then runs one thread that accepts connections and
 * serves them one at a time. For each connection it reads the request head, records it under the
 * mutex, and sends back what the handler returns. Requests and WaitForRequests read that record
 * from other threads through the same mutex. The destructor writes to an eventfd that every poll
 * in the thread also watches, so a single write ends the thread whether it is idle or inside a
 * connection.
 */
#include "support/loopback_http.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

namespace zorvat::test {

LoopbackHttpServer::LoopbackHttpServer(Handler handler) : handler_(std::move(handler)) {
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  // sin_port stays 0, so bind takes any free port and getsockname reads back the one chosen. A
  // failed socket call is caught first, before bind sees the negative descriptor.
  if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener_, 16) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    throw std::runtime_error("the test's HTTP server could not listen on loopback");
  }
  port_ = ntohs(address.sin_port);
  // The counter starts at zero, so the eventfd is not readable until the destructor writes to it.
  stopFd_ = ::eventfd(0, EFD_CLOEXEC);
  // Started last, since Serve reads listener_ and stopFd_.
  thread_ = std::thread([this] { Serve(); });
}

LoopbackHttpServer::~LoopbackHttpServer() {
  const std::uint64_t one = 1;
  // Nothing reads the counter back, so it stays nonzero and every later poll in the thread sees it
  // readable.
  [[maybe_unused]] const ssize_t n = ::write(stopFd_, &one, sizeof one);
  // Joined before the descriptors the thread polls are closed.
  thread_.join();
  ::close(listener_);
  ::close(stopFd_);
}

std::string LoopbackHttpServer::Address() const { return "127.0.0.1:" + std::to_string(port_); }

std::vector<std::string> LoopbackHttpServer::Requests() const {
  const std::lock_guard lock(mutex_);
  return requests_;
}

bool LoopbackHttpServer::WaitForRequests(std::size_t count, double seconds) const {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  // A count of 0 returns true at once.
  while (Requests().size() < count) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

void LoopbackHttpServer::Serve() {
  while (true) {
    pollfd fds[2] = {{listener_, POLLIN, 0}, {stopFd_, POLLIN, 0}};
    // A failed poll, such as one cut short by a signal, is simply retried.
    if (::poll(fds, 2, -1) < 0) continue;
    // Stop is checked before accept, so a connection still waiting is never taken once stop is
    // signalled.
    if (fds[1].revents != 0) return;
    const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) continue;
    Answer(connection);
    ::close(connection);
  }
}

void LoopbackHttpServer::Answer(int connection) {
  std::string head;
  char buffer[4096];
  // Any bytes after the blank line that came in the same read, such as the start of a body, stay
  // in the recorded head.
  while (head.find("\r\n\r\n") == std::string::npos) {
    pollfd fds[2] = {{connection, POLLIN, 0}, {stopFd_, POLLIN, 0}};
    // Five seconds without a byte, or the stop signal, drops the connection before anything is
    // recorded.
    if (::poll(fds, 2, 5000) <= 0 || fds[1].revents != 0) return;
    const ssize_t n = ::read(connection, buffer, sizeof buffer);
    if (n <= 0) return;
    head.append(buffer, static_cast<std::size_t>(n));
  }
  {
    const std::lock_guard lock(mutex_);
    requests_.push_back(head);
  }
  // The head is recorded before the handler runs, so a waiting test may see a request before it is
  // answered.
  const std::optional<std::string> response = handler_(head);
  if (!response) {
    // Unanswered: held until the client gives up or the server ends.
    pollfd fds[2] = {{connection, POLLIN, 0}, {stopFd_, POLLIN, 0}};
    // Bytes are read and thrown away until the peer closes, an error occurs or stop is signalled.
    // Because connections are served one at a time, every later connection waits until then.
    while (::poll(fds, 2, -1) > 0 && fds[1].revents == 0 && ::read(connection, buffer, sizeof buffer) > 0) {
    }
    return;
  }
  std::size_t sent = 0;
  while (sent < response->size()) {
    // MSG_NOSIGNAL turns a peer that has closed into a failed send rather than SIGPIPE; the rest
    // of the response is then dropped.
    const ssize_t n = ::send(connection, response->data() + sent, response->size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return;
    sent += static_cast<std::size_t>(n);
  }
}

// Each header given must end in CRLF. For example, status 200, body "ok" and headers "A: b\r\n"
// give "HTTP/1.0 200 X\r\nA: b\r\nContent-Length: 2\r\n\r\nok".
std::string HttpResponse(int status, const std::string& body, const std::string& headers) {
  return "HTTP/1.0 " + std::to_string(status) + " X\r\n" + headers + "Content-Length: " + std::to_string(body.size()) +
         "\r\n\r\n" + body;
}

std::string ChunkedResponse(int status, const std::string& body, std::size_t chunkSize) {
  char size[32];
  std::string out = "HTTP/1.1 " + std::to_string(status) + " X\r\nTransfer-Encoding: chunked\r\n\r\n";
  for (std::size_t at = 0; at < body.size(); at += chunkSize) {
    const std::string chunk = body.substr(at, chunkSize);
    // Chunk sizes are written in hex. A 10-byte body in chunks of 4 gives chunks of 4, 4 and 2
    // bytes, then the last chunk, "0\r\n\r\n". An empty body gives only that last chunk.
    std::snprintf(size, sizeof size, "%zx\r\n", chunk.size());
    out += size + chunk + "\r\n";
  }
  return out + "0\r\n\r\n";
}

}  // namespace zorvat::test
