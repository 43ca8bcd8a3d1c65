/*
 * Sends one ICMP echo request at a time on an IPv4 socket and waits for the matching reply, up to
 * a timeout or a stop request. On a datagram socket the kernel sets the identifier, delivers only
 * this socket's replies and queues errors. A raw socket sees the host's ICMP traffic, so it
 * matches replies and quoted errors itself. The kindless OpenIcmpEchoSocket tries datagram first,
 * then raw. Sequence numbers come from one counter that all sockets share.
 */
#include "platform/icmp_echo.h"

#include <arpa/inet.h>
#include <linux/errqueue.h>
#include <linux/icmp.h>
#include <netinet/in.h>
#include <netinet/ip.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "platform/linux/stoppable_poll.h"
#include "platform/linux/unique_fd.h"

namespace zorvat {
namespace {

using linux_backend::UniqueFd;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr std::uint8_t kEchoReply = 0;
constexpr std::uint8_t kEchoRequest = 8;
constexpr std::size_t kIcmpHeader = 8;

// fetch_add gives concurrent requests distinct numbers; the 16-bit counter wraps from 65535 to 0.
std::atomic<std::uint16_t> NextSequence{1};

std::string Reason(int error) { return std::strerror(error); }

// Sums big-endian 16-bit words, padding an odd last byte with zero, folds carries back in, then
// complements. Example: a sum of 0x2ABCD folds to 0xABCF, giving 0x5430.
std::uint16_t Checksum(const std::vector<std::uint8_t>& packet) {
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i + 1 < packet.size(); i += 2) sum += static_cast<std::uint32_t>(packet[i] << 8 | packet[i + 1]);
  if (packet.size() % 2 != 0) sum += static_cast<std::uint32_t>(packet.back() << 8);
  while ((sum >> 16) != 0) sum = (sum & 0xffff) + (sum >> 16);
  return static_cast<std::uint16_t>(~sum);
}

std::vector<std::uint8_t> EchoPacket(std::uint16_t id, std::uint16_t sequence, std::size_t dataSize) {
  // Zero-filled, so the code byte and the checksum field are zero while the checksum is computed.
  std::vector<std::uint8_t> packet(kIcmpHeader + dataSize);
  packet[0] = kEchoRequest;
  packet[4] = static_cast<std::uint8_t>(id >> 8);
  packet[5] = static_cast<std::uint8_t>(id);
  packet[6] = static_cast<std::uint8_t>(sequence >> 8);
  packet[7] = static_cast<std::uint8_t>(sequence);
  for (std::size_t i = 0; i < dataSize; ++i) packet[kIcmpHeader + i] = static_cast<std::uint8_t>('a' + i % 23);
  const std::uint16_t sum = Checksum(packet);
  packet[2] = static_cast<std::uint8_t>(sum >> 8);
  packet[3] = static_cast<std::uint8_t>(sum);
  return packet;
}

std::uint16_t Word(const std::uint8_t* bytes) { return static_cast<std::uint16_t>(bytes[0] << 8 | bytes[1]); }

// What one received ICMP message means for the request under way.
enum class Verdict { Other, Reply, Failed };

class LinuxIcmpEcho final : public IcmpEchoSocket {
 public:
  LinuxIcmpEcho(UniqueFd fd, IcmpSocketKind kind) : fd_(std::move(fd)), kind_(kind) {}

  IcmpSocketKind Kind() const override { return kind_; }

  std::optional<Clock::duration> Echo(const EchoRequest& request, std::stop_token stop) override {
    // Set on every request, since one socket serves requests with different TTLs.
    const int ttl = request.timeToLive;
    if (::setsockopt(fd_.Get(), IPPROTO_IP, IP_TTL, &ttl, sizeof ttl) != 0) return std::nullopt;
    const std::uint16_t sequence = NextSequence.fetch_add(1);
    // A datagram socket's identifier is its port, which the system sets.
    const std::uint16_t id = static_cast<std::uint16_t>(::getpid());
    const std::vector<std::uint8_t> packet = EchoPacket(id, sequence, request.dataSize);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(request.to.value);
    const Clock::time_point sent = Clock::now();
    if (::sendto(fd_.Get(), packet.data(), packet.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to) < 0) {
      return std::nullopt;
    }
    const Clock::time_point deadline = sent + request.timeout;
    for (;;) {
      // Rounded up, so 0.3 ms left waits 1 ms instead of 0.
      const auto left = std::chrono::ceil<milliseconds>(deadline - Clock::now());
      const int revents = linux_backend::PollStoppable(fd_.Get(), POLLIN, left, stop);
      if (revents <= 0) return std::nullopt;  // no reply in time, stopped, or the wait failed
      // An error the system queued for this socket (unreachable, time exceeded): no reply.
      if ((revents & POLLERR) != 0) {
        DiscardError();
        return std::nullopt;
      }
      // An unrelated message loops back to poll with whatever is left of the same deadline.
      switch (Receive(request.to, id, sequence)) {
        case Verdict::Reply:
          // The round trip counts until the reply is read, not until it arrived.
          return Clock::now() - sent;
        case Verdict::Failed:
          return std::nullopt;
        case Verdict::Other:
          break;
      }
    }
  }

