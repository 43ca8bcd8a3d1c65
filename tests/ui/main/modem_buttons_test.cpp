// The modem group's buttons, the tray's modem item and the connectivity picture in the main
// window, with the real echo and telnet exchange against a stand-in modem in a network
// namespace the test makes; the boxes are answered by the test.

#include "ui/main/modem_buttons.h"

#include <unistd.h>

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <functional>

#include "core/net/modem.h"
#include "core/net/ping_address.h"
#include "core/store/modem_settings.h"
#include "fakes/fake_secret_store.h"
#include "support/modem_stand_in.h"
#include "ui/framework/common_texts.h"
#include "ui/main/main_texts.h"
#include "ui/main/modem_texts.h"
#include "ui_test.h"

namespace zorvat {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

const std::string kExchange = "admin\r\rreboot\r";

class ModemButtonsTest : public test::UiTest {
 protected:
  void SetUp() override {
    // Making a network namespace needs root, so the test is skipped under any other user.
    if (::geteuid() != 0) GTEST_SKIP() << "network namespaces need root";
    ns = std::make_unique<test::NetworkNamespace>();
    Store("UPDATE Config SET TNHost = ?, TNUser = 'admin', ModemID = 99", ns->Address());
    Store("INSERT INTO Modems (ModemID, Des, Command) VALUES (99, 'stand-in', ?)", "reboot");
  }
  // The window holds plugins taken from the buttons, so it goes first. Both go before the actions,
  // settings and namespace they use.
  ~ModemButtonsTest() override {
    form.reset();
    buttons.reset();
  }

  // The statement binds one text value. Both cached tables are then refreshed so the window and
  // the buttons read the new rows.
  void Store(const char* sql, const std::string& value) {
    module->ExecuteStatement(sql, {Value(value)});
    module->ConfigTable().Refresh();
    module->ModemTable().Refresh();
  }

  // The window is built lazily on first use. A test can therefore change Config before calling it,
  // and the window starts from that state. The buttons plug into the plugins before the window is
  // made from them.
  MainWindow& Window() {
    if (!form) {
      buttons = std::make_unique<ModemButtons>(*module, dialogs, mainThread, actions);
      MainWindowPlugins plugins;
      buttons->Plug(plugins);
      // Only the module, the secrets and the main thread are real here. The remaining services are
      // empty, do nothing or answer true.
      MainWindowServices window{*module, secrets, mainThread,         {}, [](Action) { return true; },
                                {},      [] {},   [] { return true; }};
      form = std::make_unique<MainWindow>(window, plugins, services);
      form->show();
    }
    return *form;
  }

  // Runs the UI thread, the test's queue of calls from other threads included, until `done`.
  bool RunUntil(const std::function<bool()>& done, Clock::duration limit = 15s) {
    for (const auto end = Clock::now() + limit; !done();) {
      if (Clock::now() >= end) return false;
      mainThread.RunPending();
      QCoreApplication::processEvents();
      std::this_thread::sleep_for(5ms);
    }
    return true;
  }

  // The test waits up to the default 15 s for the echo or the exchange to finish.
  bool Idle() { return RunUntil([this] { return !buttons->Busy(); }); }

  std::vector<QString> Texts() const {
    std::vector<QString> texts;
    for (const test::ShownDialog& shown : dialogs.shown) texts.push_back(shown.text);
    return texts;
  }

  // Icons are compared by their 16 by 16 image. A null icon gives a null image, which equals
  // neither picture.
  static QImage Picture(const QIcon& icon) { return icon.pixmap(16, 16).toImage(); }

