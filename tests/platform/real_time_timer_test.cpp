// The program's wall-clock timer on the kernel's clock: it sleeps until its moment, a wake-up
// ends the sleep in progress or the next one, and a change of the local zone's file ends it
// too. Setting the clock would act on the whole machine, so no test does; but the machine's
// own clock may be set while a test sleeps (some hosts keep setting it), and a sleep that ends
// for that is slept again.

#include "platform/linux/real_time_timer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <functional>
#include <thread>

#include "support/temp_dir.h"

namespace zorvat {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using linux_backend::RealTimeTimer;
using Wake = WallTimer::Wake;
using std::chrono::system_clock;

Wake Sleep(RealTimeTimer& timer, std::optional<system_clock::time_point> until) {
  Wake wake = Wake::ClockSet;
  while (wake == Wake::ClockSet) wake = timer.SleepUntil(until);
  return wake;
}

TEST(RealTimeTimer, SleepsUntilItsMoment) {
  RealTimeTimer timer(std::nullopt);
  const auto until = system_clock::now() + 200ms;
  EXPECT_EQ(Sleep(timer, until), Wake::Due);
  EXPECT_GE(system_clock::now(), until);
}

// A sleep without a moment that nothing wakes would hold the test for ever: after 20 s this
// wakes it and says so.
class Watchdog {
 public:
  explicit Watchdog(RealTimeTimer& timer)
      : thread_([this, &timer] {
          std::unique_lock lock(mutex_);
          if (done_.wait_for(lock, 20s, [this] { return dismissed_; })) return;
          fired_ = true;
          timer.WakeUp();
        }) {}
  ~Watchdog() {
    {
      const std::lock_guard lock(mutex_);
      dismissed_ = true;
    }
    done_.notify_all();
    thread_.join();
  }
  bool Fired() const { return fired_; }

 private:
  std::mutex mutex_;
  std::condition_variable done_;
  bool dismissed_ = false;
  std::atomic<bool> fired_{false};
  std::thread thread_;
};

TEST(RealTimeTimer, AWakeUpEndsTheSleepInProgressOrTheNext) {
  RealTimeTimer timer(std::nullopt);
  const Watchdog watchdog(timer);
  timer.WakeUp();
  EXPECT_EQ(Sleep(timer, std::nullopt), Wake::Asked);
  std::thread waker([&timer] {
    std::this_thread::sleep_for(100ms);
    timer.WakeUp();
  });
  EXPECT_EQ(Sleep(timer, std::nullopt), Wake::Asked);
  waker.join();
  EXPECT_FALSE(watchdog.Fired()) << "only the watchdog ended a sleep";
}

// A folder laid out as the system's: a "localtime" link into a "zoneinfo" tree of real zones.
class ZoneFiles : public testing::Test {
 public:
  void SetUp() override {
    for (const char* zone : {"Asia/Tehran", "Europe/Berlin"}) {
      fs::create_directories((dir / "zoneinfo" / zone).parent_path());
      fs::copy_file(fs::path("/usr/share/zoneinfo") / zone, dir / "zoneinfo" / zone);
    }
    fs::create_symlink("zoneinfo/Asia/Tehran", dir / "localtime");
  }

  // As the system points the link at another zone: a new link renamed over the old.
  void PointAt(const std::string& zone) const {
    fs::create_symlink("zoneinfo/" + zone, dir / "localtime.new");
    fs::rename(dir / "localtime.new", dir / "localtime");
  }
  // As a package update replaces a zone's rules: a new file renamed over the old.
  void Update(const std::string& zone) const {
    const fs::path file = dir / "zoneinfo" / zone;
    fs::copy_file(file, file.string() + ".new");
    fs::rename(file.string() + ".new", file);
  }

  test::TempDir dir;
};

struct ZoneChange {
  const char* name;
  std::function<void(ZoneFiles&)> make;
  bool told;
};

void PrintTo(const ZoneChange& change, std::ostream* out) { *out << change.name; }

class ZoneChanges : public ZoneFiles, public testing::WithParamInterface<ZoneChange> {};

TEST_P(ZoneChanges, EndTheSleep) {
  RealTimeTimer timer((dir / "localtime").string());
  GetParam().make(*this);
  // What is told is waiting already; a change that is not ends no sleep as one.
  const Wake wake = Sleep(timer, system_clock::now() + (GetParam().told ? 10s : 300ms));
  EXPECT_EQ(wake, GetParam().told ? Wake::ZoneChanged : Wake::Due);
}

INSTANTIATE_TEST_SUITE_P(
    OfTheZonesFile, ZoneChanges,
    testing::Values(ZoneChange{"LinkPointedAtAnotherZone", [](ZoneFiles& z) { z.PointAt("Europe/Berlin"); }, true},
                    ZoneChange{"LinkMadeAnew",
                               [](ZoneFiles& z) {
                                 fs::remove(z.dir / "localtime");
                                 fs::create_symlink("zoneinfo/Europe/Berlin", z.dir / "localtime");
                               },
                               true},
                    ZoneChange{"RulesReplaced", [](ZoneFiles& z) { z.Update("Asia/Tehran"); }, true},
                    ZoneChange{"RulesRewrittenInPlace",
                               [](ZoneFiles& z) {
                                 const fs::path file = z.dir / "zoneinfo/Asia/Tehran";
                                 test::WriteFile(file, test::ReadFile(file));
                               },
                               true},
                    ZoneChange{"AnotherZoneUpdated", [](ZoneFiles& z) { z.Update("Europe/Berlin"); }, false},
                    ZoneChange{"AnotherFileBesideTheLink",
                               [](ZoneFiles& z) { test::WriteFile(z.dir / "hostname", "zorvat\n"); }, false}),
    [](const testing::TestParamInfo<ZoneChange>& param) { return param.param.name; });

// Once the link leads to another zone, that zone's rules are the ones watched.
TEST_F(ZoneFiles, TheWatchFollowsTheLink) {
  RealTimeTimer timer((dir / "localtime").string());
  PointAt("Europe/Berlin");
  EXPECT_EQ(Sleep(timer, system_clock::now() + 10s), Wake::ZoneChanged);
  Update("Europe/Berlin");
  EXPECT_EQ(Sleep(timer, system_clock::now() + 10s), Wake::ZoneChanged);
}

}  // namespace
}  // namespace zorvat
