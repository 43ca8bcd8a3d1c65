// The modem in the real program on a desktop of the test's own: the stand-in modem listens in a
// network namespace the test makes, the tray is driven as a desktop shell drives it, and a
// modem-reboot task falls due on the program's shifted clock.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "core/scheduler/occurrence.h"
#include "core/store/sqlite.h"
#include "e2e/desktop_program.h"
#include "support/dbus_menu_client.h"
#include "support/modem_stand_in.h"
#include "support/status_notifier.h"
#include "support/task_rows.h"

namespace zorvat {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::kTimeout;

const SolarMoment kStart{"1405/09/21", "09:58"};
constexpr int ttModemRebootCode = 10;
constexpr int stDailyCode = 2;

class Modem : public test::DesktopProgram {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "network namespaces need root";
    DesktopProgram::SetUp();
    ns = std::make_unique<test::NetworkNamespace>();
  }

  // A copy of the program whose settings name the stand-in, with a password from an earlier
  // version that moves into the secret store at start.
  fs::path InstallWithModem(const std::string& folder) {
    const fs::path program = Install(folder);
    const fs::path database = program.parent_path() / "Zorvat.dat";
    SetConfig(database, "ShowAbout = 0, RunMinimized = 1, Snooze = 0, TNHost = '" + ns->Address() +
                            "', TNUser = 'admin', TNPass = 'pass word', ModemID = 99");
    const Connection connection = Connection::OpenExisting(database.string());
    connection.Execute("INSERT INTO Modems (ModemID, Des, Command) VALUES (99, 'stand-in', 'sys reboot')");
    return program;
  }

  std::unique_ptr<test::Child> Start(const fs::path& program, int seconds = 30) {
    SetProgramClock(*FromSolarMoment(kStart) + std::chrono::seconds(seconds));
    std::vector<std::string> env = ProgramEnvironment();
    std::erase_if(env, [](const std::string& entry) { return entry.starts_with("DBUS_SESSION_BUS_ADDRESS="); });
    env.push_back("DBUS_SESSION_BUS_ADDRESS=" + FSessionBus.Address());
    FErrors = program.string() + ".stderr";
    return std::make_unique<test::Child>(program, env, FErrors);
  }

  std::string Report() const { return test::ReadFile(FErrors); }

  const std::string kExchange = "admin\rpass word\rsys reboot\r";
  std::unique_ptr<test::NetworkNamespace> ns;
  test::PrivateSessionBus FSessionBus;
  test::StatusNotifierWatcherMock FWatcher;
  fs::path FErrors;
};

TEST_F(Modem, TheTraysItemRebootsTheModem) {
  const fs::path program = InstallWithModem("tray");
  const test::ModemStandIn modem(*ns, "login: ", [&](const std::string& bytes) {
    if (bytes == kExchange) ns->SetLinkUp(false);
  });
  const std::unique_ptr<test::Child> running = Start(program);
  const std::optional<test::ItemAddress> address = FWatcher.WaitForItem();
  ASSERT_TRUE(address) << Report();
  test::StatusNotifierItemClient item(*address);
  test::DbusMenuClient(address->busName, item.Menu()).ClickPath({"اجرای عملیات", "ريبوت مودم"});
  EXPECT_EQ(modem.ClosedSessions(1, kTimeout), std::vector<std::string>{kExchange}) << Report();
  // The tray tells nothing, whatever the result.
  std::this_thread::sleep_for(1s);
  EXPECT_TRUE(Windows("Zorvat").empty());
  EXPECT_TRUE(Windows("خطا").empty());
  running->Signal(SIGTERM);
  EXPECT_EQ(running->Exit(kTimeout), 0) << Report();
}

TEST_F(Modem, ATaskTriesElevenTimesWhileTheModemKeepsAnswering) {
  const fs::path program = InstallWithModem("task");
  test::InsertTasks(program.parent_path() / "Zorvat.dat",
                    {{1, kStart.date, "09:59", ttModemRebootCode, stDailyCode, "", ""}});
  const test::ModemStandIn modem(*ns, "");
  const std::unique_ptr<test::Child> running = Start(program);
  ASSERT_TRUE(FWatcher.WaitForItem()) << Report();
  EXPECT_TRUE(modem.Sessions().empty());
  SetProgramClock(*FromSolarMoment({kStart.date, "09:59"}));
  const std::vector<std::string> sessions = modem.ClosedSessions(11, 60s);
  EXPECT_EQ(sessions, std::vector<std::string>(11, kExchange)) << Report();
  // Eleven, and no more in that minute.
  std::this_thread::sleep_for(2s);
  EXPECT_EQ(modem.Sessions().size(), 11u);
  running->Signal(SIGTERM);
  EXPECT_EQ(running->Exit(kTimeout), 0) << Report();
}

}  // namespace
}  // namespace zorvat
