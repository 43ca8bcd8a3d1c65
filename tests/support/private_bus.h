#pragma once
// A private system bus with python-dbusmock playing logind on it, so the power and session
// actions reach a real D-Bus peer and never this machine's logind.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/temp_dir.h"

namespace zorvat::test {

enum class BusKind { System, Session };

// A dbus-daemon of its own in a temporary folder; $DBUS_SYSTEM_BUS_ADDRESS (or
// $DBUS_SESSION_BUS_ADDRESS) points at it while the object lives. It starts on demand the
// services described in `serviceFolder` (D-Bus .service files), when one is given. With
// `anonymous` it also lets clients in that log in anonymously, whose user it does not know.
class PrivateBus {
 public:
  explicit PrivateBus(BusKind kind, const std::string& serviceFolder = {}, bool anonymous = false);
  ~PrivateBus();
  PrivateBus(const PrivateBus&) = delete;
  PrivateBus& operator=(const PrivateBus&) = delete;

  const std::string& Address() const { return addressText_; }

 private:
  TempDir dir_;
  std::unique_ptr<ChildProcess> daemon_;
  std::string addressText_;
  std::unique_ptr<ScopedEnv> address_;
};

class PrivateSystemBus : public PrivateBus {
 public:
  PrivateSystemBus() : PrivateBus(BusKind::System) {}
};

class PrivateSessionBus : public PrivateBus {
 public:
  explicit PrivateSessionBus(const std::string& serviceFolder = {}, bool anonymous = false)
      : PrivateBus(BusKind::Session, serviceFolder, anonymous) {}
};

// A python-dbusmock object on the bus in $DBUS_SESSION_BUS_ADDRESS (or the system bus):
// `service` owning `path` with `interface`, ready when the constructor returns.
class MockService {
 public:
  MockService(BusKind kind, std::string service, std::string path, std::string interface);
  ~MockService();
  MockService(const MockService&) = delete;
  MockService& operator=(const MockService&) = delete;

  // A method of the object's interface running python `code` (dbusmock's AddMethod).
  void AddMethod(const std::string& name, const std::string& inSignature, const std::string& outSignature,
                 const std::string& code);
  // A property of the object's interface with an integer value (type "i").
  void AddIntProperty(const std::string& name, std::int32_t value);
  // The arguments of every call of `method` so far, each written as text (booleans as true
  // and false).
  std::vector<std::vector<std::string>> Calls(const std::string& method);

 private:
  BusKind kind_;
  std::string service_, path_, interface_;
  std::unique_ptr<ChildProcess> mock_;
};

struct Inhibitor {
  std::string what, who, why, mode;
};

// python-dbusmock's logind template, started on the bus in $DBUS_SYSTEM_BUS_ADDRESS and
// ready when the constructor returns.
class LogindMock {
 public:
  LogindMock();
  ~LogindMock();
  LogindMock(const LogindMock&) = delete;
  LogindMock& operator=(const LogindMock&) = delete;

  // Replaces a manager method: `answer` for a query such as CanSuspend.
  void SetAnswer(const std::string& query, const std::string& answer);
  // Replaces a manager method by one that fails with the D-Bus error `errorName`.
  void SetError(const std::string& method, const std::string& signature, const std::string& errorName,
                const std::string& message);
  // The arguments of every call of a manager method so far, each written as text
  // (booleans as true and false).
  std::vector<std::vector<std::string>> Calls(const std::string& method);
  void EmitPrepareForSleep(bool start);
  void EmitPrepareForShutdown(bool start);
  std::vector<Inhibitor> Inhibitors();
  // Replaces a manager method by python `code` (dbusmock's AddMethod), e.g. one that signals
  // before it answers.
  void AddMethod(const std::string& name, const std::string& inSignature, const std::string& outSignature,
                 const std::string& code);

 private:
  void EmitManagerSignal(const std::string& name, bool start);

  std::unique_ptr<ChildProcess> mock_;
};

}  // namespace zorvat::test
