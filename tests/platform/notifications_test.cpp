// Desktop notifications against python-dbusmock's notification daemon on a private session
// bus: what the server is sent, which answers reach the program, and when a notification is
// taken off the screen.

#include "platform/linux/session_notifications.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "support/notification_daemon.h"
#include "support/private_bus.h"

namespace zorvat {
namespace {

using namespace std::chrono_literals;

Notification Warning(const std::string& body) {
  Notification n;
  n.appName = "Zorvat";
  n.summary = "summary";
  n.body = body;
  n.urgency = NotificationUrgency::Critical;
  n.actions = {{"yes", "Y"}, {"no", "N"}};
  return n;
}

// The keys chosen so far, as the notification's thread delivers them.
class Answers {
 public:
  std::function<void(const std::string&)> Receiver() {
    return [this](const std::string& key) {
      const std::lock_guard lock(mutex_);
      keys_.push_back(key);
      changed_.notify_all();
    };
  }
  // Once there are `count` of them, or the time-out passed.
  std::vector<std::string> Wait(std::size_t count) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, 30s, [&] { return keys_.size() >= count; });
    return keys_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> keys_;
};

struct MarkupCase {
  const char* name;
  const char* capabilities;
  const char* body;  // as the server receives "a < b & c"
};

void PrintTo(const MarkupCase& c, std::ostream* out) { *out << c.name; }

class NotificationBody : public testing::TestWithParam<MarkupCase> {};

// A task named with "<" or "&" reads as written, whether the server reads markup or not.
TEST_P(NotificationBody, ReadsAsWritten) {
  const MarkupCase& c = GetParam();
  const test::PrivateSessionBus bus;
  const test::NotificationDaemon daemon(c.capabilities);
  linux_backend::SessionNotifications notifications;
  ASSERT_TRUE(notifications.Post(Warning("a < b & c")));
  const std::vector<test::SentNotification> sent = daemon.Sent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].body, c.body);
  EXPECT_EQ(sent[0].summary, "summary");
  EXPECT_EQ(sent[0].hints.at("urgency"), "2");
  EXPECT_EQ(sent[0].actions, (std::vector<std::string>{"yes", "Y", "no", "N"}));
}

INSTANTIATE_TEST_SUITE_P(Servers, NotificationBody,
                         testing::Values(MarkupCase{"ReadingMarkup", "body body-markup actions", "a &lt; b &amp; c"},
                                         MarkupCase{"PlainText", "body actions", "a < b & c"}),
                         [](const testing::TestParamInfo<MarkupCase>& param) { return param.param.name; });

TEST(Notifications, EachGetsItsOwnAnswersAndIsWithdrawnWhenItGoes) {
  const test::PrivateSessionBus bus;
  const test::NotificationDaemon daemon;
  linux_backend::SessionNotifications notifications;
  Answers first, second;
  auto shown = notifications.Show(Warning("first"), first.Receiver());
  auto other = notifications.Show(Warning("second"), second.Receiver());
  ASSERT_TRUE(shown && other);

  daemon.Choose(2, "no");
  daemon.Choose(1, "yes");
  EXPECT_EQ(first.Wait(1), std::vector<std::string>{"yes"});
  EXPECT_EQ(second.Wait(1), std::vector<std::string>{"no"});

  shown.reset();
  EXPECT_EQ(daemon.ClosedWhen(1), std::vector<std::uint32_t>{1});
  other.reset();
  EXPECT_EQ(daemon.ClosedWhen(2), (std::vector<std::uint32_t>{1, 2}));
  // News left to the desktop stay.
  EXPECT_TRUE(notifications.Post(Warning("third")));
  EXPECT_EQ(daemon.Sent().size(), 3u);
  EXPECT_EQ(daemon.Closed(), (std::vector<std::uint32_t>{1, 2}));
}

TEST(Notifications, WithoutAServerNothingIsSent) {
  const test::PrivateSessionBus bus;
  linux_backend::SessionNotifications notifications;
  EXPECT_FALSE(notifications.Post(Warning("body")));
  EXPECT_EQ(notifications.Show(Warning("body"), {}), nullptr);
}

}  // namespace
}  // namespace zorvat
