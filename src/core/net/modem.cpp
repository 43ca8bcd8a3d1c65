#include "core/net/modem.h"

#include <chrono>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>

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
void SendLogInAndCommand(ModemSettings& settings, const std::string& host, const std::string& password,
                         const std::stop_token& stop) {
  const std::optional<Ipv4Address> address = ResolveIpv4(host);
  if (!address) return;
  std::unique_ptr<TcpConnection> connection;
  try {
    connection = ConnectTcp(*address, kTelnetPort, kConnectPatience, stop);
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

// False when the stop came first.
bool SleepUnlessStopped(std::chrono::milliseconds duration, const std::stop_token& stop) {
  std::mutex mutex;
  std::condition_variable_any wake;
  std::unique_lock lock(mutex);
  return !wake.wait_for(lock, stop, duration, [] { return false; }) && !stop.stop_requested();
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

bool RebootModem(ModemSettings& settings, std::stop_token stop) {
  const std::string host = settings.Host();
  // Read before anything reaches the modem: a keyring that cannot answer ends the action here.
  const std::string password = settings.Password();
  if (PingAddress(host, stop) < 0) return false;
  std::exception_ptr missing;
  try {
    SendLogInAndCommand(settings, host, password, stop);
  } catch (...) {
    missing = std::current_exception();
  }
  if (!SleepUnlessStopped(kSettleTime, stop)) return false;
  const bool silent = PingAddress(host, stop) < 0;
  if (stop.stop_requested()) return false;
  if (missing) std::rethrow_exception(missing);
  return silent;
}

}  // namespace zorvat
