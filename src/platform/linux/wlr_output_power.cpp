// wlr-output-power-management-unstable-v1, version 1, spoken directly through libwayland's
// proxies: two small interfaces, described here as wayland-scanner would describe them.

#include <wayland-client.h>

#include <cstdlib>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/linux/display_backends.h"

namespace zorvat::linux_backend {
namespace {

// Declared ahead because the argument types of get_output_power name this interface before its
// definition below.
extern const wl_interface kOutputPowerInterface;

const wl_interface* const kGetOutputPowerTypes[] = {&kOutputPowerInterface, &wl_output_interface};
// Each request's index is its opcode, matching the constants below. In "no", n is the new object
// and o is an output, and the types array pairs them with their interfaces in that order.
const wl_message kManagerRequests[] = {
    {"get_output_power", "no", const_cast<const wl_interface**>(kGetOutputPowerTypes)},
    {"destroy", "", nullptr},
};
// Version 1, with two requests and no events.
const wl_interface kManagerInterface = {"zwlr_output_power_manager_v1", 1, 2, kManagerRequests, 0, nullptr};

const wl_message kPowerRequests[] = {
    {"set_mode", "u", nullptr},
    {"destroy", "", nullptr},
};
// The event order sets the order of handlers in kPowerListener: mode is 0 and failed is 1.
const wl_message kPowerEvents[] = {
    {"mode", "u", nullptr},
    {"failed", "", nullptr},
};
const wl_interface kOutputPowerInterface = {"zwlr_output_power_v1", 1, 2, kPowerRequests, 2, kPowerEvents};

constexpr std::uint32_t kManagerGetOutputPower = 0;
constexpr std::uint32_t kManagerDestroy = 1;
constexpr std::uint32_t kPowerSetMode = 0;
constexpr std::uint32_t kPowerDestroy = 1;
// The values sent with set_mode; WlrOutputPower(true) sends 0.
constexpr std::uint32_t kModeOff = 0;
constexpr std::uint32_t kModeOn = 1;

struct DisplayCloser {
  void operator()(wl_display* display) const { wl_display_disconnect(display); }
};
struct ProxyDestroyer {
  void operator()(wl_proxy* proxy) const { wl_proxy_destroy(proxy); }
};
using ProxyPtr = std::unique_ptr<wl_proxy, ProxyDestroyer>;

// Sends the interface's destructor request before the proxy goes.
struct Destructed {
  ProxyPtr proxy;
  std::uint32_t destroyOpcode;
  // The object takes ownership of `p`.
  Destructed(wl_proxy* p, std::uint32_t opcode) : proxy(p), destroyOpcode(opcode) {}
  Destructed(Destructed&&) = default;
  Destructed& operator=(Destructed&&) = default;
  // Sends the protocol's destroy request first; ProxyPtr's deleter then frees the local proxy as
  // the member is destroyed. A moved-from object holds null and sends nothing.
  ~Destructed() {
    if (proxy) wl_proxy_marshal(proxy.get(), destroyOpcode);
  }
};

// Filled by Global during the first roundtrip.
struct Globals {
  wl_registry* registry = nullptr;
  std::vector<ProxyPtr> outputs;
  ProxyPtr manager;
};

// The advertised version is ignored and every global is bound at version 1. A later manager global
// replaces an earlier one.
void Global(void* data, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t) {
  auto& globals = *static_cast<Globals*>(data);
  const std::string_view kind(interface);
  if (kind == wl_output_interface.name) {
    globals.outputs.emplace_back(static_cast<wl_proxy*>(wl_registry_bind(registry, name, &wl_output_interface, 1)));
  } else if (kind == kManagerInterface.name) {
    globals.manager.reset(static_cast<wl_proxy*>(wl_registry_bind(registry, name, &kManagerInterface, 1)));
  }
}
void GlobalRemove(void*, wl_registry*, std::uint32_t) {}
const wl_registry_listener kRegistryListener = {Global, GlobalRemove};

// One per output, reached through the listener's data pointer.
struct PowerState {
  bool failed = false;
};
// The mode event is ignored; only failure is reported.
void Mode(void*, wl_proxy*, std::uint32_t) {}
void Failed(void* data, wl_proxy*) { static_cast<PowerState*>(data)->failed = true; }
// The listener is an array of function pointers in event order.
using EventHandler = void (*)();
// libwayland calls entry N for event opcode N, with (data, proxy, arguments...).
const EventHandler kPowerListener[] = {reinterpret_cast<EventHandler>(Mode), reinterpret_cast<EventHandler>(Failed)};

}  // namespace

DisplayAnswer WlrOutputPower(bool off) {
  // Without either, libwayland would guess a socket name; a Wayland session always names it.
  if (std::getenv("WAYLAND_DISPLAY") == nullptr && std::getenv("WAYLAND_SOCKET") == nullptr) {
    return DisplayAnswer::NotOffered("No Wayland session: WAYLAND_DISPLAY is not set");
  }
  // Declared first so it is destroyed last, after every proxy made from it.
  const std::unique_ptr<wl_display, DisplayCloser> display(wl_display_connect(nullptr));
  if (!display) return DisplayAnswer::NotOffered("No Wayland display could be opened");
  Globals globals;
  const ProxyPtr registry(reinterpret_cast<wl_proxy*>(wl_display_get_registry(display.get())));
  wl_registry_add_listener(reinterpret_cast<wl_registry*>(registry.get()), &kRegistryListener, &globals);
  // The compositor announces every global before it answers the roundtrip's sync, so `globals` is
  // complete here.
  if (wl_display_roundtrip(display.get()) < 0) return DisplayAnswer::Failed("The Wayland compositor did not answer");
  if (!globals.manager) return DisplayAnswer::NotOffered("The compositor offers no zwlr_output_power_manager_v1");
  if (globals.outputs.empty()) return DisplayAnswer::Failed("The compositor has no outputs");
  // Declared before `powers`, so its destroy request follows theirs, on every return path.
  const Destructed manager(globals.manager.release(), kManagerDestroy);

  // Sized before the loop so that each &states[i] handed to a listener stays valid.
  std::vector<PowerState> states(globals.outputs.size());
  std::vector<Destructed> powers;
  for (std::size_t i = 0; i < globals.outputs.size(); ++i) {
    // The nullptr fills the new_id slot; libwayland creates the proxy with kOutputPowerInterface.
    wl_proxy* power = wl_proxy_marshal_constructor(manager.proxy.get(), kManagerGetOutputPower, &kOutputPowerInterface,
                                                   nullptr, globals.outputs[i].get());
    if (power == nullptr) return DisplayAnswer::Failed("Asking for an output's power control failed");
    powers.emplace_back(power, kPowerDestroy);
    // The listener is added before set_mode, so a failed reply cannot go unseen.
    wl_proxy_add_listener(power, const_cast<EventHandler*>(kPowerListener), &states[i]);
    wl_proxy_marshal(power, kPowerSetMode, off ? kModeOff : kModeOn);
  }
  // The roundtrip sends the set_mode requests and dispatches the events they cause before
  // returning.
  if (wl_display_roundtrip(display.get()) < 0) return DisplayAnswer::Failed("The Wayland compositor did not answer");
  for (const PowerState& state : states) {
    if (state.failed) return DisplayAnswer::Failed("The compositor refused an output's power mode (failed)");
  }
  // Sends each power object's destroy request; the flush writes the requests out before returning.
  powers.clear();
  wl_display_flush(display.get());
  return DisplayAnswer::Done();
}

}  // namespace zorvat::linux_backend
