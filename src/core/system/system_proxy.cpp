#include "core/system/system_proxy.h"

#include "platform/backends.h"

namespace zorvat {

ProxyAddress SystemProxy() { return InEffect<ProxySource>().HttpProxy(); }

}  // namespace zorvat