 private:
  Verdict Receive(const Ipv4Address& to, std::uint16_t id, std::uint16_t sequence) const {
    // A longer message is truncated to this size.
    std::array<std::uint8_t, 1500> buffer{};
    sockaddr_in from{};
    socklen_t fromSize = sizeof from;
    const ssize_t size = ::recvfrom(fd_.Get(), buffer.data(), buffer.size(), MSG_DONTWAIT,
                                    reinterpret_cast<sockaddr*>(&from), &fromSize);
    // Non-blocking: a message that poll reported but that is already gone counts as nothing, not
    // as a failure.
    if (size < 0) return errno == EAGAIN || errno == EINTR ? Verdict::Other : Verdict::Failed;
    const auto length = static_cast<std::size_t>(size);
    // A datagram socket's data starts at the ICMP header; a raw socket's data starts at the IP
    // header.
    if (kind_ == IcmpSocketKind::Datagram) {
      // The system hands this socket only the replies to its own requests.
      if (length < kIcmpHeader || buffer[0] != kEchoReply) return Verdict::Other;
      return Word(&buffer[6]) == sequence ? Verdict::Reply : Verdict::Other;
    }
    // A reply must come from the target, but an error may come from any router on the way.
    return RawVerdict(buffer.data(), length, ntohl(from.sin_addr.s_addr) == to.value, id, sequence);
  }

  // Reads one queued error so that POLLERR is not raised again for it; its content is unused,
  // because any error ends the request.
  void DiscardError() const {
    std::array<std::uint8_t, 576> bytes{};
    iovec data{bytes.data(), bytes.size()};
    msghdr message{};
    message.msg_iov = &data;
    message.msg_iovlen = 1;
    ::recvmsg(fd_.Get(), &message, MSG_ERRQUEUE | MSG_DONTWAIT);
  }

  // A raw socket sees every ICMP message of the host: after the IP header, a reply to this
  // request, or an error that quotes this request's header.
  static Verdict RawVerdict(const std::uint8_t* bytes, std::size_t length, bool fromTarget, std::uint16_t id,
                           std::uint16_t sequence) {
    if (length < 20) return Verdict::Other;
    // The header length is the low nibble, counted in 32-bit words: 0x45 gives 20 bytes, and
    // options make it longer.
    const std::size_t header = static_cast<std::size_t>(bytes[0] & 0x0f) * 4;
    if (length < header + kIcmpHeader) return Verdict::Other;
    const std::uint8_t* icmp = bytes + header;
    if (icmp[0] == kEchoReply) {
      return fromTarget && Word(icmp + 4) == id && Word(icmp + 6) == sequence ? Verdict::Reply : Verdict::Other;
    }
    // An ICMP error has its own 8-byte header, followed by the IP header of the packet that caused
    // it and at least 8 bytes of that packet's ICMP header.
    const std::size_t quoted = header + kIcmpHeader;
    if (length < quoted + 20) return Verdict::Other;
    const std::size_t quotedHeader = static_cast<std::size_t>(bytes[quoted] & 0x0f) * 4;
    if (length < quoted + quotedHeader + kIcmpHeader) return Verdict::Other;
    const std::uint8_t* request = bytes + quoted + quotedHeader;
    // Only an error quoting our echo request with this id and sequence fails this request.
    const bool ours = request[0] == kEchoRequest && Word(request + 4) == id && Word(request + 6) == sequence;
    return ours ? Verdict::Failed : Verdict::Other;
  }

  UniqueFd fd_;
  IcmpSocketKind kind_;
};

UniqueFd OpenSocket(IcmpSocketKind kind) {
  const int type = kind == IcmpSocketKind::Datagram ? SOCK_DGRAM : SOCK_RAW;
  UniqueFd fd(::socket(AF_INET, type | SOCK_CLOEXEC, IPPROTO_ICMP));
  if (!fd.Valid()) {
    const std::string name = kind == IcmpSocketKind::Datagram ? "ICMP datagram socket" : "raw ICMP socket";
    const std::string hint = kind == IcmpSocketKind::Datagram
                                 ? " (net.ipv4.ping_group_range does not take this process's group)"
                                 : " (the process lacks CAP_NET_RAW)";
    // The hint is added only for EACCES or EPERM, where the system's settings are the cause.
    throw IcmpUnavailable("no " + name + ": " + Reason(errno) + (errno == EACCES || errno == EPERM ? hint : ""));
  }
  const int on = 1;
  if (kind == IcmpSocketKind::Datagram) {
    // Unreachable and time-exceeded answers then end the wait at once.
    ::setsockopt(fd.Get(), IPPROTO_IP, IP_RECVERR, &on, sizeof on);
  } else {
    // Only replies and the errors that can quote a request reach the socket.
    icmp_filter filter{};
    // Set bits block a type, so the complement lets only these five types through.
    filter.data = ~((1U << ICMP_ECHOREPLY) | (1U << ICMP_DEST_UNREACH) | (1U << ICMP_SOURCE_QUENCH) |
                    (1U << ICMP_TIME_EXCEEDED) | (1U << ICMP_PARAMETERPROB));
    ::setsockopt(fd.Get(), SOL_RAW, ICMP_FILTER, &filter, sizeof filter);
  }
  return fd;
}

}  // namespace

std::unique_ptr<IcmpEchoSocket> OpenIcmpEchoSocket(IcmpSocketKind kind) {
  return std::make_unique<LinuxIcmpEcho>(OpenSocket(kind), kind);
}

std::unique_ptr<IcmpEchoSocket> OpenIcmpEchoSocket() {
  // The datagram kind needs no CAP_NET_RAW, so it is tried first. If both fail, both messages are
  // combined into one exception.
  try {
    return OpenIcmpEchoSocket(IcmpSocketKind::Datagram);
  } catch (const IcmpUnavailable& datagram) {
    try {
      return OpenIcmpEchoSocket(IcmpSocketKind::Raw);
    } catch (const IcmpUnavailable& raw) {
      throw IcmpUnavailable(std::string("ICMP echo is not possible: ") + datagram.what() + "; " + raw.what());
    }
  }
}

}  // namespace zorvat
