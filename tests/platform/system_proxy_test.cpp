#include "core/system/system_proxy.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "platform/linux/env_proxy.h"
#include "support/temp_dir.h"

namespace zorvat {
namespace {

// GNOME's proxy settings in a GSettings key file of the test's, with an environment proxy
// beside them for the fall-back.
class GnomeProxySettings {
 public:
  explicit GnomeProxySettings(const std::string& keyfile) {
    std::filesystem::create_directories(config_ / "glib-2.0/settings");
    Write(keyfile);
  }
  void Write(const std::string& keyfile) const { test::WriteFile(config_ / "glib-2.0/settings/keyfile", keyfile); }

 private:
  const test::TempDir config_;
  const test::ScopedEnv home_{"XDG_CONFIG_HOME", config_.Path().c_str()};
  const test::ScopedEnv backend_{"GSETTINGS_BACKEND", "keyfile"};
  const test::ScopedEnv desktop_{"DESKTOP_SESSION", "gnome"};
  const test::ScopedEnv environment_{"http_proxy", "http://127.0.0.1:3128"};
};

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
  const GnomeProxySettings gnome("[system/proxy]\nmode='manual'\n\n[system/proxy/http]\nhost='127.0.0.9'\nport=3129\n");
  EXPECT_EQ(SystemProxy(), (ProxyAddress{"127.0.0.9", "3129"}));
  // A change reaches the library's watcher a moment later.
  gnome.Write("[system/proxy]\nmode='none'\n");
  const ProxyAddress environmentProxy{"127.0.0.1", "3128"};
  for (int i = 0; i < 500 && SystemProxy() != environmentProxy; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(SystemProxy(), environmentProxy);
}

// The settings are asked about the request's own address: what they send direct goes direct.
TEST(SystemProxy, SendsDirectTheAddressesTheEnvironmentExempts) {
  struct Case {
    const char* url;
    ProxyAddress expected;
  };
  const ProxyAddress proxy{"127.0.0.1", "3128"};
  const Case cases[] = {
      {"http://updates.zorvat.invalid/version/Zorvat", proxy},
      {"http://localhost:8080/", {}},
      {"http://127.0.0.1:8080/version/Zorvat", {}},
      {"http://a.zorvat.example/", {}},
      {"http://zorvat.example.org/", proxy},
  };
  const test::ScopedEnv desktop("DESKTOP_SESSION", nullptr);
  const test::ScopedEnv lower("http_proxy", "http://127.0.0.1:3128");
  const test::ScopedEnv exempt("no_proxy", "localhost,127.0.0.1,.zorvat.example");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(SystemProxyFor(c.url), c.expected);
  }
  EXPECT_EQ(SystemProxy(), proxy);
}

TEST(SystemProxy, SendsDirectTheAddressesTheDesktopExempts) {
  const GnomeProxySettings gnome(
      "[system/proxy]\nmode='manual'\nignore-hosts=['127.0.0.1', 'localhost']\n\n"
      "[system/proxy/http]\nhost='127.0.0.9'\nport=3129\n");
  EXPECT_EQ(SystemProxyFor("http://updates.zorvat.invalid/"), (ProxyAddress{"127.0.0.9", "3129"}));
  EXPECT_EQ(SystemProxyFor("http://127.0.0.1:8080/version/Zorvat"), ProxyAddress{});
  EXPECT_EQ(SystemProxyFor("http://localhost/"), ProxyAddress{});
}

TEST(NoProxyList, NamesHostsAndTheirSubdomains) {
  struct Case {
    const char* host;
    const char* list;
    bool direct;
  };
  const Case cases[] = {
      {"example.org", "example.org", true},      {"www.example.org", "example.org", true},
      {"www.example.org", ".example.org", true}, {"badexample.org", "example.org", false},
      {"Example.ORG", "example.org", true},      {"example.org", "other.org, example.org:8080", true},
      {"example.org", "other.org example.org", true}, {"anything", "*", true},
      {"::1", "[::1]", true},                    {"example.org", "", false},
      {"example.org", ",,", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(linux_backend::GoesDirect(c.host, c.list), c.direct) << c.host << " in " << c.list;
  }
}

}  // namespace
}  // namespace zorvat
