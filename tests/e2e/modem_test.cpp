// The modem in the real program on a desktop of the test's own: the stand-in modem listens in a
// network namespace the test makes; the modem group's buttons are driven with the mouse and
// keys, the tray as a desktop shell drives it; the light is read off the window; and a
// modem-reboot task falls due on the program's shifted clock.

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <sstream>
#include <string>

#include "core/task/occurrence.h"
#include "core/store/sqlite.h"
#include "e2e/tray_program.h"
#include "platform/linux/secret_file.h"
#include "support/dbus_menu_client.h"
#include "support/files_holding.h"
#include "support/keyring_daemon.h"
#include "support/modem_stand_in.h"
#include "support/task_rows.h"

namespace zorvat {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::kTimeout;

const SolarMoment kStart{"1405/09/21", "09:58"};
const std::string kCaption = test::kMainCaption;

// Where the modem group's controls sit in the main window, which has a fixed size.
struct Point {
  int x;
  int y;
};
constexpr Point kDefine{60, 85};
constexpr Point kReboot{60, 114};
constexpr Point kTest{358, 114};
constexpr Point kHost{475, 114};
constexpr Point kLight{81, 114};

class Modem : public test::TrayDesktopProgram {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "network namespaces need root";
    TrayDesktopProgram::SetUp();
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

  std::unique_ptr<test::Child> Start(const fs::path& program) {
    return StartAt(program, *FromSolarMoment(kStart) + 30s);
  }

