// RebootModem against a stand-in modem in a network namespace the test makes, with its values
// read from a copy of the delivered database and the password from a secret store.

#include "core/net/modem.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <netinet/in.h>

#include <array>
#include <atomic>
#include <functional>
#include <optional>
#include <stop_token>
#include <thread>

#include "core/store/modem_settings.h"
#include "core/store/sqlite.h"
#include "fakes/fake_secret_store.h"
#include "support/delivered_database.h"
#include "support/modem_stand_in.h"
#include "support/temp_dir.h"

namespace zorvat {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

TEST(TelnetLine, DoublesEveryByte255AndEndsWithACarriageReturn) {
  const std::pair<std::string, std::string> cases[] = {
      {"", "\r"},
      {"admin", "admin\r"},
      {"a\xff" "b\xff\xff", "a\xff\xff" "b\xff\xff\xff\xff\r"},
      {"line one\r\nline two", "line one\r\nline two\r"},
      {"\xd9\x85\xd9\x88", "\xd9\x85\xd9\x88\r"},
  };
  for (const auto& [text, line] : cases) EXPECT_EQ(TelnetLine(text), line) << text;
}

class RebootModemTest : public testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "network namespaces need root";
    ns = std::make_unique<test::NetworkNamespace>();
    test::CopyDeliveredDatabase(database);
  }

  // The stored values; the command goes into a model of its own, which Config then chooses.
  void Store(const std::string& host, const std::optional<std::string>& command, const std::string& password) {
    const Connection connection = Connection::OpenExisting(database.string());
    Statement config = connection.Prepare("UPDATE Config SET TNHost = ?, TNUser = 'admin', ModemID = 99");
    config.Bind(1, Value(host));
    config.Step();
    if (command) {
      Statement model = connection.Prepare("INSERT INTO Modems (ModemID, Des, Command) VALUES (99, 'stand-in', ?)");
      model.Bind(1, Value(*command));
      model.Step();
    }
    secrets.Store(kModemPasswordSecret, password);
  }

  test::TempDir dir;
  std::filesystem::path database = dir / "Zorvat.dat";
  fake::FakeSecretStore secrets;
  std::unique_ptr<test::NetworkNamespace> ns;
  StoredModemSettings settings{database.string(), secrets};
};

TEST_F(RebootModemTest, SendsTheThreeLinesAtOnceAndIsTrueWhenTheModemGoesSilent) {
  // A command of two lines and a byte 255: one block, the byte doubled, one CR at the end.
  const std::string command = "set reboot \xff now\r\nsys reboot";
  const std::string expected = "admin\rpass word\rset reboot \xff\xff now\r\nsys reboot\r";
  // Without a greeting a client that waited for a prompt would send nothing; with one it must
  // not get in the way.
  for (const std::string greeting : {"", "login: "}) {
    SCOPED_TRACE("greeting '" + greeting + "'");
    Store(ns->Address(), command, "pass word");
    // The modem restarts once the whole command is in.
    const test::ModemStandIn modem(*ns, greeting, [&](const std::string& bytes) {
      if (bytes == expected) ns->SetLinkUp(false);
    });
    EXPECT_TRUE(RebootModem(settings));
    EXPECT_EQ(modem.ClosedSessions(1, 5s), std::vector<std::string>{expected});
    ns->SetLinkUp(true);
    const Connection connection = Connection::OpenExisting(database.string());
    connection.Execute("DELETE FROM Modems WHERE ModemID = 99");
  }
}

TEST_F(RebootModemTest, FalseWhileTheModemKeepsAnswering) {
  Store(ns->Address(), "wrong command", "");
  const test::ModemStandIn modem(*ns, "");
  EXPECT_FALSE(RebootModem(settings));
  EXPECT_EQ(modem.ClosedSessions(1, 5s), std::vector<std::string>{"admin\r\rwrong command\r"});
}

// What reaches TCP port 23 of the namespace: connection attempts and the bytes they carry.
// `attempted` is called on the first attempt.
class Port23Watch {
 public:
  Port23Watch(const test::NetworkNamespace& ns, std::function<void()> attempted)
      : attempted_(std::move(attempted)),
        watch_(ns, IPPROTO_TCP, [this](const std::vector<std::uint8_t>& packet) { Seen(packet); }) {}
  int Attempts() const { return attempts_; }
  std::size_t BytesSent() const { return bytes_; }

 private:
  void Seen(const std::vector<std::uint8_t>& packet) {
    const std::size_t ip = static_cast<std::size_t>(packet[0] & 0x0f) * 4;
    if (packet.size() < ip + 20) return;
    const std::uint8_t* tcp = packet.data() + ip;
    if ((tcp[2] << 8 | tcp[3]) != 23) return;
    bytes_ += packet.size() - ip - static_cast<std::size_t>(tcp[12] >> 4) * 4;
    if ((tcp[13] & 0x02) != 0 && attempts_++ == 0) attempted_();
  }

