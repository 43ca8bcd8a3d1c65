/*
 * Starts private dbus-daemons and python-dbusmock peers for tests and talks to the mocks through
 * dbusmock's control interface. PrivateBus writes a permissive config into its own temporary
 * folder, starts the daemon, reads the address it prints and sets the matching bus variable to it
 * while the object lives. LogindMock and MockService start dbusmock and wait until it owns its
 * name. Their methods each open a fresh connection, call AddMethod, AddProperty, GetMethodCalls,
 * EmitSignal or ListInhibitors, and throw with the call's name when that fails.
 */
#include "support/private_bus.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include "platform/linux/sd_bus_handles.h"
#include "support/session_bus.h"

namespace zorvat::test {
namespace {

using linux_backend::BusError;
using linux_backend::BusPtr;
using linux_backend::MessagePtr;

constexpr const char* kMockInterface = "org.freedesktop.DBus.Mock";
// A helper that is not up by then is broken; the test fails rather than hangs.
constexpr int kStartSeconds = 30;

// Lets any user own any name, send anywhere and receive from anyone, so mocks, the code under test
// and another account's processes can all use the bus. With anonymous, ANONYMOUS login is accepted
// besides EXTERNAL; the servicedir line appears only when a folder is given, enabling start on
// demand.
std::string BusConfig(BusKind kind, const std::string& socket, const std::string& serviceFolder, bool anonymous) {
  return "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-BUS Bus Configuration 1.0//EN\"\n"
         " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
         "<busconfig>\n"
         "  <type>" +
         std::string(kind == BusKind::System ? "system" : "session") +
         "</type>\n"
         "  <listen>unix:path=" +
         socket +
         "</listen>\n"
         "  <auth>EXTERNAL</auth>\n" +
         (anonymous ? std::string("  <auth>ANONYMOUS</auth>\n  <allow_anonymous/>\n") : std::string()) +
         (serviceFolder.empty() ? std::string() : "  <servicedir>" + serviceFolder + "</servicedir>\n") +
         "  <policy context=\"default\">\n"
         "    <allow user=\"*\"/>\n"
         "    <allow own=\"*\"/>\n"
         "    <allow send_destination=\"*\"/>\n"
         "    <allow receive_sender=\"*\"/>\n"
         "  </policy>\n"
         "</busconfig>\n";
}

// Defaults to the system bus, which every LogindMock call uses; a failed open throws the reason
// the backend reported.
BusPtr Connect(BusKind kind = BusKind::System) {
  std::string failure;
  BusPtr bus = kind == BusKind::System ? linux_backend::OpenSystemBus(failure) : linux_backend::OpenSessionBus(failure);
  if (!bus) throw std::runtime_error(failure);
  return bus;
}

void Check(int r, BusError& error, const std::string& what) {
  if (r < 0) throw std::runtime_error(what + ": " + error.Message(r));
}

void CheckMessage(int r, const std::string& what) {
  if (r < 0) throw std::runtime_error(what + ": " + std::strerror(-r));
}


// dbusmock's record of the calls of `method` on the object at `path` of `service`.
std::vector<std::vector<std::string>> MockCalls(sd_bus* bus, const char* service, const char* path,
                                                const std::string& method) {
  BusError error;
  sd_bus_message* reply = nullptr;
  Check(sd_bus_call_method(bus, service, path, kMockInterface, "GetMethodCalls", error.Get(), &reply, "s",
                           method.c_str()),
        error, "GetMethodCalls " + method);
  const MessagePtr owner(reply);
  std::vector<std::vector<std::string>> calls;
  CheckMessage(sd_bus_message_enter_container(reply, 'a', "(tav)"), "read the calls");
  // Each record is a struct of the call's time, read only to step past it, and an array of
  // argument variants. Arguments are read until that array ends, so each inner vector has one text
  // per argument, e.g. {"true"} for a single boolean.
  while (sd_bus_message_enter_container(reply, 'r', "tav") > 0) {
    std::uint64_t when = 0;
    CheckMessage(sd_bus_message_read(reply, "t", &when), "read a call's time");
    CheckMessage(sd_bus_message_enter_container(reply, 'a', "v"), "read a call's arguments");
    std::vector<std::string> arguments;
    while (sd_bus_message_at_end(reply, false) == 0) arguments.push_back(ReadVariantText(reply));
    CheckMessage(sd_bus_message_exit_container(reply), "leave a call's arguments");
    CheckMessage(sd_bus_message_exit_container(reply), "leave a call");
    calls.push_back(std::move(arguments));
  }
  return calls;
}

// Polls until `service` has an owner on `bus`, while `mock` runs.
void WaitForService(sd_bus* bus, const char* service, ChildProcess& mock) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kStartSeconds);
  // Stops waiting as soon as the mock exits, so a mock that failed to start throws at once instead
  // of after kStartSeconds; the name is polled every 20 ms.
  while (std::chrono::steady_clock::now() < deadline && mock.Running()) {
    if (linux_backend::HasOwner(bus, service)) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  throw std::runtime_error(std::string("python-dbusmock did not come up as ") + service + " on the private bus");
}

}  // namespace

