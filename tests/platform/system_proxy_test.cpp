#include "core/system/system_proxy.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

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

// GNOME's own proxy settings, kept in a GSettings key file of the test's: they win over the
// environment, and where they say "none" the environment is the fall-back.
TEST(SystemProxy, FollowsTheDesktopsOwnSettings) {
  const test::TempDir config;
  const test::ScopedEnv home("XDG_CONFIG_HOME", config.Path().c_str());
  const test::ScopedEnv backend("GSETTINGS_BACKEND", "keyfile");
  const test::ScopedEnv desktop("DESKTOP_SESSION", "gnome");
  const test::ScopedEnv environment("http_proxy", "http://127.0.0.1:3128");
  std::filesystem::create_directories(config / "glib-2.0/settings");
  test::WriteFile(config / "glib-2.0/settings/keyfile",
                  "[system/proxy]\nmode='manual'\n\n[system/proxy/http]\nhost='127.0.0.9'\nport=3129\n");
  EXPECT_EQ(SystemProxy(), (ProxyAddress{"127.0.0.9", "3129"}));
  // A change reaches the library's watcher a moment later.
  test::WriteFile(config / "glib-2.0/settings/keyfile", "[system/proxy]\nmode='none'\n");
  const ProxyAddress environmentProxy{"127.0.0.1", "3128"};
  for (int i = 0; i < 500 && SystemProxy() != environmentProxy; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(SystemProxy(), environmentProxy);
}

}  // namespace
}  // namespace zorvat
