#pragma once
// A network namespace of the test's own, joined to this one by a veth pair: the namespace's end
// has an address of a small private subnet that no other test process picks, so a test reaches
// a peer inside it, and only it, at that address. The namespace and the pair go with the
// object, also when the test fails. Needs root.

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace zorvat::test {

class NetworkNamespace {
 public:
  NetworkNamespace();
  ~NetworkNamespace();
  NetworkNamespace(const NetworkNamespace&) = delete;
  NetworkNamespace& operator=(const NetworkNamespace&) = delete;

  const std::string& Name() const { return name_; }
  // The namespace's own address, dotted.
  const std::string& Address() const { return address_; }
  // An address of the subnet that nobody holds.
  const std::string& VacantAddress() const { return vacant_; }

  // Takes the namespace's end of the pair down (its address stops answering) or up again.
  void SetLinkUp(bool up) const;
  // Writes a sysctl inside the namespace ("net.ipv4.ping_group_range", "0 0").
  void Sysctl(const std::string& name, const std::string& value) const;

  // Runs `work` on a thread that has entered the namespace; sockets it makes belong there.
  void Run(const std::function<void()>& work) const;

 private:
  void Remove() const;

  std::string name_;
  std::string hostLink_;
  std::string innerLink_;
  std::string address_;
  std::string vacant_;
};

// Every packet of one IP protocol (IPPROTO_TCP, IPPROTO_ICMP) that reaches the namespace, as
// a raw socket there sees it: `seen` gets each, from its IP header on, on the watch's thread.
class PacketWatch {
 public:
  PacketWatch(const NetworkNamespace& ns, int protocol, std::function<void(const std::vector<std::uint8_t>& packet)> seen);
  ~PacketWatch();
  PacketWatch(const PacketWatch&) = delete;
  PacketWatch& operator=(const PacketWatch&) = delete;

 private:
  int socket_ = -1;
  std::function<void(const std::vector<std::uint8_t>&)> seen_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// The ip command; throws naming the command when it fails.
void Ip(const std::vector<std::string>& arguments);

}  // namespace zorvat::test
