#pragma once
// RebootModem: the modem restarted over its telnet service with the stored user name, password
// and the reboot command of the chosen model.

#include <stop_token>
#include <string>
#include <string_view>

namespace zorvat {

// The stored values RebootModem reads, each at the moment it needs it. Every call may come
// from any thread. A value that is not stored throws Error naming it.
class ModemSettings {
 public:
  virtual ~ModemSettings() = default;
  // Config.TNHost.
  virtual std::string Host() = 0;
  // Config.TNUser.
  virtual std::string User() = 0;
  // The modem password; empty when none is kept. Throws Error with the reason when the
  // store cannot answer (a locked keyring): an empty password then would be a wrong one.
  virtual std::string Password() = 0;
  // The Command of the Modems row that Config.ModemID chooses.
  virtual std::string Command() = 0;
};

// One line of the exchange: the text as stored, every byte 255 doubled (telnet's escape of
// its command byte), then a carriage return.
std::string TelnetLine(std::string_view text);

// Echo, then over TCP port 23 the user name, the password and the command, each as one line,
// without waiting for any prompt, then close, 500 ms, and echo again. True when the modem
// answered the first echo and not the second: it is restarting. False at once, with no
// connection, when the first echo gets no answer. A refused or failed connection sends
// nothing; the result then comes from the second echo all the same. A password that cannot be
// read throws before the modem is touched. A value missing from the settings throws, after
// the connection is closed and the second echo made. A stop request ends the echo, the
// connection attempt and the wait between them at once: the result is then false, and nothing
// more is sent.
bool RebootModem(ModemSettings& settings, std::stop_token stop = {});

}  // namespace zorvat
