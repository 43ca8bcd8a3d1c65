#pragma once
// Real desktop compositors for tests: sway (wlroots) and mutter (GNOME), headless. Both refuse
// to run as root, so they run as a throw-away system account with a runtime folder of its own,
// on the private session bus the test has started (test::PrivateSessionBus).

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/temp_dir.h"

namespace zorvat::test {

// The account the compositors run as, made on first use when the machine has none.
struct DesktopAccount {
  std::string name;
  uid_t uid = 0;
  gid_t gid = 0;
  static const DesktopAccount& Get();
};

class Compositor {
 public:
  enum class Kind { Sway, Mutter };
  // Starts it and returns once it answers: sway on its Wayland socket, mutter on the session
  // bus. `swayConfig` is added to sway's configuration (one headless 1280x800 output).
  explicit Compositor(Kind kind, const std::string& swayConfig = {});
  ~Compositor();
  Compositor(const Compositor&) = delete;
  Compositor& operator=(const Compositor&) = delete;

  // The Wayland socket's full path, for $WAYLAND_DISPLAY.
  const std::string& WaylandDisplay() const { return waylandDisplay_; }
  const std::string& RuntimeDir() const { return runtime_; }
  // What the compositor has logged so far (sway logs at debug level).
  std::string Log() const;
  // swaymsg with `arguments`, its standard output.
  std::string SwayMsg(const std::vector<std::string>& arguments) const;

 private:
  void WaitForSway();
  void WaitForMutter();

  TempDir dir_;
  std::string runtime_;
  std::string waylandDisplay_;
  std::unique_ptr<ChildProcess> process_;
};

// Mutter's PowerSaveMode as its display configuration reports it on the test's session bus.
std::int32_t MutterPowerSaveMode();

}  // namespace zorvat::test