// Group and others get only execute on the folder: another account can reach the socket by its
// known path but cannot list or change the folder.
PrivateBus::PrivateBus(BusKind kind, const std::string& serviceFolder, bool anonymous) {
  // A compositor a test runs as another account connects here too; the bus lets every user in.
  std::filesystem::permissions(dir_.Path(), std::filesystem::perms::owner_all | std::filesystem::perms::group_exec |
                                                std::filesystem::perms::others_exec);
  const std::string config = (dir_ / "bus.conf").string();
  WriteFile(config, BusConfig(kind, (dir_ / "socket").string(), serviceFolder, anonymous));
  // The daemon's printed address comes back through this pipe, whose write end the child is given;
  // O_CLOEXEC keeps both ends out of other programs started by exec.
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  daemon_ = std::make_unique<ChildProcess>(
      std::vector<std::string>{ZORVAT_TEST_DBUS_DAEMON, "--config-file=" + config, "--nofork", "--nopidfile",
                               "--nosyslog", "--print-address"},
      ends[1]);
  ::close(ends[1]);
  // ReadLine waits at most kStartSeconds; an empty result, whatever its cause, is taken as a
  // daemon that did not start.
  addressText_ = ReadLine(ends[0], kStartSeconds);
  ::close(ends[0]);
  if (addressText_.empty()) throw std::runtime_error("the private dbus-daemon did not start");
  // The variable is set only after the daemon answered, and ScopedEnv holds it for the object's
  // lifetime.
  const char* variable = kind == BusKind::System ? "DBUS_SYSTEM_BUS_ADDRESS" : "DBUS_SESSION_BUS_ADDRESS";
  address_ = std::make_unique<ScopedEnv>(variable, addressText_.c_str());
}

// Members are destroyed in reverse order: the bus variable first, then the daemon, then the
// temporary folder holding its socket and config.
PrivateBus::~PrivateBus() = default;

// The logind template runs with --system, and Connect's default is the system bus, so the wait
// looks on the bus the mock joined.
LogindMock::LogindMock() {
  mock_ = std::make_unique<ChildProcess>(
      std::vector<std::string>{ZORVAT_TEST_PYTHON, "-m", "dbusmock", "--system", "--template", "logind"});
  const BusPtr bus = Connect();
  WaitForService(bus.get(), linux_backend::kLogindService, *mock_);
}

LogindMock::~LogindMock() = default;

// dbusmock's AddMethod takes the interface, the name, the in and out signatures and python code;
// the interface here is always the logind manager.
void LogindMock::AddMethod(const std::string& name, const std::string& inSignature, const std::string& outSignature,
                           const std::string& code) {
  const BusPtr bus = Connect();
  BusError error;
  Check(sd_bus_call_method(bus.get(), linux_backend::kLogindService, linux_backend::kLogindPath, kMockInterface,
                           "AddMethod", error.Get(), nullptr, "sssss", linux_backend::kLogindManager, name.c_str(),
                           inSignature.c_str(), outSignature.c_str(), code.c_str()),
        error, "AddMethod " + name);
}

void LogindMock::SetAnswer(const std::string& query, const std::string& answer) {
  // SetAnswer("CanSuspend", "yes") adds CanSuspend taking nothing and returning a string, with the
  // python body ret = 'yes'.
  AddMethod(query, "", "s", "ret = '" + answer + "'");
}

void LogindMock::SetError(const std::string& method, const std::string& signature, const std::string& errorName,
                          const std::string& message) {
  // The method returns nothing and raises a DBusException named errorName, which the caller
  // receives as that D-Bus error.
  AddMethod(method, signature, "", "raise dbus.exceptions.DBusException('" + message + "', name='" + errorName + "')");
}

