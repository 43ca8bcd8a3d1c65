#pragma once

#include "platform/proxy_source.h"

namespace zorvat {

// The HTTP proxy the system sets for programs (on Linux the desktop's proxy settings, else
// $http_proxy or $HTTP_PROXY): host and port, both empty when there is none.
ProxyAddress SystemProxy();

}  // namespace zorvat