  const std::string kExchange = "admin\rpass word\rsys reboot\r";
  std::unique_ptr<test::NetworkNamespace> ns;
};

// The tray tells nothing, whatever the result: here the modem goes silent to echoes once the
// command is in, a reboot. The address is stored only once the program runs, so the light
// watches nothing and every echo the modem sees is the item's. Another click is taken only
// once the exchange has ended: its first echo tells that the result has come.
TEST_F(Modem, TheTraysItemRebootsTheModem) {
  const fs::path program = InstallWithModem("tray");
  const fs::path database = program.parent_path() / "Zorvat.dat";
  SetConfig(database, "TNHost = ''");
  const test::ModemStandIn modem(*ns, "login: ", [&](const std::string& bytes) {
    if (bytes == kExchange) ns->Sysctl("net.ipv4.icmp_echo_ignore_all", "1");
  });
  std::atomic<int> echoes{0};
  const test::PacketWatch watch(*ns, IPPROTO_ICMP, [&](const std::vector<std::uint8_t>& packet) {
    const std::size_t ip = static_cast<std::size_t>(packet[0] & 0x0f) * 4;
    if (packet.size() > ip && packet[ip] == 8) ++echoes;
  });
  const std::unique_ptr<test::Child> running = Start(program);
  test::StatusNotifierItemClient item = Item();
  SetConfig(database, "TNHost = '" + ns->Address() + "'");
  test::DbusMenuClient menu(item.Address().busName, item.Menu());
  const std::vector<std::string> reboot{"اجرای عملیات", "ريبوت مودم"};
  menu.ClickPath(reboot);
  EXPECT_EQ(modem.ClosedSessions(1, kTimeout), std::vector<std::string>{kExchange}) << Report();
  // The echo before the command and the one after it, which waits for its time in vain.
  ASSERT_TRUE(WaitFor(*running, [&] { return echoes == 2; })) << Report();
  ASSERT_TRUE(WaitFor(*running, [&] {
    menu.ClickPath(reboot);
    std::this_thread::sleep_for(200ms);
    return echoes > 2;
  })) << Report();
  EXPECT_TRUE(Windows("Zorvat").empty());
  EXPECT_TRUE(Windows("خطا").empty());
  running->Signal(SIGTERM);
  EXPECT_EQ(running->Exit(kTimeout), 0) << Report();
}

// A desktop that starts the keyring without a log-in: its Secret Service answers, but has no
// default keyring to store in. The password of the earlier version goes to the file instead,
// the log says so once, and the modem gets the password.
TEST_F(Modem, AKeyringThatCannotStoreStillGetsThePasswordToTheModem) {
  const test::KeyringDaemon keyring(test::LoginKeyring::Missing);
  const fs::path program = InstallWithModem("keyring");
  const test::ModemStandIn modem(*ns, "login: ", [&](const std::string& bytes) {
    if (bytes == kExchange) ns->SetLinkUp(false);
  });
  const std::unique_ptr<test::Child> running = Start(program);
  test::StatusNotifierItemClient item = Item();
  test::DbusMenuClient(item.Address().busName, item.Menu()).ClickPath({"اجرای عملیات", "ريبوت مودم"});
  EXPECT_EQ(modem.ClosedSessions(1, kTimeout), std::vector<std::string>{kExchange}) << Report();
  running->Signal(SIGTERM);
  ASSERT_EQ(running->Exit(kTimeout), 0) << Report();

  const std::string report = Report();
  const std::size_t told = report.find("collection/login");
  ASSERT_NE(told, std::string::npos) << report;
  EXPECT_EQ(report.find("collection/login", told + 1), std::string::npos) << report;
  EXPECT_EQ(linux_backend::SecretFile(dir / "config" / "Zorvat.secrets").Lookup("modem").Value(), "pass word");
  const Connection connection = Connection::OpenExisting((program.parent_path() / "Zorvat.dat").string());
  EXPECT_TRUE(connection.QueryValue("SELECT TNPass FROM Config").IsNull());
  EXPECT_EQ(test::FilesHolding({dir.Path()}, "pass word"), std::vector<std::string>{});
}

// The keyring locked after the password went into it, as a locked screen may leave it: the
// reboot fails with an error and sends the modem nothing, and the Settings page's OK does not
// take the password it could not read for an empty one.
TEST_F(Modem, ALockedKeyringFailsTheRebootAndTheSettingsKeepThePassword) {
  test::KeyringDaemon keyring;
  const fs::path program = InstallWithModem("locked");
  SetConfig(program.parent_path() / "Zorvat.dat", "RunMinimized = 0, TNPass = NULL");
  // As the program keeps it: its schema and the name.
  test::RunToEnd({"/bin/sh", "-c",
                  "printf %s 'pass word' | '" ZORVAT_TEST_SECRET_TOOL
                  "' store --label=modem xdg:schema org.zorvat.Password name modem"});
  keyring.LockLogin();

  const test::ModemStandIn modem(*ns, "login: ");
  const std::unique_ptr<test::Child> running = Start(program);
  std::vector<std::string> window;
  ASSERT_TRUE(WaitFor(*running, [&] { return !(window = Windows(kCaption)).empty(); })) << Report();
  test::StatusNotifierItemClient item = Item();
  test::DbusMenuClient(item.Address().busName, item.Menu()).ClickPath({"اجرای عملیات", "ريبوت مودم"});
  std::vector<std::string> error;
  ASSERT_TRUE(WaitFor(*running, [&] { return !(error = Windows("خطا")).empty(); })) << Report();
  Keys(error.front(), {"Return"});
  EXPECT_TRUE(WaitFor(*running, [] { return Windows("خطا").empty(); })) << Report();
  EXPECT_EQ(modem.Sessions(), std::vector<std::string>{});

  // Enter in the modem address presses OK: the settings are applied and the window hides.
  test::RunToEnd({ZORVAT_TEST_XDOTOOL, "mousemove", "--window", window.front(), std::to_string(kHost.x),
                  std::to_string(kHost.y), "click", "1"});
  Keys(window.front(), {"Return"});
  EXPECT_TRUE(WaitFor(*running, [&] { return Windows(kCaption).empty(); })) << Report();
  running->Signal(SIGTERM);
  ASSERT_EQ(running->Exit(kTimeout), 0) << Report();
  // Unlocked again, as by the next log-in.
  keyring.Restart();
  EXPECT_EQ(test::OutputOf({ZORVAT_TEST_SECRET_TOOL, "lookup", "name", "modem"}), "pass word");
}

TEST_F(Modem, TheModemGroupsButtonsWithMouseAndKeys) {
  const fs::path program = InstallWithModem("buttons");
  const fs::path database = program.parent_path() / "Zorvat.dat";
  // Another address is stored; the one typed is stored by Test.
  SetConfig(database, "RunMinimized = 0, TNHost = '" + ns->VacantAddress() + "'");
  const test::ModemStandIn modem(*ns, "login: ", [&](const std::string& bytes) {
    if (bytes == kExchange) ns->SetLinkUp(false);
  });
  const std::unique_ptr<test::Child> running = Start(program);
  std::vector<std::string> window;
  ASSERT_TRUE(WaitFor(*running, [&] { return !(window = Windows(kCaption)).empty(); })) << Report();
  const auto click = [&](const Point& at) {
    test::RunToEnd({ZORVAT_TEST_XDOTOOL, "mousemove", "--window", window.front(), std::to_string(at.x),
                    std::to_string(at.y), "click", "1"});
  };
  const auto box = [&] {
    std::vector<std::string> found;
    EXPECT_TRUE(WaitFor(*running, [&] { return !(found = Windows("Zorvat")).empty(); })) << Report();
    return found.empty() ? std::string() : found.front();
  };
  const auto type = [&](const std::string& in, const std::string& text) {
    test::RunToEnd({ZORVAT_TEST_XDOTOOL, "windowfocus", "--sync", in});
    test::RunToEnd({ZORVAT_TEST_XDOTOOL, "type", "--delay", "20", text});
  };
  const auto models = [&] {
    const Connection connection = Connection::OpenExisting(database.string());
    return connection.QueryValue("SELECT group_concat(Des || '=' || Command, ';') FROM Modems WHERE ModemID > 99");
  };

  // Define: a model and its command; then a Define cancelled at its first question.
  click(kDefine);
  const std::string model = box();
  type(model, "stand-in 2");
  Keys(model, {"Return"});
  // The second question comes once the first has gone.
  EXPECT_TRUE(WaitFor(*running, [&] {
    const std::vector<std::string> open = Windows("Zorvat");
    return !open.empty() && open.front() != model;
  })) << Report();
  const std::string command = box();
  type(command, "sys reboot");
  Keys(command, {"Return"});
  EXPECT_TRUE(WaitFor(*running, [] { return Windows("Zorvat").empty(); })) << Report();
  EXPECT_TRUE(WaitFor(*running, [&] { return models() == Value("stand-in 2=sys reboot"); })) << Report();
  click(kDefine);
  Keys(box(), {"Escape"});
  EXPECT_TRUE(WaitFor(*running, [] { return Windows("Zorvat").empty(); })) << Report();
  EXPECT_EQ(models(), Value("stand-in 2=sys reboot"));

  // Test: the address typed is stored, then tried; its box is closed with Enter.
  click(kHost);
  Keys(window.front(), {"ctrl+a"});
  type(window.front(), ns->Address());
  click(kTest);
  Keys(box(), {"Return"});
  EXPECT_TRUE(WaitFor(*running, [] { return Windows("Zorvat").empty(); })) << Report();
  const Connection connection = Connection::OpenExisting(database.string());
  EXPECT_EQ(connection.QueryValue("SELECT TNHost FROM Config"), Value(ns->Address()));

  // Reboot: the exchange, the modem goes silent, and the box tells so.
  click(kReboot);
  EXPECT_EQ(modem.ClosedSessions(1, kTimeout), std::vector<std::string>{kExchange}) << Report();
  Keys(box(), {"Return"});
  EXPECT_TRUE(WaitFor(*running, [] { return Windows("Zorvat").empty(); })) << Report();
  EXPECT_TRUE(Windows("خطا").empty());
  running->Signal(SIGTERM);
  EXPECT_EQ(running->Exit(kTimeout), 0) << Report();
}

TEST_F(Modem, TheRebootButtonsLightFollowsTheModem) {
  const fs::path program = InstallWithModem("light");
  SetConfig(program.parent_path() / "Zorvat.dat", "RunMinimized = 0");
  const std::unique_ptr<test::Child> running = Start(program);
  std::vector<std::string> window;
  ASSERT_TRUE(WaitFor(*running, [&] { return !(window = Windows(kCaption)).empty(); })) << Report();
  // The colour in the middle of the picture beside the button's caption.
  const auto light = [&] {
    const fs::path shot = dir / "light.png";
    test::RunToEnd({"import", "-window", window.front(), shot.string()});
    const std::string pixel = test::OutputOf({"convert", shot.string(), "-format",
                                              "%[fx:int(255*p{" + std::to_string(kLight.x) + "," +
                                                  std::to_string(kLight.y) + "}.r)] %[fx:int(255*p{" +
                                                  std::to_string(kLight.x) + "," + std::to_string(kLight.y) + "}.g)]",
                                              "info:"});
    int red = 0;
    int green = 0;
    std::istringstream(pixel) >> red >> green;
    return green > red + 60 ? std::string("online") : red > green + 60 ? std::string("offline") : std::string("none");
  };
  EXPECT_TRUE(WaitFor(*running, [&] { return light() == "online"; })) << light() << Report();
  ns->SetLinkUp(false);
  EXPECT_TRUE(WaitFor(*running, [&] { return light() == "offline"; })) << light() << Report();
  ns->SetLinkUp(true);
  EXPECT_TRUE(WaitFor(*running, [&] { return light() == "online"; })) << light() << Report();
  running->Signal(SIGTERM);
  EXPECT_EQ(running->Exit(kTimeout), 0) << Report();
}

TEST_F(Modem, ATaskTriesElevenTimesWhileTheModemKeepsAnswering) {
  const fs::path program = InstallWithModem("task");
  test::InsertTasks(program.parent_path() / "Zorvat.dat",
                    {{1, kStart.date, "09:59", Action::ModemReboot, Repeat::Daily, "", ""}});
  const test::ModemStandIn modem(*ns, "");
  const std::unique_ptr<test::Child> running = Start(program);
  Item();
  EXPECT_TRUE(modem.Sessions().empty());
  SetProgramClock(*FromSolarMoment({kStart.date, "09:59"}));
  const std::vector<std::string> sessions = modem.ClosedSessions(11, 60s);
  EXPECT_EQ(sessions, std::vector<std::string>(11, kExchange)) << Report();
  running->Signal(SIGTERM);
  EXPECT_EQ(running->Exit(kTimeout), 0) << Report();
  // Eleven, and no more for the rest of the run.
  EXPECT_EQ(modem.Sessions().size(), 11u);
}

// A modem that takes every packet and answers none: each of the task's tries waits five seconds
// for its echo. The program's end stops them.
TEST_F(Modem, TheEndStopsATasksTriesAtAModemThatDoesNotAnswer) {
  const fs::path program = InstallWithModem("silent");
  test::InsertTasks(program.parent_path() / "Zorvat.dat",
                    {{1, kStart.date, "09:59", Action::ModemReboot, Repeat::Daily, "", ""}});
  ns->Sysctl("net.ipv4.icmp_echo_ignore_all", "1");
  // The light's watch echoes once in six seconds at most: two echoes nearer than five seconds
  // to each other mean a try of the task is under way.
  std::atomic<bool> trying{false};
  std::chrono::steady_clock::time_point lastEcho;
  const test::PacketWatch watch(*ns, IPPROTO_ICMP, [&](const std::vector<std::uint8_t>& packet) {
    const std::size_t ip = static_cast<std::size_t>(packet[0] & 0x0f) * 4;
    if (packet.size() <= ip || packet[ip] != 8) return;
    const auto now = std::chrono::steady_clock::now();
    if (now - lastEcho < 5s) trying = true;
    lastEcho = now;
  });
  const std::unique_ptr<test::Child> running = Start(program);
  Item();
  SetProgramClock(*FromSolarMoment({kStart.date, "09:59"}));
  ASSERT_TRUE(WaitFor(*running, [&] { return trying.load(); })) << Report();
  running->Signal(SIGTERM);
  // Before the echo under way could have ended, let alone the tries left (nearly a minute).
  EXPECT_EQ(running->Exit(4s), 0) << Report();
}

}  // namespace
}  // namespace zorvat
