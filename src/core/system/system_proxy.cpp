#include "core/system/system_proxy.h"

#include "platform/backends.h"

namespace zorvat {

ProxyAddress SystemProxyFor(const std::string& url) { return InEffect<ProxySource>().HttpProxy(url); }

// An address of no one's (the .invalid domain never resolves) stands for every address that
// no rule singles out.
ProxyAddress SystemProxy() { return SystemProxyFor("http://zorvat.invalid/"); }

}  // namespace zorvat
