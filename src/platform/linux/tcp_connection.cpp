/*
 * Opens nonblocking IPv4 TCP connections and sends bytes on them. ConnectTcp starts the connect,
 * waits for writability through PollStoppable while it is in progress, and then reads SO_ERROR to
 * learn the outcome. The LinuxTcpConnection that results owns the socket, turns each send failure
 * into a TcpError naming the address and port, and drains unread input before the descriptor
 * closes.
 */
#include "platform/tcp_connection.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <string>

#include "platform/linux/stoppable_poll.h"
#include "platform/linux/unique_fd.h"

namespace zorvat {
namespace {

using linux_backend::UniqueFd;

constexpr int kSendPatienceMs = 5000;

std::string Where(const Ipv4Address& address, std::uint16_t port) {
  return address.ToString() + ":" + std::to_string(port);
}

[[noreturn]] void Fail(const std::string& what, const Ipv4Address& address, std::uint16_t port, int error) {
  throw TcpError(what + " " + Where(address, port) + " failed: " + std::strerror(error));
}

class LinuxTcpConnection final : public TcpConnection {
 public:
  LinuxTcpConnection(UniqueFd fd, const Ipv4Address& address, std::uint16_t port)
      : fd_(std::move(fd)), address_(address), port_(port) {}

  ~LinuxTcpConnection() override {
    // Unread input would make the close a reset, which may take the last bytes sent with it;
    // emptied, the close is an orderly one.
    std::array<char, 4096> unread{};
    // MSG_DONTWAIT keeps the drain from blocking, and the loop ends on no data, end of stream or
    // any error.
    while (::recv(fd_.Get(), unread.data(), unread.size(), MSG_DONTWAIT) > 0) {
    }
  }

  void Send(std::string_view bytes) override {
    while (!bytes.empty()) {
      // MSG_NOSIGNAL makes a closed peer show up as EPIPE, thrown below, rather than as SIGPIPE.
      const ssize_t sent = ::send(fd_.Get(), bytes.data(), bytes.size(), MSG_NOSIGNAL);
      if (sent < 0 && errno == EINTR) continue;
      if (sent < 0 && errno == EAGAIN) {
        // A peer that takes nothing for this long has stopped reading.
        pollfd ready{fd_.Get(), POLLOUT, 0};
        // Only a timeout throws here; once poll returns otherwise, the loop tries send again.
        if (::poll(&ready, 1, kSendPatienceMs) == 0) Fail("Sending to", address_, port_, ETIMEDOUT);
        continue;
      }
      if (sent < 0) Fail("Sending to", address_, port_, errno);
      // A partial send drops only the bytes already taken, and the loop sends the rest.
      bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
  }

 private:
  UniqueFd fd_;
  Ipv4Address address_;
  std::uint16_t port_;
};

}  // namespace

std::unique_ptr<TcpConnection> ConnectTcp(const Ipv4Address& address, std::uint16_t port,
                                          std::chrono::milliseconds timeout, const std::stop_token& stop) {
  UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (!fd.Valid()) Fail("A socket for", address, port, errno);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  to.sin_addr.s_addr = htonl(address.value);
  if (::connect(fd.Get(), reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0) {
    if (errno != EINPROGRESS) Fail("Connecting to", address, port, errno);
    const int polled = linux_backend::PollStoppable(fd.Get(), POLLOUT, timeout, stop);
    if (polled < 0) Fail("Connecting to", address, port, errno);
    // PollStoppable's 0 covers both a stop and a timeout, so the token decides between ECANCELED
    // and ETIMEDOUT.
    if (polled == 0) Fail("Connecting to", address, port, stop.stop_requested() ? ECANCELED : ETIMEDOUT);
    int error = 0;
    socklen_t size = sizeof error;
    ::getsockopt(fd.Get(), SOL_SOCKET, SO_ERROR, &error, &size);
    // Writability only shows the attempt is over; SO_ERROR tells whether it succeeded, for example
    // ECONNREFUSED when nothing listens on the port.
    if (error != 0) Fail("Connecting to", address, port, error);
  }
  return std::make_unique<LinuxTcpConnection>(std::move(fd), address, port);
}

}  // namespace zorvat