  fake::FakeSecretStore secrets;
  std::unique_ptr<test::NetworkNamespace> ns;
  StoredModemSettings settings{database_.string(), secrets};
  // The echo is the real ping. The reboot reads its settings from the database file, so only
  // stored values reach the modem.
  ModemActions actions{[](const std::string& host, std::stop_token stop) { return PingAddress(host, std::move(stop)); },
                       [this](std::stop_token stop) { return RebootModem(settings, std::move(stop)); }};
  std::unique_ptr<ModemButtons> buttons;
  std::unique_ptr<MainWindow> form;
};

TEST_F(ModemButtonsTest, TestStoresTheTypedAddressAndTellsWhetherItAnswers) {
  // With the stored address emptied first, each case's stored value comes only from what it types.
  Store("UPDATE Config SET TNHost = ?", "");
  struct Case {
    std::string typed;
    bool linkUp;
    const char* message;
  };
  // Two cases use the namespace's address with the link up, then down. The third types nothing, so
  // no echo starts and only the missing-host message shows.
  const Case cases[] = {{ns->Address(), true, texts::kModemAddressValid},
                        {ns->Address(), false, texts::kModemAddressInvalid},
                        {"", true, texts::kModemHostMissing}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed + (c.linkUp ? " up" : " down"));
    dialogs.shown.clear();
    ns->SetLinkUp(c.linkUp);
    Window().edtTNHost->setText(QString::fromStdString(c.typed));
    Window().btnTNTest->click();
    // An empty field starts nothing, so there is no busy state or cursor to check.
    if (!c.typed.empty()) {
      // Under way: the button waits, the cursor says so, the window goes on.
      EXPECT_TRUE(buttons->Busy());
      EXPECT_FALSE(Window().btnTNTest->isEnabled());
      ASSERT_NE(QApplication::overrideCursor(), nullptr);
      EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::BusyCursor);
    }
    ASSERT_TRUE(Idle());
    EXPECT_TRUE(Window().btnTNTest->isEnabled());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(Texts(), std::vector<QString>{Text(c.message)});
    // An emptied field stores no value.
    EXPECT_EQ(module->ExecuteStatement("SELECT TNHost FROM Config").First(), c.typed.empty() ? Value() : Value(c.typed));
  }
  ns->SetLinkUp(true);
}

