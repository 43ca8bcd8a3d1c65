/*
 * Makes a named network namespace joined to the host by a veth pair in a /29 subnet. The host end
 * gets .1, the inner end .2, and .3 is left vacant. Run enters the namespace on a short-lived
 * thread, and Sysctl, ModemStandIn and PacketWatch work inside it through Run. Remove runs before
 * setup, on setup failure and in the destructor, so leftovers of the same names do not block a new
 * object.
 */
#include "support/network_namespace.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <netinet/in.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <vector>

#include "platform/linux/unique_fd.h"
#include "support/child_process.h"

namespace zorvat::test {
namespace {

// This is shared by all objects in the process; modulo 32 it picks one of the 32 eight-address
// blocks of a /24.
std::atomic<int> NextSubnet{0};

}  // namespace

void Ip(const std::vector<std::string>& arguments) {
  std::vector<std::string> command{"ip"};
  command.insert(command.end(), arguments.begin(), arguments.end());
  if (RunToEnd(command) != 0) {
    std::string text;
    for (const std::string& word : command) text += word + " ";
    throw std::runtime_error("failed: " + text);
  }
}

NetworkNamespace::NetworkNamespace() {
  // 10.201-250.x.y/29, by process and by object: parallel test processes never share one.
  const int pid = static_cast<int>(::getpid());
  const int serial = NextSubnet.fetch_add(1) % 32;
  const int b = 201 + (pid / 256) % 50;
  const int c = pid % 256;
  const std::string prefix = "10." + std::to_string(b) + "." + std::to_string(c) + ".";
  const int base = serial * 8;
  const std::string tag = std::to_string(pid) + "x" + std::to_string(serial);
  name_ = "zorvat-test-" + tag;
  hostLink_ = "zvh" + tag;
  innerLink_ = "zvn" + tag;
  address_ = prefix + std::to_string(base + 2);
  vacant_ = prefix + std::to_string(base + 3);
  // Left over from a killed run of a process with the same number.
  Remove();
  try {
    Ip({"netns", "add", name_});
    Ip({"link", "add", hostLink_, "type", "veth", "peer", "name", innerLink_});
    Ip({"link", "set", innerLink_, "netns", name_});
    // The host end takes the first address of the block, base + 1.
    Ip({"addr", "add", prefix + std::to_string(base + 1) + "/29", "dev", hostLink_});
    Ip({"link", "set", hostLink_, "up"});
    Ip({"-n", name_, "addr", "add", address_ + "/29", "dev", innerLink_});
    Ip({"-n", name_, "link", "set", innerLink_, "up"});
    Ip({"-n", name_, "link", "set", "lo", "up"});
  } catch (...) {
    Remove();
    throw;
  }
}

NetworkNamespace::~NetworkNamespace() { Remove(); }

void NetworkNamespace::Remove() const {
  // Deleting one end of the pair deletes the other.
  if (std::filesystem::exists("/sys/class/net/" + hostLink_)) RunToEnd({"ip", "link", "del", hostLink_});
  // RunToEnd's result is ignored, and the existence checks skip links and namespaces that are not
  // there, so Remove fits both cleanup and the start of construction.
  if (std::filesystem::exists("/run/netns/" + name_)) RunToEnd({"ip", "netns", "del", name_});
}

void NetworkNamespace::SetLinkUp(bool up) const { Ip({"-n", name_, "link", "set", innerLink_, up ? "up" : "down"}); }

// Written from a thread inside, not by a helper process: a test that changes the namespace
// in answer to a peer's bytes must have it changed before the peer's next packet.
void NetworkNamespace::Sysctl(const std::string& name, const std::string& value) const {
  std::string path = "/proc/sys/" + name;
  // Dots become slashes, so "net.ipv4.ip_forward" becomes /proc/sys/net/ipv4/ip_forward.
  std::replace(path.begin(), path.end(), '.', '/');
  bool written = false;
  Run([&] {
    const linux_backend::UniqueFd file(::open(path.c_str(), O_WRONLY | O_CLOEXEC));
    // The value goes in a single write, and a short write counts as failure.
    written = file.Valid() && ::write(file.Get(), value.data(), value.size()) == static_cast<ssize_t>(value.size());
  });
  if (!written) throw std::runtime_error("sysctl " + name + " = " + value + " in " + name_ + " failed");
}

// setns moves only the calling thread, so a fresh thread is entered and then thrown away, and the
// caller stays where it was. An exception is caught inside the thread and rethrown after join,
// because one escaping a std::thread ends the program.
void NetworkNamespace::Run(const std::function<void()>& work) const {
  std::exception_ptr failure;
  std::thread inside([&] {
    try {
      const linux_backend::UniqueFd ns(::open(("/run/netns/" + name_).c_str(), O_RDONLY | O_CLOEXEC));
      if (!ns.Valid() || ::setns(ns.Get(), CLONE_NEWNET) != 0) throw std::runtime_error("cannot enter " + name_);
      work();
    } catch (...) {
      failure = std::current_exception();
    }
  });
  inside.join();
  if (failure) std::rethrow_exception(failure);
}

PacketWatch::PacketWatch(const NetworkNamespace& ns, int protocol,
                         std::function<void(const std::vector<std::uint8_t>& packet)> seen)
    : seen_(std::move(seen)) {
  // Made inside, the socket belongs to the namespace wherever it is read.
  ns.Run([&] { socket_ = ::socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, protocol); });
  if (socket_ < 0) throw std::runtime_error("no raw socket in " + ns.Name());
  // The buffer holds 65536 bytes, the largest IPv4 packet, and each callback gets a copy of
  // exactly the bytes received.
  thread_ = std::thread([this] {
    std::vector<std::uint8_t> packet(65536);
    while (!stop_) {
      pollfd ready{socket_, POLLIN, 0};
      if (::poll(&ready, 1, 50) <= 0) continue;
      const ssize_t size = ::recv(socket_, packet.data(), packet.size(), 0);
      // seen_ runs on the watch thread.
      if (size > 0) seen_(std::vector<std::uint8_t>(packet.begin(), packet.begin() + size));
    }
  });
}

PacketWatch::~PacketWatch() {
  // The thread sees stop_ within one 50 ms poll and ends before the socket is closed.
  stop_ = true;
  thread_.join();
  ::close(socket_);
}

}  // namespace zorvat::test
