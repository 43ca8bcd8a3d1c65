// The wake timer: the real alarm clock where this process may use it, the RTC fall-back and
// the refusal where it may not, and the conversion of local time.

#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <sys/timerfd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <functional>
#include <string>

#include "core/system/power_actions.h"
#include "platform/backends.h"
#include "fakes/fake_wake_timer.h"
#include "platform/linux/alarm_wake_timer.h"
#include "platform/linux/unique_fd.h"
#include "support/temp_dir.h"

namespace zorvat {
namespace {

using namespace std::chrono;
using namespace std::chrono_literals;
using linux_backend::AlarmWakeTimer;

bool AlarmClockPermitted() {
  return linux_backend::UniqueFd(::timerfd_create(CLOCK_REALTIME_ALARM, TFD_CLOEXEC)).Valid();
}

bool DropWakeAlarm() {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[2]{};
  if (::syscall(SYS_capget, &header, data) != 0) return false;
  data[CAP_TO_INDEX(CAP_WAKE_ALARM)].effective &= ~CAP_TO_MASK(CAP_WAKE_ALARM);
  return ::syscall(SYS_capset, &header, data) == 0;
}

// Runs `body` in a child process that may not use the alarm clock and gives its exit code.
int RunWithoutWakeAlarm(const std::function<bool()>& body) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (!DropWakeAlarm() || AlarmClockPermitted()) ::_exit(2);
    ::_exit(body() ? 0 : 1);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(AlarmWakeTimer, ArmsTheAlarmClockAndEachCallReplacesTheTimeBefore) {
  if (!AlarmClockPermitted()) GTEST_SKIP() << "this process may not use CLOCK_REALTIME_ALARM (needs root)";
  test::TempDir dir;
  AlarmWakeTimer timer((dir / "wakealarm").string());
  const auto now = system_clock::now();

  ASSERT_TRUE(timer.Arm(now + 2h));
  auto remaining = timer.Remaining();
  ASSERT_TRUE(remaining);
  EXPECT_GT(*remaining, 1h + 50min);
  EXPECT_LE(*remaining, 2h);

  ASSERT_TRUE(timer.Arm(now + 1h));  // earlier than the armed time, and still it wins
  remaining = timer.Remaining();
  ASSERT_TRUE(remaining);
  EXPECT_GT(*remaining, 50min);
  EXPECT_LE(*remaining, 1h);

  timer.Disarm();
  EXPECT_FALSE(timer.Remaining());
  EXPECT_FALSE(std::filesystem::exists(dir / "wakealarm")) << "the RTC was used although the alarm clock works";
}

// A time long past fires at once and wakes nothing, but it is no failure.
TEST(AlarmWakeTimer, ATimeBeforeTheEpochStillArms) {
  if (!AlarmClockPermitted()) GTEST_SKIP() << "this process may not use CLOCK_REALTIME_ALARM (needs root)";
  test::TempDir dir;
  AlarmWakeTimer timer((dir / "wakealarm").string());
  EXPECT_TRUE(timer.Arm(system_clock::time_point{} - 24h));
  timer.Disarm();
}

TEST(AlarmWakeTimer, IsRefusedWhereNeitherTheAlarmClockNorTheRtcMayBeUsed) {
  test::TempDir dir;
  test::WriteFile(dir / "file", "");
  // Below a regular file no path exists, whoever asks.
  const std::string rtc = (dir / "file" / "wakealarm").string();
  EXPECT_EQ(RunWithoutWakeAlarm([&] { return !AlarmWakeTimer(rtc).Arm(system_clock::now() + 1h); }), 0);
}

TEST(AlarmWakeTimer, FallsBackToTheRtcWakeAlarmInSecondsSinceTheEpoch) {
  test::TempDir dir;
  const std::string rtc = (dir / "wakealarm").string();
  test::WriteFile(rtc, "");  // the RTC's file always exists; it is never created
  const sys_seconds when = floor<seconds>(system_clock::now()) + 1h;
  EXPECT_EQ(RunWithoutWakeAlarm([&] {
              AlarmWakeTimer timer(rtc);
              return timer.Arm(when - 10min) && timer.Arm(when);
            }),
            0);
  EXPECT_EQ(test::ReadFile(rtc), std::to_string(when.time_since_epoch().count()) + "\n");
  // Disarming takes the fall-back's alarm back too.
  EXPECT_EQ(RunWithoutWakeAlarm([&] {
              AlarmWakeTimer timer(rtc);
              if (!timer.Arm(when)) return false;
              timer.Disarm();
              return true;
            }),
            0);
  EXPECT_EQ(test::ReadFile(rtc), "0\n");
}

// The zone's rules for the date itself decide the offset, so a time armed in winter for a
// summer date wakes at the summer time the user chose.
TEST(ArmWakeTimer, ConvertsLocalTimeByTheZoneRulesForThatDate) {
  struct Case {
    const char* zone;
    local_seconds local;
    sys_seconds utc;
  };
  const Case cases[] = {
      {"CET-1CEST,M3.5.0,M10.5.0/3", local_days{2024y / January / 15} + 8h, sys_days{2024y / January / 15} + 7h},
      {"CET-1CEST,M3.5.0,M10.5.0/3", local_days{2024y / July / 15} + 8h, sys_days{2024y / July / 15} + 6h},
      {"<+0330>-3:30", local_days{2024y / March / 20} + 23h + 45min, sys_days{2024y / March / 20} + 20h + 15min},
      {"UTC0", local_days{2024y / February / 29} + 30s, sys_days{2024y / February / 29} + 30s},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.zone);
    const test::ScopedEnv zone("TZ", c.zone);
    ::tzset();
    fake::FakeWakeTimer timer;
    const ScopedBackend<WakeTimer> installed(timer);
    EXPECT_TRUE(ArmWakeTimer(c.local));
    ASSERT_EQ(timer.Armed().size(), 1u);
    EXPECT_EQ(timer.Armed().front(), c.utc);
  }
  ::tzset();
}

TEST(DisarmWakeTimer, LeavesNothingToWakeTheMachineFor) {
  fake::FakeWakeTimer timer;
  const ScopedBackend<WakeTimer> installed(timer);
  ASSERT_TRUE(ArmWakeTimer(local_days{2024y / January / 15} + 8h));
  DisarmWakeTimer();
  EXPECT_EQ(timer.Pending(), std::nullopt);
  ASSERT_TRUE(ArmWakeTimer(local_days{2024y / January / 16} + 8h));
  EXPECT_TRUE(timer.Pending().has_value());
}

}  // namespace
}  // namespace zorvat
