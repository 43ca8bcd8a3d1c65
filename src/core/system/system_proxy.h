#pragma once

#include <string>

#include "platform/proxy_source.h"

namespace zorvat {

// The HTTP proxy the system sets for a request to `url` (on Linux the desktop's proxy
// settings, else $http_proxy or $HTTP_PROXY, each with its list of addresses that go direct):
// host and port, both empty when the request goes direct.
ProxyAddress SystemProxyFor(const std::string& url);

// The proxy the system sets for the web at large, as a settings page shows it.
ProxyAddress SystemProxy();

}  // namespace zorvat