TEST_F(ModemButtonsTest, RebootTellsInThePartsOrderAndNeverStoresTheRecord) {
  struct Case {
    const char* name;
    bool answers;            // the modem answers echo at first
    bool restarts;           // it goes silent once the command is in
    std::int64_t modemId;    // 0: no such model
    std::vector<const char*> messages;
    std::vector<std::string> sessions;
  };
  // "restarts" goes silent once the whole exchange arrives, which gives the rebooted message.
  // "keeps answering" gets the full exchange and no message. "silent" fails the echo, so no
  // session opens. "no such model" has ModemID 0, which has no Modems row, so the session closes
  // after the user name and the empty entry.
  const Case cases[] = {
      {"restarts", true, true, 99, {texts::kModemRebooted}, {kExchange}},
      {"keeps answering", true, false, 99, {}, {kExchange}},
      {"silent", false, false, 99, {texts::kModemAddressInvalid}, {}},
      {"no such model", true, false, 0, {"There is no modem model with ModemID 0"}, {"admin\r\r"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dialogs.shown.clear();
    // The bare statement leaves the cached Config stale, so it is refreshed on the next line.
    module->ExecuteStatement("UPDATE Config SET ModemID = ?", {Value(c.modemId)});
    module->ConfigTable().Refresh();
    ns->SetLinkUp(c.answers);
    const test::ModemStandIn modem(*ns, "login: ", [&](const std::string& bytes) {
      if (c.restarts && bytes == kExchange) ns->SetLinkUp(false);
    });
    // A user name typed and not applied: the reboot sends what is stored.
    Window().edtTNUser->setText("typed");
    Window().btnTNReboot->click();
    EXPECT_FALSE(Window().btnTNReboot->isEnabled());
    ASSERT_TRUE(Idle());
    std::vector<QString> expected;
    for (const char* message : c.messages) expected.push_back(Text(message));
    EXPECT_EQ(Texts(), expected);
    // The call waits up to 5 s for that many closed sessions and returns what each one received.
    EXPECT_EQ(modem.ClosedSessions(c.sessions.size(), 5s), c.sessions);
    // The typed user name leaves Config in Edit, and the reboot does not post it. The Cancel below
    // drops it before the next case.
    EXPECT_EQ(module->ConfigTable().State(), DatasetState::Edit);
    EXPECT_TRUE(Window().btnTNReboot->isEnabled());
    module->ConfigTable().Cancel();
    ns->SetLinkUp(true);
  }
  // No address in the field: nothing is tried.
  dialogs.shown.clear();
  // With the host field emptied, the click shows the missing-host message and never becomes busy.
  Window().edtTNHost->clear();
  Window().btnTNReboot->click();
  EXPECT_FALSE(buttons->Busy());
  EXPECT_EQ(Texts(), std::vector<QString>{Text(texts::kModemHostMissing)});
}

TEST_F(ModemButtonsTest, TheWindowKeepsRespondingWhileARebootTakesTenSeconds) {
  // The reboot runs the real exchange and then sleeps until 10 s have passed since it started, so
  // the wait lasts at least 10 s.
  actions.rebootModem = [this](std::stop_token stop) {
    const auto end = Clock::now() + 10s;
    const bool rebooted = RebootModem(settings, stop);
    std::this_thread::sleep_until(end);
    return rebooted;
  };
  const test::ModemStandIn modem(*ns, "");
  int ticks = 0;
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
  timer.start(100);
  Window().btnTNReboot->click();
  const auto start = Clock::now();
  ASSERT_TRUE(Idle());
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  std::printf("%d ticks of a 100 ms timer during a reboot of %.1f s\n", ticks, seconds);
  EXPECT_GE(ticks, 50);
  EXPECT_EQ(modem.ClosedSessions(1, 5s), std::vector<std::string>{kExchange});
  EXPECT_EQ(Texts(), std::vector<QString>{});
}

TEST_F(ModemButtonsTest, DefineAppendsTheModelAsTypedAndACancelStoresNothing) {
  struct Case {
    const char* name;
    // Each entry answers one prompt in turn, and nullopt stands for a cancelled prompt.
    std::vector<std::optional<QString>> inputs;
    std::optional<std::pair<std::string, std::string>> stored;
  };
  // The first case's model name is in non-Latin script and its command holds a newline. Both must
  // be stored exactly as typed.
  const Case cases[] = {
      {"typed", {Text("مودم تازه"), QString("sys reboot\nnow")}, std::pair{std::string("مودم تازه"), std::string("sys reboot\nnow")}},
      {"empty", {QString(""), QString("")}, std::pair{std::string(), std::string()}},
      {"first cancelled", {std::nullopt}, std::nullopt},
      {"second cancelled", {QString("model"), std::nullopt}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Rows added by the click are those with an id above the largest one before it. On the first
    // case that largest id is 99, from SetUp.
    const Value before = module->ExecuteStatement("SELECT max(ModemID) FROM Modems").First();
    dialogs.prompts.clear();
    dialogs.inputs.assign(c.inputs.begin(), c.inputs.end());
    Window().btnDefineModem->click();
    const ResultSet added =
        module->ExecuteStatement("SELECT Des, Command FROM Modems WHERE ModemID > ?", {before});
    // No case shows a box, neither after storing nor after a cancel.
    EXPECT_TRUE(dialogs.shown.empty());
    if (!c.stored) {
      EXPECT_TRUE(added.Rows.empty());
      continue;
    }
    ASSERT_EQ(added.Rows.size(), 1u);
    EXPECT_EQ(added.Rows[0][0], Value(c.stored->first));
    EXPECT_EQ(added.Rows[0][1], Value(c.stored->second));
    // Each prompt is titled "Zorvat": first the model, then the command.
    EXPECT_EQ(dialogs.prompts, (std::vector<std::pair<QString, QString>>{{"Zorvat", Text(texts::kModemModel)},
                                                                         {"Zorvat", Text(texts::kModemCommandPrompt)}}));
    // The list shows the new model.
    EXPECT_EQ(Window().cmbModemID->findText(QString::fromStdString(c.stored->first)) >= 0, true);
  }
  // Neither the appends nor the cancels leave the model table in Edit.
  EXPECT_EQ(module->ModemTable().State(), DatasetState::Browse);
}

TEST_F(ModemButtonsTest, TheTrayItemRebootsWithoutAWord) {
  // The window is built while the modem is silent, and the link comes up only afterwards. The tray
  // item must still be enabled when triggered.
  ns->SetLinkUp(false);
  Window();
  ns->SetLinkUp(true);
  const test::ModemStandIn modem(*ns, "", [&](const std::string& bytes) {
    if (bytes == kExchange) ns->SetLinkUp(false);
  });
  // The modem item is the last action of that menu.
  QAction* item = Window().mnuN7->actions().back();
  ASSERT_EQ(item->text(), Text(texts::kMenuModemReboot));
  ASSERT_TRUE(item->isEnabled());
  item->trigger();
  EXPECT_TRUE(buttons->Busy());
  ASSERT_TRUE(Idle());
  // One full exchange is made, and no box is shown. The tray item reboots silently even when the
  // modem restarts.
  EXPECT_EQ(modem.ClosedSessions(1, 5s), std::vector<std::string>{kExchange});
  EXPECT_EQ(Texts(), std::vector<QString>{});
  ns->SetLinkUp(true);
}

TEST_F(ModemButtonsTest, TheRebootButtonShowsWhetherTheModemAnswers) {
  const QImage online = Picture(QIcon(":/icons/modem_online.svg"));
  const QImage offline = Picture(QIcon(":/icons/modem_offline.svg"));
  // If the two pictures were alike, the comparisons below would prove nothing.
  ASSERT_NE(online, offline);
  // There is no picture until the first echo has answered.
  EXPECT_TRUE(Window().btnTNReboot->icon().isNull());
  ASSERT_TRUE(RunUntil([&] { return Picture(Window().btnTNReboot->icon()) == online; }, 3s));
  test::SaveScreen(Window(), "settings_modem_online");
  ns->SetLinkUp(false);
  const auto down = Clock::now();
  // The limit here is 8 s, not 3 s. An echo to a silent modem waits 5 s before it counts as
  // failed.
  ASSERT_TRUE(RunUntil([&] { return Picture(Window().btnTNReboot->icon()) == offline; }, 8s));
  std::printf("the offline picture %.1f s after the link went down\n",
              std::chrono::duration<double>(Clock::now() - down).count());
  test::SaveScreen(Window(), "settings_modem_offline");
  ns->SetLinkUp(true);
  EXPECT_TRUE(RunUntil([&] { return Picture(Window().btnTNReboot->icon()) == online; }, 8s));
}

// The program's end does not wait for an echo or an exchange under way: each is stopped.
TEST_F(ModemButtonsTest, TheEndStopsTheEchoOrTheExchangeUnderWay) {
  struct Case {
    const char* name;
    std::function<void(MainWindow& form)> start;
  };
  const Case cases[] = {
      {"Test", [](MainWindow& window) { window.btnTNTest->click(); }},
      {"Reboot", [](MainWindow& window) { window.btnTNReboot->click(); }},
      {"tray item", [](MainWindow& window) { window.mnuN7->actions().back()->trigger(); }},
  };
  // With the link down, each echo hangs until it is stopped or times out.
  ns->SetLinkUp(false);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Window() builds a fresh window and buttons on each case, because both were reset in the one
    // before.
    c.start(Window());
    ASSERT_TRUE(buttons->Busy());
    // The echo to the silent modem is waiting.
    std::this_thread::sleep_for(300ms);
    const auto start = Clock::now();
    form.reset();
    buttons.reset();
    // The echo would have waited for five seconds.
    EXPECT_LT(Clock::now() - start, 4s);
    // Calls left queued by the stopped threads run here. None of them may show a box.
    mainThread.RunPending();
    EXPECT_EQ(Texts(), std::vector<QString>{});
  }
  ns->SetLinkUp(true);
}

// A new address stored on the Settings page is watched from then on, from no picture, as at a
// start; an emptied one is watched no more. Cancel keeps the address watched.
TEST_F(ModemButtonsTest, TheLightFollowsEveryAppliedAddress) {
  const QImage online = Picture(QIcon(":/icons/modem_online.svg"));
  const QImage offline = Picture(QIcon(":/icons/modem_offline.svg"));
  // A second namespace gives a second address whose link the test can take down on its own.
  const test::NetworkNamespace other;
  // The first start has no address, so nothing is watched.
  Store("UPDATE Config SET TNHost = ?", "");
  // The address is typed and then stored by whichever button is passed: Apply or OK.
  const auto apply = [&](const std::string& host, QAbstractButton* button) {
    Window().edtTNHost->setText(QString::fromStdString(host));
    button->click();
  };
  const auto light = [&](const QImage& picture) {
    return RunUntil([&] { return Picture(Window().btnTNReboot->icon()) == picture; }, 8s);
  };
  EXPECT_TRUE(Window().btnTNReboot->icon().isNull());
  apply(ns->Address(), Window().btnApply);
  EXPECT_TRUE(light(online));
  // Another address: the picture of the one before goes at once.
  apply(other.Address(), Window().btnOK);
  // The old address's picture is cleared at once. The new one's picture comes only after its first
  // echo.
  EXPECT_TRUE(Window().btnTNReboot->icon().isNull());
  EXPECT_TRUE(light(online));
  // It is the new address that is watched: its silence shows.
  other.SetLinkUp(false);
  EXPECT_TRUE(light(offline));
  // Typed and cancelled: the stored address stays watched.
  Window().edtTNHost->setText(QString::fromStdString(ns->Address()));
  Window().btnCancel->click();
  // Cancel keeps the offline picture of the stored address rather than clearing it.
  EXPECT_FALSE(Window().btnTNReboot->icon().isNull());
  other.SetLinkUp(true);
  EXPECT_TRUE(light(online));
  // Emptied: no picture, no watch.
  apply("", Window().btnApply);
  EXPECT_TRUE(Window().btnTNReboot->icon().isNull());
  apply(ns->Address(), Window().btnApply);
  EXPECT_TRUE(light(online));
}

}  // namespace
}  // namespace zorvat