  std::function<void()> attempted_;
  std::atomic<int> attempts_{0};
  std::atomic<std::size_t> bytes_{0};
  test::PacketWatch watch_;
};

TEST_F(RebootModemTest, NoServiceOnPort23SendsNothingAndTheSecondEchoDecides) {
  Store(ns->Address(), "reboot", "");
  // Refused, the connection carries nothing; the modem goes silent meanwhile, and the echo
  // after the refusal tells so.
  const Port23Watch watch(*ns, [&] { ns->SetLinkUp(false); });
  EXPECT_TRUE(RebootModem(settings));
  EXPECT_EQ(watch.Attempts(), 1);
  EXPECT_EQ(watch.BytesSent(), 0u);
}

// The program's end stops an exchange wherever it is: in the first echo of a silent modem, or
// in the echo after the command of a modem that went silent. It is then not a reboot.
TEST_F(RebootModemTest, AStopEndsTheEchoAndTheWaitsAtOnce) {
  Store(ns->Address(), "reboot", "");
  struct Case {
    const char* name;
    bool answers;  // the modem answers the first echo, and goes silent once the command is in
  };
  for (const Case& c : {Case{"silent at first", false}, Case{"silent after the command", true}}) {
    SCOPED_TRACE(c.name);
    ns->SetLinkUp(c.answers);
    std::stop_source stop;
    const test::ModemStandIn modem(*ns, "", [&](const std::string& bytes) {
      if (bytes == "admin\r\rreboot\r") ns->SetLinkUp(false);
    });
    std::thread stopper([&] {
      // Once the echo that cannot be answered is waiting.
      if (c.answers) modem.ClosedSessions(1, 5s);
      std::this_thread::sleep_for(800ms);
      stop.request_stop();
    });
    const auto start = Clock::now();
    EXPECT_FALSE(RebootModem(settings, stop.get_token()));
    const auto took = Clock::now() - start;
    stopper.join();
    // The echo would have waited for five seconds.
    EXPECT_LT(took, 4s);
    EXPECT_EQ(modem.Sessions().size(), c.answers ? 1u : 0u);
  }
  ns->SetLinkUp(true);
}

TEST_F(RebootModemTest, ASilentModemIsFalseWithoutAConnection) {
  Store(ns->Address(), "reboot", "");
  const test::ModemStandIn modem(*ns, "");
  ns->SetLinkUp(false);
  EXPECT_FALSE(RebootModem(settings));
  ns->SetLinkUp(true);
  EXPECT_EQ(modem.Sessions(), std::vector<std::string>{});
}

TEST_F(RebootModemTest, AModelThatIsNotStoredFailsAfterTheLogInWasSent) {
  Store(ns->Address(), std::nullopt, "secret");
  const test::ModemStandIn modem(*ns, "");
  try {
    RebootModem(settings);
    ADD_FAILURE() << "no error for a model that is not stored";
  } catch (const Error& e) {
    EXPECT_NE(std::string(e.what()).find("ModemID 99"), std::string::npos) << e.what();
  }
  EXPECT_EQ(modem.ClosedSessions(1, 5s), std::vector<std::string>{"admin\rsecret\r"});
}

TEST_F(RebootModemTest, APasswordTheStoreCannotReadFailsWithItsReasonBeforeTheModemIsTouched) {
  Store(ns->Address(), "reboot", "pass word");
  secrets.FailWith("the keyring is locked");
  const test::ModemStandIn modem(*ns, "");
  try {
    RebootModem(settings);
    ADD_FAILURE() << "no error for a password that cannot be read";
  } catch (const Error& e) {
    EXPECT_NE(std::string(e.what()).find("the keyring is locked"), std::string::npos) << e.what();
  }
  EXPECT_EQ(modem.Sessions(), std::vector<std::string>{});
}

TEST_F(RebootModemTest, APasswordNoStoreHasTakenYetIsSentFromConfig) {
  Store(ns->Address(), "reboot", "");
  secrets.Remove(kModemPasswordSecret);
  Connection::OpenExisting(database.string()).Execute("UPDATE Config SET TNPass = 'from an earlier version'");
  const test::ModemStandIn modem(*ns, "");
  RebootModem(settings);
  EXPECT_EQ(modem.ClosedSessions(1, 5s), std::vector<std::string>{"admin\rfrom an earlier version\rreboot\r"});
}

TEST_F(RebootModemTest, ReadsWhatIsCommittedWhileAnotherConnectionHoldsAnEdit) {
  Store(ns->Address(), "reboot", "");
  const Connection editor = Connection::OpenExisting(database.string());
  editor.Execute("PRAGMA journal_mode = WAL");
  editor.Execute("BEGIN IMMEDIATE");
  editor.Execute("UPDATE Config SET TNUser = 'not applied'");
  // The write lock of the other connection does not hold up the read, nor leak into it.
  EXPECT_EQ(settings.User(), "admin");
  EXPECT_EQ(settings.Command(), "reboot");
  editor.Execute("ROLLBACK");
}

}  // namespace
}  // namespace zorvat
