// Monitor power without an X server and with one that has no DPMS (Xvfb).

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>

#include "core/system/power_actions.h"
#include "support/child_process.h"
#include "support/temp_dir.h"

namespace zorvat {
namespace {

TEST(Display, WithoutAnXServerNothingIsSwitched) {
  const test::ScopedEnv display("DISPLAY", nullptr);
  EXPECT_FALSE(MonitorOff());
  EXPECT_FALSE(DisplayOn());
}

TEST(Display, AnXServerWithoutDpmsHasNoLowPowerButCanBeWoken) {
  int ends[2];
  ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
  // Xvfb picks a free display and tells its number once it accepts connections. Without
  // -noreset it would reset, refusing connections for a moment, whenever its last client
  // leaves, as each call's connection does here.
  const test::ChildProcess server({ZORVAT_TEST_XVFB, "-displayfd", "1", "-nolisten", "tcp", "-noreset"}, ends[1]);
  ::close(ends[1]);
  const std::string number = test::ReadLine(ends[0], 30);
  ::close(ends[0]);
  ASSERT_FALSE(number.empty()) << "Xvfb did not start";
  const std::string name = ":" + number;
  const test::ScopedEnv display("DISPLAY", name.c_str());

  EXPECT_FALSE(MonitorOff());
  EXPECT_TRUE(DisplayOn());
}

}  // namespace
}  // namespace zorvat
