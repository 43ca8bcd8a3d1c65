// The month beside the editor's date in the real program on a desktop of the test's own: a new
// task from the Schedule page, the picker's button clicked, a day chosen with the mouse for one
// task and with the keys for another, OK, and the dates the database holds for them.

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <sstream>
#include <string>
#include <vector>

#include "core/calendar/solar_calendar.h"
#include "core/store/sqlite.h"
#include "core/task/occurrence.h"
#include "e2e/desktop_program.h"

namespace zorvat {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::kTimeout;

const std::string kEditorCaption = "برنامه زمان بندي جديد";
const std::string kPickerCaption = "انتخاب از تقويم";
// A Saturday; the program's today.
const SolarMoment kStart{"1405/09/21", "09:58"};

struct Point {
  int x;
  int y;
};
// The editor's picker button, beside the date, in the editor of a one-time task (which has a
// fixed size on the test's X server: its fonts, no window manager).
constexpr Point kPickerButton{248, 134};
// Where the days lie in the popup as it opens there: six weeks of seven days under the month's
// title and the weekdays, Saturday on the right. Measured from the view's own cells.
constexpr int kSaturdayMiddle = 397;
constexpr int kFirstWeekMiddle = 82;
constexpr double kDayWidth = 60.3;
constexpr int kWeekHeight = 41;

// The middle of the day's cell in the popup of its month: its week and its weekday, counted from
// the month's first day's place, as a printed calendar has them.
Point DayInPopup(int year, int month, int day) {
  std::uint16_t y = static_cast<std::uint16_t>(year), m = static_cast<std::uint16_t>(month), d = 1;
  EXPECT_TRUE(SolarToGregorian(y, m, d));
  const std::chrono::weekday first{std::chrono::sys_days{std::chrono::year{y} / m / d}};
  const int place = static_cast<int>((first.c_encoding() + 1) % 7) + day - 1;  // Saturday 0
  return {static_cast<int>(kSaturdayMiddle - (place % 7) * kDayWidth), kFirstWeekMiddle + (place / 7) * kWeekHeight};
}

class DatePicker : public test::DesktopProgram {
 protected:
  std::string Report() const { return test::ReadFile(errors_); }

  // A new task's editor from the Schedule page: a click into the list, then Insert.
  std::string NewTask(test::Child& running, const std::string& window) {
    test::RunToEnd({ZORVAT_TEST_XDOTOOL, "mousemove", "--window", window, "300", "250", "click", "1"});
    Keys(window, {"Insert"});
    std::vector<std::string> editor;
    EXPECT_TRUE(WaitFor(running, [&] { return !(editor = Windows(kEditorCaption)).empty(); })) << Report();
    // Once, and the caret in the date.
    if (!editor.empty()) Keys(editor.front(), {"Tab", "space", "Tab"});
    return editor.empty() ? std::string() : editor.front();
  }

  // The picker's button clicked: its popup, once it shows.
  std::string OpenPicker(test::Child& running, const std::string& editor) {
    test::RunToEnd({ZORVAT_TEST_XDOTOOL, "mousemove", "--window", editor, std::to_string(kPickerButton.x),
                    std::to_string(kPickerButton.y), "click", "1"});
    std::vector<std::string> popup;
    EXPECT_TRUE(WaitFor(running, [&] { return !(popup = Windows(kPickerCaption)).empty(); })) << Report();
    return popup.empty() ? std::string() : popup.front();
  }

  // The popup has the keyboard while it is open.
  static void PopupKeys(const std::vector<std::string>& keys) {
    std::vector<std::string> command{ZORVAT_TEST_XDOTOOL, "key", "--delay", "100"};
    command.insert(command.end(), keys.begin(), keys.end());
    test::RunToEnd(command);
  }

  // Lock as the action, chosen with the keys from the date, and OK.
  void LockAndOk(test::Child& running, const std::string& editor) {
    Keys(editor, {"Tab", "Tab", "space", "Down", "Down", "Down", "Return"});
    EXPECT_TRUE(WaitFor(running, [] { return Windows(kEditorCaption).empty(); })) << Report();
  }

  std::vector<std::string> StoredDates() const {
    const Connection connection = Connection::OpenExisting(database_.string());
    const Value dates = connection.QueryValue("SELECT group_concat(DueDate || ' ' || TaskType, ',') FROM Tasks");
    std::vector<std::string> found;
    if (dates.IsNull()) return found;
    std::istringstream list(dates.AsString());
    for (std::string date; std::getline(list, date, ',');) found.push_back(date);
    return found;
  }

  fs::path errors_;
  fs::path database_;
};

TEST_F(DatePicker, ADayChosenWithTheMouseOrTheKeysIsTheTasksDate) {
  enum class Way { Mouse, Keys };
  struct PickCase {
    Way way;
    const char* saved;
  };
  // Each in a program of its own: the editor opened again keeps the focus where it was left.
  for (const PickCase& c : {PickCase{Way::Mouse, "1405/09/25"}, PickCase{Way::Keys, "1405/10/30"}}) {
    SCOPED_TRACE(c.saved);
    const fs::path program = Install(c.way == Way::Mouse ? "mouse" : "keys");
    database_ = program.parent_path() / "Zorvat.dat";
    errors_ = program.string() + ".stderr";
    SetConfig(database_, "ShowAbout = 0");
    fs::create_directories(dir / "config");
    test::WriteFile(dir / "config" / "Zorvat.ini", "[Settings]\nActiveTab=1\n");
    SetProgramClock(*FromSolarMoment(kStart) + 30s);
    test::Child running(program, ProgramEnvironment(), errors_);
    std::vector<std::string> window;
    ASSERT_TRUE(WaitFor(running, [&] { return !(window = Windows(test::kMainCaption)).empty(); })) << Report();

    const std::string editor = NewTask(running, window.front());
    ASSERT_FALSE(editor.empty());
    const std::string popup = OpenPicker(running, editor);
    ASSERT_FALSE(popup.empty());
    if (c.way == Way::Mouse) {
      fs::create_directories(ZORVAT_TEST_SCREENS);
      test::RunToEnd({"import", "-window", "root", (fs::path(ZORVAT_TEST_SCREENS) / "x11-date-picker.png").string()});
      // The popup opens on today's month: the Wednesday of its fourth week.
      const Point day = DayInPopup(1405, 9, 25);
      test::RunToEnd({ZORVAT_TEST_XDOTOOL, "mousemove", "--window", popup, std::to_string(day.x), std::to_string(day.y),
                      "click", "1"});
    } else {
      // From today: two days on to the left, a week down, a month on, Enter.
      PopupKeys({"Left", "Left", "Down", "Next", "Return"});
    }
    ASSERT_TRUE(WaitFor(running, [] { return Windows(kPickerCaption).empty(); })) << Report();
    LockAndOk(running, editor);
    EXPECT_EQ(StoredDates(), std::vector<std::string>{std::string(c.saved) + " 4"});

    running.Signal(SIGTERM);
    EXPECT_EQ(running.Exit(kTimeout), 0) << Report();
  }
}

}  // namespace
}  // namespace zorvat
