/*
 * Binds port 23 inside the namespace, then runs one thread that accepts connections and serves
 * them one after another. The bytes of each connection are appended to its own entry under the
 * mutex. When a session ends, a closed count goes up and any ClosedSessions waiter is woken. Both
 * loops wait on stop_ in 50 ms poll slices, so the destructor's join returns within about one
 * slice.
 */
#include "support/modem_stand_in.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <array>
#include <stdexcept>

namespace zorvat::test {
namespace {

using linux_backend::UniqueFd;

constexpr int kTelnetPort = 23;
// This bounds how long the thread takes to notice stop_.
constexpr int kPollMs = 50;

// Readable within the poll slice; false on time-out.
bool Readable(int fd) {
  pollfd ready{fd, POLLIN, 0};
  return ::poll(&ready, 1, kPollMs) > 0;
}

}  // namespace

ModemStandIn::ModemStandIn(const NetworkNamespace& ns, std::string greeting,
                           std::function<void(const std::string&)> received)
    : greeting_(std::move(greeting)), received_(std::move(received)) {
  // Made inside the namespace, the socket stays in it after Run's thread has ended.
  ns.Run([&] {
    listener_.Reset(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    const int on = 1;
    ::setsockopt(listener_.Get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(kTelnetPort);
    ::inet_pton(AF_INET, ns.Address().c_str(), &at.sin_addr);
    if (::bind(listener_.Get(), reinterpret_cast<const sockaddr*>(&at), sizeof at) != 0 ||
        ::listen(listener_.Get(), 16) != 0) {
      throw std::runtime_error("the modem stand-in cannot listen at " + ns.Address());
    }
  });
  thread_ = std::thread([this] { Serve(); });
}

ModemStandIn::~ModemStandIn() {
  stop_ = true;
  thread_.join();
}

void ModemStandIn::Serve() {
  while (!stop_) {
    if (!Readable(listener_.Get())) continue;
    // A second connection waits in the backlog until the current session ends.
    UniqueFd connection(::accept4(listener_.Get(), nullptr, nullptr, SOCK_CLOEXEC));
    if (connection.Valid()) Session(std::move(connection));
  }
}

void ModemStandIn::Session(UniqueFd connection) {
  std::size_t index = 0;
  {
    const std::lock_guard lock(mutex_);
    // The entry exists before the greeting is sent, so Sessions shows an empty string for a
    // connection that has sent nothing.
    index = sessions_.size();
    sessions_.emplace_back();
  }
  if (!greeting_.empty()) ::send(connection.Get(), greeting_.data(), greeting_.size(), MSG_NOSIGNAL);
  std::array<char, 4096> buffer{};
  while (!stop_) {
    if (!Readable(connection.Get())) continue;
    const ssize_t size = ::recv(connection.Get(), buffer.data(), buffer.size(), 0);
    // Zero means the client has closed the connection; an error also ends the session.
    if (size <= 0) break;
    std::string bytes;
    {
      const std::lock_guard lock(mutex_);
      sessions_[index].append(buffer.data(), static_cast<std::size_t>(size));
      // A copy is taken under the lock and the callback runs outside it, so the callback may call
      // Sessions. Each call gets the whole connection so far, for example "ab" and then "abc".
      bytes = sessions_[index];
    }
    if (received_) received_(bytes);
  }
  const std::lock_guard lock(mutex_);
  // Sessions ended by stop_ or by an error count here too, not only those the client closed.
  ++closed_;
  changed_.notify_all();
}

std::vector<std::string> ModemStandIn::Sessions() const {
  const std::lock_guard lock(mutex_);
  return sessions_;
}

std::vector<std::string> ModemStandIn::ClosedSessions(std::size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  // The sessions are returned whether or not the count was reached, so the caller cannot tell that
  // the timeout passed.
  changed_.wait_for(lock, timeout, [&] { return closed_ >= count; });
  return sessions_;
}

}  // namespace zorvat::test
