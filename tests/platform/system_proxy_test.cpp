#include "core/system/system_proxy.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace zorvat {
namespace {

TEST(SystemProxy, TakesHostAndPortFromTheEnvironment) {
  struct Case {
    const char* lower;
    const char* upper;
    ProxyAddress expected;
  };
  const Case cases[] = {
      {nullptr, nullptr, {}},
      {"", "", {}},
      {"http://127.0.0.1:3128", nullptr, {"127.0.0.1", "3128"}},
      {"127.0.0.1:3128/", nullptr, {"127.0.0.1", "3128"}},
      {nullptr, "http://user:p%40ss@proxy.example:8080/path", {"proxy.example", "8080"}},
      {"http://lower:1", "http://upper:2", {"lower", "1"}},
      {"", "http://upper:2", {"upper", "2"}},
      {"http://proxy.example", nullptr, {"proxy.example", "80"}},
      {" http://[::1]:3128 ", nullptr, {"::1", "3128"}},
      {"http://", nullptr, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.lower ? c.lower : "(unset)") + " / " + (c.upper ? c.upper : "(unset)"));
    const test::ScopedEnv lower("http_proxy", c.lower);
    const test::ScopedEnv upper("HTTP_PROXY", c.upper);
    EXPECT_EQ(SystemProxy(), c.expected);
  }
}

}  // namespace
}  // namespace zorvat
