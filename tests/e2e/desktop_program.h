#pragma once
// The real program on a desktop of the test's own: an X server (there is no window manager, so
// windows get the focus directly), python-dbusmock's logind on a private system bus, and the
// program's clock shifted with libfaketime through a file the test rewrites, so the minutes it
// waits for come without waiting for them.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <sstream>
#include <string>
#include <vector>

#include "core/store/sqlite.h"
#include "core/text.h"
#include "support/child_process.h"
#include "support/private_bus.h"
#include "support/zorvat_process.h"

namespace zorvat::test {

// The main window's caption with the version the build gives the program, in Persian digits as
// the windows show numbers unless the user chose Latin ones.
inline const std::string kMainCaption = " زروات - نسخه " + ToPersianDigits(ZORVAT_TEST_SHORT_VERSION);
// The about window's caption, as a pattern of the window search.
inline const std::string kAboutCaption = "درباره \\.\\.\\.";

class DesktopProgram : public ZorvatProcess {
 protected:
  using time_point = std::chrono::system_clock::time_point;

  void SetUp() override {
    ZorvatProcess::SetUp();
    tzset();
  }
  void TearDown() override { tzset(); }

  // The program's clock, and its children's, reads `now` from this moment on (within
  // libfaketime's one-second cache).
  void SetProgramClock(time_point now) {
    offset_ = std::chrono::duration_cast<std::chrono::seconds>(now - std::chrono::system_clock::now());
    const auto seconds = offset_.count();
    WriteFile(dir / "faketime", (seconds >= 0 ? "+" : "") + std::to_string(seconds) + "s\n");
  }
  // When the program's clock reads `moment`.
  time_point RealTime(time_point moment) const { return moment - offset_; }

  std::vector<std::string> ProgramEnvironment() const {
    std::vector<std::string> env = FakedTimeEnvironment(
        {"FAKETIME_TIMESTAMP_FILE=" + (dir / "faketime").string(), "FAKETIME_CACHE_DURATION=1"},
        {"DBUS_SESSION_BUS_ADDRESS"});
    env.push_back("DISPLAY=" + xConnection_.Display());
    env.push_back("QT_QPA_PLATFORM=xcb");
    // Never the desktop's session bus of whoever runs the tests.
    env.push_back("DBUS_SESSION_BUS_ADDRESS=unix:path=" + (dir / "no-session-bus").string());
    return env;
  }

  // Assignments to the settings row of the database at `database`, before the program starts.
  static void SetConfig(const fs::path& database, const std::string& assignments) {
    const Connection connection = Connection::OpenExisting(database.string());
    connection.Execute("UPDATE Config SET " + assignments);
  }

  // Keys typed into the window, as a user types them.
  static void Keys(const std::string& window, const std::vector<std::string>& keys) {
    RunToEnd({ZORVAT_TEST_XDOTOOL, "windowfocus", "--sync", window});
    std::vector<std::string> command{ZORVAT_TEST_XDOTOOL, "key", "--delay", "100"};
    command.insert(command.end(), keys.begin(), keys.end());
    RunToEnd(command);
  }

  // Every character of `text` beyond ASCII on a spare key of the X server's keyboard, as a
  // keyboard of its script has it: `xdotool type` then types it with that key. Left to itself,
  // xdotool remaps a key for each such character as it types, and sometimes drops one.
  static void MapKeysFor(const std::string& text) {
    std::vector<std::string> spare;
    std::istringstream keymap(OutputOf({ZORVAT_TEST_XMODMAP, "-pke"}));
    for (std::string line; std::getline(keymap, line);) {
      std::istringstream words(line);
      std::string keycode, number, equals, keysym;
      if (words >> keycode >> number >> equals && !(words >> keysym)) spare.push_back(number);
    }
    std::vector<std::string> mapped;
    for (const std::string& keysym : KeysymsOf(text)) {
      if (std::find(mapped.begin(), mapped.end(), keysym) != mapped.end()) continue;
      if (spare.empty()) throw std::runtime_error("no spare key left for " + keysym);
      ASSERT_EQ(RunToEnd({ZORVAT_TEST_XMODMAP, "-e", "keycode " + spare.back() + " = " + keysym}), 0) << keysym;
      spare.pop_back();
      mapped.push_back(keysym);
    }
  }

  // The Unicode keysym names ("U06F1") of the characters of `text` (UTF-8) beyond ASCII.
  static std::vector<std::string> KeysymsOf(const std::string& text) {
    std::vector<std::string> keysyms;
    for (std::size_t i = 0; i < text.size();) {
      const auto lead = static_cast<unsigned char>(text[i]);
      const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
      if (length > 1) {
        char32_t code = lead & (0x7F >> length);
        for (int k = 1; k < length; ++k) code = (code << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        char name[16];
        std::snprintf(name, sizeof name, "U%04X", static_cast<unsigned>(code));
        keysyms.emplace_back(name);
      }
      i += static_cast<std::size_t>(length);
    }
    return keysyms;
  }

  // Types `text` into the focused window, as a user types it.
  static void TypeText(const std::string& text) { RunToEnd({ZORVAT_TEST_XDOTOOL, "type", "--delay", "100", text}); }

  // A program for run-program tasks: each run adds "ran" to the file its first argument names.
  static void WriteRunRecorder(const std::filesystem::path& recorder) {
    WriteFile(recorder, "#!/bin/sh\necho ran >> \"$1\"\n");
    std::filesystem::permissions(recorder, std::filesystem::perms::owner_all);
  }

  // The visible windows whose title is `caption`.
  static std::vector<std::string> Windows(const std::string& caption) {
    std::istringstream ids(OutputOf({ZORVAT_TEST_XDOTOOL, "search", "--onlyvisible", "--name", "^" + caption + "$"}));
    std::vector<std::string> found;
    for (std::string id; ids >> id;) found.push_back(id);
    return found;
  }

  // This process's clock reads Tehran's local time too.
  ScopedEnv tz_{"TZ", "Asia/Tehran"};
  XServer xConnection_;
  ScopedEnv display_{"DISPLAY", xConnection_.Display().c_str()};
  PrivateSystemBus bus_;
  LogindMock logind_;
  std::chrono::seconds offset_{0};
};

}  // namespace zorvat::test
