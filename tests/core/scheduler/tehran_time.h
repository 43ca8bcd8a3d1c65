#pragma once
// Tests of occurrences in Tehran's local time, and the instant of a solar date and clock there.

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>

#include "core/task/occurrence.h"
#include "support/temp_dir.h"

namespace zorvat::test {

class TehranTime : public testing::Test {
 protected:
  ScopedEnv tz_{"TZ", "Asia/Tehran"};
  void SetUp() override { tzset(); }
  void TearDown() override { tzset(); }
};

// The start of the minute `date` `clock` names, plus `second` seconds.
inline std::chrono::system_clock::time_point At(const char* date, const char* clock, int second = 0) {
  const auto moment = FromSolarMoment({date, clock});
  EXPECT_TRUE(moment.has_value()) << date << " " << clock;
  return moment.value_or(std::chrono::system_clock::time_point{}) + std::chrono::seconds(second);
}

}  // namespace zorvat::test
