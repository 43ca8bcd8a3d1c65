#include "core/net/update_http_client.h"

#include <optional>

#include "core/settings/program_ini.h"
#include "core/system/system_proxy.h"
#include "platform/secret_store.h"

namespace zorvat {
namespace {

constexpr char kProxyAuthenticationCaption[] = "Proxy authentication";

bool Escaped(unsigned char byte) {
  return byte <= 32 || byte == 34 || byte == 37 || byte == 60 || byte == 62 || (byte >= 91 && byte <= 96) || byte >= 123;
}

}  // namespace

std::string EscapeUrl(std::string_view url) { return PercentEscape(url, Escaped); }

UpdateHttpClient::UpdateHttpClient(SecretStore& secrets, CredentialsPrompt prompt)
    : secrets_(secrets), prompt_(std::move(prompt)) {}

bool UpdateHttpClient::SendRequest(std::string_view method, const std::string& url) {
  const std::string escaped = EscapeUrl(url);
  const ProxyAddress system = SystemProxyFor(escaped);
  // Without a system proxy the request goes as this client was last set.
  if (system.host.empty()) return HTTPMethod(method, escaped);

  ProxyHost = system.host;
  ProxyPort = system.port;
  const SecretLookup user = secrets_.Lookup(kUpdateProxyUserSecret);
  ProxyUser = user.IsFound() ? user.Secret() : ReadProgramIni("Proxy", "User", "");
  // One that cannot be read is as good as none: the proxy's 407 brings the prompt.
  ProxyPass = secrets_.Lookup(kUpdateProxyPasswordSecret).Secret();
  bool result = HTTPMethod(method, escaped);
  bool asked = false;
  while (ResultCode == 407) {
    if (!prompt_ || !prompt_(kProxyAuthenticationCaption, ProxyUser, ProxyPass)) return result;
    asked = true;
    result = HTTPMethod(method, escaped);
  }
  // Only the prompt changes them: a check that needed none writes nothing.
  if (asked) {
    secrets_.Store(kUpdateProxyUserSecret, ProxyUser);
    secrets_.Store(kUpdateProxyPasswordSecret, ProxyPass);
  }
  return result;
}

}  // namespace zorvat
