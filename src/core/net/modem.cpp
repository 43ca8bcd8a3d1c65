#include "core/net/modem.h"

#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <thread>

#include "core/net/ping_address.h"
#include "platform/ipv4_address.h"
#include "platform/tcp_connection.h"

namespace zorvat {
namespace {

using namespace std::chrono_literals;

constexpr std::uint16_t kTelnetPort = 23;
constexpr auto kConnectPatience = 5000ms;
// The modem gets this long to go silent before the second echo.
constexpr auto kSettleTime = 500ms;
constexpr char kTelnetEscape = '\xff';

// The three lines; the command is read only once the user name and password are on their way.
void SendLogInAndCommand(ModemSettings& settings, const std::string& host, const std::string& password) {
  const std::optional<Ipv4Address> address = ResolveIpv4(host);
  if (!address) return;
  std::unique_ptr<TcpConnection> connection;
  try {
    connection = ConnectTcp(*address, kTelnetPort, kConnectPatience);
  } catch (const TcpError&) {
    return;  // nothing sent; the second echo decides
  }
  try {
    connection->Send(TelnetLine(settings.User()) + TelnetLine(password));
    connection->Send(TelnetLine(settings.Command()));
  } catch (const TcpError&) {
    // The modem closed the connection: whether it restarts, the second echo tells.
  }
}

}  // namespace

std::string TelnetLine(std::string_view text) {
  std::string line;
  line.reserve(text.size() + 1);
  for (const char c : text) {
    line += c;
    if (c == kTelnetEscape) line += c;
  }
  line += '\r';
  return line;
}

bool RebootModem(ModemSettings& settings) {
  const std::string host = settings.Host();
  // Read before anything reaches the modem: a keyring that cannot answer ends the action here.
  const std::string password = settings.Password();
  if (PingAddress(host) < 0) return false;
  std::exception_ptr missing;
  try {
    SendLogInAndCommand(settings, host, password);
  } catch (...) {
    missing = std::current_exception();
  }
  std::this_thread::sleep_for(kSettleTime);
  const bool silent = PingAddress(host) < 0;
  if (missing) std::rethrow_exception(missing);
  return silent;
}

}  // namespace zorvat