std::vector<std::vector<std::string>> LogindMock::Calls(const std::string& method) {
  const BusPtr bus = Connect();
  return MockCalls(bus.get(), linux_backend::kLogindService, linux_backend::kLogindPath, method);
}

void LogindMock::EmitPrepareForSleep(bool start) { EmitManagerSignal("PrepareForSleep", start); }

void LogindMock::EmitPrepareForShutdown(bool start) { EmitManagerSignal("PrepareForShutdown", start); }

void LogindMock::EmitManagerSignal(const std::string& name, bool start) {
  const BusPtr bus = Connect();
  sd_bus_message* call = nullptr;
  CheckMessage(sd_bus_message_new_method_call(bus.get(), &call, linux_backend::kLogindService,
                                              linux_backend::kLogindPath, kMockInterface, "EmitSignal"),
               "build EmitSignal");
  const MessagePtr owner(call);
  // EmitSignal gets the manager interface, the signal's name and signature "b", then one variant
  // holding start as a D-Bus boolean.
  CheckMessage(sd_bus_message_append(call, "sss", linux_backend::kLogindManager, name.c_str(), "b"),
               "append EmitSignal");
  CheckMessage(sd_bus_message_append(call, "av", 1, "b", start ? 1 : 0), "append " + name + "'s argument");
  BusError error;
  Check(sd_bus_call(bus.get(), call, 0, error.Get(), nullptr), error, "EmitSignal " + name);
}

std::vector<Inhibitor> LogindMock::Inhibitors() {
  const BusPtr bus = Connect();
  BusError error;
  sd_bus_message* reply = nullptr;
  Check(sd_bus_call_method(bus.get(), linux_backend::kLogindService, linux_backend::kLogindPath,
                           linux_backend::kLogindManager, "ListInhibitors", error.Get(), &reply, ""),
        error, "ListInhibitors");
  const MessagePtr owner(reply);
  std::vector<Inhibitor> inhibitors;
  CheckMessage(sd_bus_message_enter_container(reply, 'a', "(ssssuu)"), "read the inhibitors");
  const char *what = nullptr, *who = nullptr, *why = nullptr, *mode = nullptr;
  std::uint32_t uid = 0, pid = 0;
  // Each struct is read whole; uid and pid are read only to move past them and are not kept.
  while (sd_bus_message_read(reply, "(ssssuu)", &what, &who, &why, &mode, &uid, &pid) > 0) {
    inhibitors.push_back({what, who, why, mode});
  }
  return inhibitors;
}

MockService::MockService(BusKind kind, std::string service, std::string path, std::string interface)
    : kind_(kind), service_(std::move(service)), path_(std::move(path)), interface_(std::move(interface)) {
  // Without a template dbusmock makes a bare object from the positional service name, object path
  // and interface; it gains methods through AddMethod.
  mock_ = std::make_unique<ChildProcess>(std::vector<std::string>{ZORVAT_TEST_PYTHON, "-m", "dbusmock",
                                                                  kind == BusKind::System ? "--system" : "--session",
                                                                  service_, path_, interface_});
  const BusPtr bus = Connect(kind_);
  WaitForService(bus.get(), service_.c_str(), *mock_);
}

MockService::~MockService() = default;

void MockService::AddMethod(const std::string& name, const std::string& inSignature, const std::string& outSignature,
                            const std::string& code) {
  // kind_ picks the bus the mock was started on, so calls reach the same daemon.
  const BusPtr bus = Connect(kind_);
  BusError error;
  Check(sd_bus_call_method(bus.get(), service_.c_str(), path_.c_str(), kMockInterface, "AddMethod", error.Get(),
                           nullptr, "sssss", interface_.c_str(), name.c_str(), inSignature.c_str(),
                           outSignature.c_str(), code.c_str()),
        error, "AddMethod " + name);
}

void MockService::AddIntProperty(const std::string& name, std::int32_t value) {
  const BusPtr bus = Connect(kind_);
  BusError error;
  Check(sd_bus_call_method(bus.get(), service_.c_str(), path_.c_str(), kMockInterface, "AddProperty", error.Get(),
                           nullptr, "ssv", interface_.c_str(), name.c_str(), "i", value),
        error, "AddProperty " + name);
}

std::vector<std::vector<std::string>> MockService::Calls(const std::string& method) {
  const BusPtr bus = Connect(kind_);
  return MockCalls(bus.get(), service_.c_str(), path_.c_str(), method);
}

}  // namespace zorvat::test
