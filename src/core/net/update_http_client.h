#pragma once
// UpdateHttpClient: the update checker's HTTP client. It escapes the address, goes through the proxy
// the system sets, and asks the user for the proxy's credentials when the proxy wants them;
// accepted credentials are kept in the secret store for the next start. A user name an
// administrator put in the program INI file ("Proxy"/"User") is the first one offered.

#include <functional>
#include <string>

#include "core/net/http_client.h"
#include "platform/secret_store.h"

namespace zorvat {

// Asks the user for a user name and a password, both shown as given; true with the edited
// values on OK, false on Cancel (the values are then left as they were). Called on the
// requesting thread: the prompt itself brings the question to the UI thread.
using CredentialsPrompt = std::function<bool(const std::string& caption, std::string& user, std::string& password)>;

// The names the update checker's proxy credentials are kept under.
inline constexpr char kUpdateProxyUserSecret[] = "update-proxy-user";
inline constexpr char kUpdateProxyPasswordSecret[] = "update-proxy";

class UpdateHttpClient : public HttpClient {
 public:
  UpdateHttpClient(SecretStore& secrets, CredentialsPrompt prompt);

  // True when a response arrived, whatever its status (ResultCode, Document).
  bool SendRequest(std::string_view method, const std::string& url);
  bool GetUrl(const std::string& url) { return SendRequest("GET", url); }
  const std::string& DocumentText() const { return Document; }

 private:
  // Read once for the object's life, not at every check.
  SecretsReadOnce secrets_;
  CredentialsPrompt prompt_;
};

// Every byte from 0 to 32, '"', '%', '<', '>', '[' to '`', '{' to the last as "%XX" in
// upper-case hexadecimal; ':', '/', '?', '=', ';' and '&' stay, so an address keeps its form.
std::string EscapeUrl(std::string_view url);

}  // namespace zorvat
