/*
 * Drives the main window through its pages, tray menu, schedule list, history window, settings
 * page, help, about box and the update's windows, on the fixture's data module, clock, scheduler
 * and recorded dialogs. MainWindowTest makes the window lazily through Window() and hands it
 * services whose callbacks only record what they are asked (start entries, tray actions, quits) or
 * return flags the fixture holds. A test therefore sets those fields first, then makes or remakes
 * the window with form.reset(), which reads the settings file and the Config row afresh as a new
 * start would. ScheduleListTest adds the program-wide digit and month-naming choices and sets them
 * back when it ends.
 */
#include "ui/main/main_window.h"

#include <sys/stat.h>

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTextCursor>
#include <QTimer>
#include <QToolButton>
#include <atomic>
#include <chrono>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "core/calendar/date_strings.h"
#include "core/settings/ini_file.h"
#include "core/settings/paths.h"
#include "fakes/fake_secret_store.h"
#include "ui/editor/task_editor.h"
#include "ui/framework/common_texts.h"
#include "ui/framework/shown_digits.h"
#include "ui/history/history_window.h"
#include "ui/main/main_texts.h"
#include "ui/main/proxy_login_dialog.h"
#include "ui/main/update_windows.h"
#include "ui/warning/warning_window.h"
#include "ui_test.h"

namespace zorvat {
namespace {

// One call of the start-entry callback, kept in the order made, so a test can count how often the
// window touched the session start entry and with which flags.
struct StartupEntryCall {
  std::string path;
  bool once;
  bool remove;
};

// Reads the whole file in binary mode, so checks see line ends and leading bytes exactly as
// written; a file that cannot be opened gives an empty string.
std::string FileBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Fixture owning the window, its editor, the fake secret store and the fields its service
// callbacks read and write.
class MainWindowTest : public test::UiTest {
 protected:
  // No test sees a settings file left by another: the file is removed before the window can read
  // it.
  MainWindowTest() { std::filesystem::remove(GetSettingsFileName()); }
  ~MainWindowTest() override {
    // The editor is detached before the members are destroyed, the same step the tests take before
    // their own form.reset().
    if (form) form->SetTaskEditor(nullptr);
    std::filesystem::remove(GetSettingsFileName());
  }

  // Built anew for each window; the lambdas capture this, so each flag is read when the window
  // calls, not when the services are made: trayAvailable changed after the window exists still
  // takes effect.
  MainWindowServices Services() {
    return MainWindowServices{*module,
                              secrets,
                              mainThread,
                              [this](const std::string& path, bool once, bool remove) {
                                startupEntries.push_back({path, once, remove});
                              },
                              [this](Action action) {
                                trayActions.push_back(action);
                                // The window learns success or failure from this return, so
                                // clearing actionsSucceed makes the next tray action count as
                                // refused by the system.
                                return actionsSucceed;
                              },
                              [this] { return systemProxy; },
                              [this] { ++quits; },
                              [this] { return trayAvailable; }};
  }

  // Later calls return the same window; after form.reset() the next call makes a new one, which
  // attaches the shared editor again.
  MainWindow& Window() {
    if (!form) {
      form = std::make_unique<MainWindow>(Services(), plugins, services);
      form->SetTaskEditor(&editor);
    }
    return *form;
  }

  // Shows through the window's own ShowMainWindow, the path the program takes, rather than show(),
  // then hands the window to the fixture's Focus with no widget named.
  void Show() {
    Window().ShowMainWindow();
    Focus(Window(), nullptr);
  }

  Dataset& Tasks() { return module->TaskTable(); }
  // Reads straight from the database with SQL, not through the datasets, so it sees only what has
  // been posted.
  Value Stored(const std::string& sql) { return module->ExecuteStatement(sql).First(); }
  // A new IniFile on each call, so every read sees what is on disk at that moment.
  IniFile Settings() const { return IniFile(GetSettingsFileName()); }
  // Runners not asked to end; an ended one leaves the list once the scheduler has let it go.
  int LiveRunners() const {
    // Counted by the Terminated flag rather than the list's size, since a runner asked to end can
    // stay in the list until the scheduler lets it go.
    return static_cast<int>(std::count_if(module->TaskList().begin(), module->TaskList().end(),
                                          [](const auto& runner) { return !runner->Terminated(); }));
  }

  // A mouse click on the tab's centre counts as the user's choice of page; SelectPage is the
  // program's choice, and only the first is stored.
  void ClickTab(int index) {
    QTabBar* bar = Window().tabMain->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(index).center());
  }

  // Clicks the row's first cell, which makes it the dataset's current record as a user's click
  // would.
  void SelectRow(int row) {
    QTableView* list = Window().dbgTaskList;
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                      list->visualRect(list->model()->index(row, 0)).center());
  }

  // Keys that carry any text, Persian letters among them.
  static void Type(QLineEdit* edit, const QString& text) {
    // Focus and select all first, so the keys replace the field's text instead of adding to it.
    edit->setFocus();
    edit->selectAll();
    // Each character goes as a key event with Key_unknown and the character as its text, so
    // letters no key code names still pass through the field's own key handling.
    for (const QChar c : text) QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(c), Qt::NoModifier);
  }

  // Only the Error dialogs, in the order shown; questions and information boxes are left out.
  std::vector<QString> ErrorTexts() const {
    std::vector<QString> texts;
    for (const test::ShownDialog& shown : dialogs.shown) {
      if (shown.type == DialogType::Error) texts.push_back(shown.text);
    }
    return texts;
  }

  fake::FakeSecretStore secrets;
  std::vector<StartupEntryCall> startupEntries;
  std::vector<Action> trayActions;
  // Returned by the tray-action callback: true makes every action succeed.
  bool actionsSucceed = true;
  // Left empty, the desktop names no proxy; a test sets an address before making the window.
  ProxyAddress systemProxy;
  bool trayAvailable = true;
  // Counted each time the window asks the program to end.
  int quits = 0;
  MainWindowPlugins plugins;
  // Built on the base fixture's module, and declared before form, so it outlives the window that
  // points at it.
  TaskEditor editor{*module, services};
  // Declared last, so it is destroyed first among these members.
  std::unique_ptr<MainWindow> form;
};

// ---- the window ----

TEST_F(MainWindowTest, ThePageShownFirstIsTheOneLastShown) {
  // Stored ActiveTab text and the page expected: missing, "x" and "7" all fall back to page 0, "1"
  // and "2" open those pages.
  const std::pair<const char*, int> cases[] = {{nullptr, 0}, {"1", 1}, {"2", 2}, {"x", 0}, {"7", 0}};
  for (const auto& [stored, page] : cases) {
    SCOPED_TRACE(stored == nullptr ? "missing" : stored);
    // The file is removed each round so one case's value cannot leak into the next.
    std::filesystem::remove(GetSettingsFileName());
    if (stored != nullptr) Settings().WriteString("Settings", "ActiveTab", stored);
    // A new window reads the stored page while it is made.
    form.reset();
    EXPECT_EQ(Window().tabMain->currentIndex(), page);
  }
}

// A stored page number no page has (written by hand or by an older copy) never keeps the
// window from being made.
TEST_F(MainWindowTest, AStoredPageNoPageHasOpensTheFirst) {
  // Values of DefaultTab no page has: 4294967296 is past the 32-bit unsigned range, -1 below zero,
  // and 'x' is text; "1" is the one valid page among them.
  for (const char* stored : {"4294967296", "-1", "'x'", "1"}) {
    SCOPED_TRACE(stored);
    // Spliced unquoted into the SQL, so 'x' becomes a text literal in the column.
    module->ExecuteStatement(std::string("UPDATE Config SET DefaultTab = ") + stored);
    module->ConfigTable().Refresh();
    form.reset();
    EXPECT_NO_THROW(Window());
    // Every invalid value gives pgConfig and "1" gives pgSchedule, without an exception on the
    // way.
    EXPECT_EQ(MainWindow::StoredPage(module->ConfigTable().FieldByName("DefaultTab")),
              std::string(stored) == "1" ? MainWindow::pgSchedule : MainWindow::pgConfig);
  }
}

TEST_F(MainWindowTest, ClosingWritesThePageAndTheContactDetailsAndACancelKeepsItOpen) {
  Show();
  ClickTab(MainWindow::pgOffer);
  // With nothing stored, the name field starts with the user's account name.
  EXPECT_EQ(Window().edtName->text().toStdString(), GetUserAccountName());
  Type(Window().edtEmail, "user@example.org");
  Type(Window().edtName, Text("نام کاربر"));

  // An unsaved change of the settings row: Cancel in the question keeps everything.
  Window().chkRunMinimized->click();
  // The next question is answered Cancel, and the unsaved checkbox change is what makes the window
  // ask.
  dialogs.answers = {DialogButton::Cancel};
  Window().close();
  EXPECT_TRUE(Window().isVisible());
  EXPECT_EQ(quits, 0);
  // Either no file exists or it holds another page: a cancelled close writes nothing.
  EXPECT_FALSE(std::filesystem::exists(GetSettingsFileName()) &&
               Settings().ReadInteger("Settings", "ActiveTab", -1) == MainWindow::pgOffer);

  dialogs.answers = {DialogButton::No};
  Window().close();
  EXPECT_FALSE(Window().isVisible());
  // The quit is counted only after processEvents, so the program ends through the event loop after
  // the close rather than inside it.
  QCoreApplication::processEvents();
  EXPECT_EQ(quits, 1);  // the program ends with its main window
  EXPECT_EQ(Settings().ReadInteger("Settings", "ActiveTab", -1), MainWindow::pgOffer);
  EXPECT_EQ(Settings().ReadString("Personal", "EMail", ""), "user@example.org");
  EXPECT_EQ(Settings().ReadString("Personal", "Name", ""), "نام کاربر");
  // Answered No: the page and the contact details are written to the file, but the settings row is
  // dropped.
  EXPECT_EQ(Stored("SELECT RunMinimized FROM Config"), Value(0));  // answered No: not saved
}

TEST_F(MainWindowTest, APageTheUserChoosesIsStoredAndOneChosenByTheProgramIsNot) {
  Show();
  ClickTab(MainWindow::pgSchedule);
  // A click on the Schedule tab stores page 1 in Config at once.
  EXPECT_EQ(Stored("SELECT DefaultTab FROM Config"), Value(1));
  Window().SelectPage(MainWindow::pgOffer);
  // SelectPage from code moves the page without storing it: still 1.
  EXPECT_EQ(Stored("SELECT DefaultTab FROM Config"), Value(1));
  // The help topic follows the page shown: 1000 for the support page, 1004 for Settings.
  EXPECT_EQ(Window().HelpContext(), 1000);
  ClickTab(MainWindow::pgConfig);
  EXPECT_EQ(Window().HelpContext(), 1004);
  EXPECT_EQ(Stored("SELECT DefaultTab FROM Config"), Value(0));
}

TEST_F(MainWindowTest, MinimisingHidesTheWindowIntoTheTrayWhereTheDesktopHasOne) {
  Show();
  Window().showMinimized();
  // The wait lets the window-state change reach the window before it is checked.
  QTest::qWait(20);
  EXPECT_FALSE(Window().isVisible());
  // From hidden, one toggle shows and restores; a second hides again.
  Window().ToggleMainWindow();
  EXPECT_TRUE(Window().isVisible());
  EXPECT_FALSE(Window().isMinimized());
  Window().ToggleMainWindow();
  EXPECT_FALSE(Window().isVisible());

  // Without a tray neither minimising nor OK takes the window out of reach.
  trayAvailable = false;
  // trayAvailable is read when the window asks, so the same window now behaves as on a desktop
  // without a tray.
  Show();
  Window().showMinimized();
  QTest::qWait(20);
  EXPECT_TRUE(Window().isVisible());
  Window().showNormal();
  // OK would normally hide the window; without a tray it stays shown.
  Window().btnOK->click();
  EXPECT_TRUE(Window().isVisible());
}

TEST_F(MainWindowTest, EachPageRendered) {
  AddTask("1403/05/20", "11:00", Action::Lock, Repeat::Daily);
  AddTask("1403/05/21", "23:30", Action::Shutdown, Repeat::Once);
  AddTask("1403/05/22", "07:00", Action::RunProgram, Repeat::Monthly);
  Show();
  Window().SelectPage(MainWindow::pgSchedule);
  SelectRow(0);
  // Leaves the first task inactive, so one of the saved screens shows the inactive row colours.
  Window().btnActive->click();  // the first task inactive
  SelectRow(2);
  for (const int page : {MainWindow::pgConfig, MainWindow::pgSchedule, MainWindow::pgOffer}) {
    Window().SelectPage(static_cast<MainWindow::Page>(page));
    QCoreApplication::processEvents();
    // Saves a screen of each page for looking at; nothing is compared here.
    test::SaveScreen(Window(), "main_page_" + std::to_string(page));
  }
}

// A Persian paragraph of the message starts at the box's right edge, as the page's fields do;
// so does the cursor of an empty box.
TEST_F(MainWindowTest, TheMessageBoxPlacesAPersianParagraphAgainstItsRightEdge) {
  Show();
  Window().SelectPage(MainWindow::pgOffer);
  QPlainTextEdit* body = Window().edtBody;
  // The viewport's width is the right edge the paragraph is measured against.
  const int right = body->viewport()->width();
  body->setFocus();
  // Even before any text, the cursor sits past the box's middle.
  EXPECT_GT(body->cursorRect().left(), right / 2) << "an empty box";
  // The characters go as key events, so the box decides the paragraph's direction from typed text.
  for (const QChar c : QStringLiteral("سلام دنيا")) {
    QTest::sendKeyEvent(QTest::Click, body, Qt::Key_unknown, QString(c), Qt::NoModifier);
  }
  QTextCursor start = body->textCursor();
  start.movePosition(QTextCursor::StartOfBlock);
  // The paragraph's first letter starts within 12 pixels of the right edge.
  EXPECT_GT(body->cursorRect(start).left(), right - 12) << "the paragraph's first letter at the right edge";
  test::SaveScreen(Window(), "offer_persian_message");
}

// Every window carries the program's icon; one whose size cannot change offers no maximise
// button, the main window its minimise (into the tray) and close.
TEST_F(MainWindowTest, WindowsCarryTheProgramsIconAndFixedOnesNoMaximiseButton) {
  Show();
  EXPECT_FALSE(QApplication::windowIcon().isNull());
  // The application's icon at 32 pixels, the picture each window's icon must match.
  const QImage program = QApplication::windowIcon().pixmap(32).toImage();
  for (QWidget* window : std::initializer_list<QWidget*>{&Window(), &editor}) {
    window->show();
    QCoreApplication::processEvents();
    SCOPED_TRACE(window->metaObject()->className());
    EXPECT_EQ(window->windowIcon().pixmap(32).toImage(), program);
    // Equal minimum and maximum size is what makes these windows fixed in size.
    EXPECT_EQ(window->minimumSize(), window->maximumSize());
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::CustomizeWindowHint));
    EXPECT_FALSE(window->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowCloseButtonHint));
  }
  EXPECT_TRUE(Window().windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
  EXPECT_FALSE(editor.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
  editor.hide();
}

// ---- the tray menu ----

TEST_F(MainWindowTest, TheTrayMenuListsItsItemsAndItsActionsActAtOnce) {
  const QList<QAction*> items = Window().popTray->actions();
  std::vector<QString> captions;
  // Separators become "-" so the order of items and separators is checked in one comparison.
  for (const QAction* item : items) captions.push_back(item->isSeparator() ? QStringLiteral("-") : item->text());
  EXPECT_EQ(captions,
            (std::vector<QString>{Text(texts::kMenuSettings), Text(texts::kMenuNewTask), Text(texts::kMenuTaskList),
                                  Text(texts::kMenuHistory), Text(texts::kMenuCalendar), Text(texts::kMenuActions), "-",
                                  Text(texts::kMenuAbout), Text(texts::kMenuExit)}));
  // The actions submenu: seven system actions, then the modem reboot.
  const QList<QAction*> actions = Window().mnuN7->actions();
  ASSERT_EQ(actions.size(), 8);
  EXPECT_EQ(actions[7]->text(), Text(texts::kMenuModemReboot));
  EXPECT_FALSE(actions[7]->isEnabled());  // until the modem's reboot is plugged in

  // Each acts at once, with a warning lead time set and no warning window.
  WarningLeadSeconds = 60;
  // Triggered in order; the recorded list shows each reached the tray-action callback once, in
  // menu order.
  for (int i = 0; i < 7; ++i) actions[i]->trigger();
  EXPECT_EQ(trayActions, (std::vector<Action>{Action::Shutdown, Action::Restart, Action::Lock, Action::Standby,
                                              Action::Hibernate, Action::LogOff, Action::MonitorOff}));
  EXPECT_TRUE(dialogs.shown.empty());
  // One the system refuses is told.
  actionsSucceed = false;
  // Item 2 is the lock; with actionsSucceed false the window shows the failure as an error.
  actions[2]->trigger();
  EXPECT_EQ(ErrorTexts(), std::vector<QString>{Text("فعاليت مورد نظر انجام نشد")});
}

TEST_F(MainWindowTest, TheTrayShowsThePagesAndStartsANewTaskWithoutTheWindow) {
  // Picked by position, in the order the tray menu test checks.
  QAction* settings = Window().popTray->actions()[0];
  QAction* newTask = Window().popTray->actions()[1];
  QAction* list = Window().popTray->actions()[2];
  list->trigger();
  EXPECT_TRUE(Window().isVisible());
  EXPECT_EQ(Window().tabMain->currentIndex(), MainWindow::pgSchedule);
  settings->trigger();
  EXPECT_EQ(Window().tabMain->currentIndex(), MainWindow::pgConfig);
  Window().hide();
  // With the window hidden, New Task opens only the editor on an inserted row.
  newTask->trigger();
  EXPECT_TRUE(editor.isVisible());
  EXPECT_FALSE(Window().isVisible());
  EXPECT_EQ(Tasks().State(), DatasetState::Insert);
  editor.CloseWith(mrCancel);
  // Cancelling the editor takes the task dataset back out of Insert.
  EXPECT_EQ(Tasks().State(), DatasetState::Browse);
}

// ---- the Schedule page ----

TEST_F(MainWindowTest, AnEmptyListDoesNothingAndAsksNothing) {
  Show();
  // With no task, each button is pressed once; none may ask a question or open the editor.
  for (QToolButton* button : {Window().btnTaskDel, Window().btnTaskEdit, Window().btnActive, Window().btnTaskClear}) {
    button->click();
  }
  EXPECT_TRUE(dialogs.shown.empty());
  EXPECT_FALSE(editor.isVisible());
  EXPECT_EQ(Tasks().State(), DatasetState::Browse);
}

TEST_F(MainWindowTest, DeleteAsksOnceATaskAndDeleteAllOnceForAll) {
  for (const char* time : {"11:00", "12:00", "13:00"}) AddTask("1403/05/20", time, Action::Lock, Repeat::Daily);
  Show();
  dialogs.answers = {DialogButton::No};
  // Answered No: the question is shown once and the count stays at 3.
  Window().btnTaskDel->click();
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(dialogs.shown[0].caption, Text("تائيد"));
  EXPECT_EQ(dialogs.shown[0].text, Text(texts::kDeleteQuestion));
  EXPECT_EQ(dialogs.shown[0].buttons, (std::vector<DialogButton>{DialogButton::Yes, DialogButton::No}));
  EXPECT_EQ(Stored("SELECT count(*) FROM Tasks"), Value(3));

  dialogs.answers = {DialogButton::Yes};
  Window().btnTaskDel->click();
  EXPECT_EQ(Stored("SELECT count(*) FROM Tasks"), Value(2));
  // The deleted task's runner is asked to end, leaving two live runners.
  EXPECT_EQ(LiveRunners(), 2);

  dialogs.shown.clear();
  dialogs.answers = {DialogButton::Yes};
  // Delete-all asks a single question for every task, then leaves no row and no live runner.
  Window().btnTaskClear->click();
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(dialogs.shown[0].text, Text(texts::kDeleteAllQuestion));
  EXPECT_EQ(Stored("SELECT count(*) FROM Tasks"), Value(0));
  EXPECT_EQ(LiveRunners(), 0);
}

TEST_F(MainWindowTest, AnInactiveTaskIsRefusedForEditByTheButtonAndByADoubleClick) {
  AddTask("1403/05/20", "11:00", Action::Lock, Repeat::Daily);
  Show();
  Window().btnActive->click();
  EXPECT_EQ(Stored("SELECT Active FROM Tasks"), Value(0));
  // The row's rectangle is taken once, since the same row is double-clicked twice below.
  const QRect row = Window().dbgTaskList->visualRect(Window().dbgTaskList->model()->index(0, 0));
  Window().btnTaskEdit->click();
  QTest::mouseDClick(Window().dbgTaskList->viewport(), Qt::LeftButton, Qt::NoModifier, row.center());
  // The button and the double click each refuse once with the same error.
  EXPECT_EQ(ErrorTexts(), (std::vector<QString>{Text(texts::kEditInactive), Text(texts::kEditInactive)}));
  EXPECT_FALSE(editor.isVisible());
  EXPECT_EQ(Tasks().State(), DatasetState::Browse);

  // Active again, it opens in the editor.
  Window().btnActive->click();
  QTest::mouseDClick(Window().dbgTaskList->viewport(), Qt::LeftButton, Qt::NoModifier, row.center());
  EXPECT_TRUE(editor.isVisible());
  EXPECT_EQ(Tasks().State(), DatasetState::Edit);
  editor.CloseWith(mrCancel);
}

TEST_F(MainWindowTest, ToggledTwiceATaskRunsAgainAndItsRowIsDrawnInTheInactiveColours) {
  AddTask("1403/05/10", "10:17", Action::Lock, Repeat::Daily);
  Show();
  Window().btnActive->click();
  const QTableView* list = Window().dbgTaskList;
  // A point just inside the row's bottom-left cell, 4 pixels right and 2 up, to read the drawn
  // colour.
  const QPoint inside = list->visualRect(list->model()->index(0, 0)).bottomLeft() + QPoint(4, -2);
  // Selected: the highlight; after moving off the row: the inactive caption colour.
  EXPECT_EQ(list->viewport()->grab().toImage().pixelColor(inside),
            list->palette().color(QPalette::Active, QPalette::Highlight));
  AddTask("1403/05/10", "23:00", Action::Lock, Repeat::Daily);
  QCoreApplication::processEvents();
  // The inactive task sorts after the active one.
  const QPoint inactive = list->visualRect(list->model()->index(1, 0)).bottomLeft() + QPoint(4, -2);
  SelectRow(0);
  // Row 0 selected, the inactive task's row is drawn in its own colour and not the highlight.
  EXPECT_EQ(list->viewport()->grab().toImage().pixelColor(inactive), QColor(191, 205, 219));

  // A lead of zero means no warning window, so the lock happens at the due moment without waiting
  // for one.
  WarningLeadSeconds = 0;  // no warning window here: a lock that warned would wait for it
  clock.Set(test::LocalTime(2024, 7, 31, 10, 17));
  Pass();
  // The clock is at the task's time, but the task is inactive, so nothing runs.
  EXPECT_TRUE(PerformedActions().empty());
  SelectRow(1);
  // Row 1 is the inactive 10:17 task; toggling it again makes it active.
  Window().btnActive->click();
  EXPECT_EQ(Stored("SELECT Active FROM Tasks WHERE DueTime = '10:17'"), Value(1));
  clock.Set(test::LocalTime(2024, 8, 1, 10, 17));
  Pass();
  // At the same time on the next day the reactivated task runs once, as a lock.
  ASSERT_EQ(PerformedActions().size(), 1u);
  EXPECT_EQ(PerformedActions()[0].taskType, Action::Lock);
}

TEST_F(MainWindowTest, InsertDeleteAndEnterInTheList) {
  AddTask("1403/05/20", "11:00", Action::Lock, Repeat::Daily);
  AddTask("1403/05/20", "12:00", Action::Lock, Repeat::Daily);
  Show();
  SelectRow(0);
  // Insert on the list starts a new task in the editor, as the New button does.
  QTest::keyClick(Window().dbgTaskList, Qt::Key_Insert);
  EXPECT_TRUE(editor.isVisible());
  EXPECT_EQ(Tasks().State(), DatasetState::Insert);
  editor.CloseWith(mrCancel);

  dialogs.answers = {DialogButton::No};
  SelectRow(0);
  // Delete on the list asks the same question as the button; answered No, nothing goes.
  QTest::keyClick(Window().dbgTaskList, Qt::Key_Delete);
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(dialogs.shown[0].text, Text(texts::kDeleteQuestion));

  // Enter walks to the next task, and past the last one begins a new task in the editor.
  SelectRow(0);
  // Enter on row 0 moves to row 1 without opening anything.
  QTest::keyClick(Window().dbgTaskList, Qt::Key_Return);
  EXPECT_EQ(Tasks().RecNo(), 1u);
  EXPECT_FALSE(editor.isVisible());
  // On the last row Enter begins a new task instead.
  QTest::keyClick(Window().dbgTaskList, Qt::Key_Return);
  EXPECT_TRUE(editor.isVisible());
  EXPECT_EQ(Tasks().State(), DatasetState::Insert);
  EXPECT_EQ(Tasks().FieldByName("DueTime"), Value("10:16"));  // the new row's defaults
  editor.CloseWith(mrCancel);
  // The cancelled insert leaves the two stored tasks only.
  EXPECT_EQ(Stored("SELECT count(*) FROM Tasks"), Value(2));
}

// ---- the Schedule list ----

class ScheduleListTest : public MainWindowTest {
 protected:
  // Persian digits on, so the list's texts below can be compared in them.
  ScheduleListTest() { SetPersianDigitsShown(true); }
  ~ScheduleListTest() override {
    // Both choices are global; they are set back so tests after this one see the defaults.
    SetPersianDigitsShown(true);
    SetMonthNamingShown(MonthNaming::Iranian);
  }

  // The task ids in the list's order, and the text of `column` on each row.
  std::vector<std::int32_t> ShownTasks() {
    std::vector<std::int32_t> ids;
    for (std::size_t row = 0; row < Tasks().RecordCount(); ++row) {
      ids.push_back(Tasks().ValueAt(row, Tasks().FieldIndex("TaskID")).AsInt32());
    }
    return ids;
  }
  // The text the view's model gives for a column, row by row, as the list draws it.
  std::vector<QString> Column(int column) {
    const QAbstractItemModel* model = Window().dbgTaskList->model();
    std::vector<QString> texts;
    for (int row = 0; row < model->rowCount(); ++row) texts.push_back(model->index(row, column).data().toString());
    return texts;
  }
  // WeekDayNames indexed with Sunday as one, the numbering the expected texts use.
  static QString Weekday(int sundayIsOne) { return QString::fromUtf8(WeekDayNames[sundayIsOne].data()); }
  std::int32_t CurrentTask() { return Tasks().FieldByName("TaskID").AsInt32(); }
};

TEST_F(ScheduleListTest, TasksAreListedByTheirNextRunWithTheInactiveOnesLast) {
  // Clock at 22:00 on the last day of the month, the moment the order below is judged from.
  clock.Set(test::LocalTime(2024, 8, 21, 22, 0));     // 1403/05/31, the last day of Mordad
  AddTask("1403/05/01", "22:30", Action::Lock, Repeat::Daily);    // 1: made inactive below
  AddTask("1403/05/31", "08:00", Action::Lock, Repeat::Monthly);  // 2
  AddTask("1403/05/01", "21:00", Action::Lock, Repeat::Daily);    // 3: gone today
  AddTask("1403/05/01", "23:00", Action::Lock, Repeat::Daily);    // 4: later today
  ASSERT_TRUE(Tasks().Locate("TaskID", 1));
  Tasks().Edit();
  Tasks().SetFieldValue("Active", 0);
  Tasks().Post();
  Show();
  QCoreApplication::processEvents();

  // Task 4 runs at 23:00 today, task 3 at 21:00 has passed so its next run is tomorrow, task 2 is
  // monthly at 08:00 next month, and inactive task 1 comes last with no next run.
  EXPECT_EQ(ShownTasks(), (std::vector<std::int32_t>{4, 3, 2, 1}));
  EXPECT_EQ(Column(2), (std::vector<QString>{Weekday(4) + " ۱۴۰۳/۰۵/۳۱ ۲۳:۰۰", Weekday(5) + " ۱۴۰۳/۰۶/۰۱ ۲۱:۰۰",
                                             Weekday(7) + " ۱۴۰۳/۰۶/۳۱ ۰۸:۰۰", QString()}));
  // No history yet, so every last-result cell is empty.
  EXPECT_EQ(Column(3), std::vector<QString>(4));
  const QAbstractItemModel* model = Window().dbgTaskList->model();
  EXPECT_EQ(model->headerData(2, Qt::Horizontal).toString(), Text(texts::kListNextRun));
  EXPECT_EQ(model->headerData(3, Qt::Horizontal).toString(), Text(texts::kListLastResult));

  // The chosen task stays chosen while the list moves: task 4 runs and falls behind task 3.
  SelectRow(0);
  ASSERT_EQ(CurrentTask(), 4);
  WarningLeadSeconds = 0;  // no warning window here: a lock that warned would wait for it
  clock.Set(test::LocalTime(2024, 8, 21, 23, 0));
  // At 23:00 task 4 runs, so its next run becomes tomorrow at 23:00, after task 3's 21:00.
  Pass();
  ASSERT_EQ(PerformedActions().size(), 1u);
  Window().RefreshTaskList();
  EXPECT_EQ(ShownTasks(), (std::vector<std::int32_t>{3, 4, 2, 1}));
  EXPECT_EQ(CurrentTask(), 4);
  // The selection follows task 4 to its new row, index 1.
  EXPECT_EQ(Window().dbgTaskList->currentIndex().row(), 1);
  EXPECT_EQ(Column(2)[1], Weekday(5) + " ۱۴۰۳/۰۶/۰۱ ۲۳:۰۰");

  // Active again, task 1 takes its place by its moment; with Latin digits chosen the texts follow.
  SetPersianDigitsShown(false);
  ASSERT_TRUE(Tasks().Locate("TaskID", 1));
  Window().btnActive->click();
  QCoreApplication::processEvents();
  // Reactivated, task 1 at 22:30 tomorrow falls between task 3 at 21:00 and task 4 at 23:00.
  EXPECT_EQ(ShownTasks(), (std::vector<std::int32_t>{3, 1, 4, 2}));
  EXPECT_EQ(Column(2)[1], Weekday(5) + " 1403/06/01 22:30");
  // The toggled task becomes the current one in its new place.
  EXPECT_EQ(CurrentTask(), 1);
}

TEST_F(ScheduleListTest, ARowBeingChangedIsNeverSavedByTheListWhichFollowsOnceItIs) {
  AddTask("1403/05/10", "11:00", Action::Lock, Repeat::Daily);
  AddTask("1403/05/10", "12:00", Action::Lock, Repeat::Daily);
  Show();
  QCoreApplication::processEvents();
  ASSERT_EQ(ShownTasks(), (std::vector<std::int32_t>{1, 2}));
  ASSERT_TRUE(Tasks().Locate("TaskID", 1));
  Tasks().Edit();
  Tasks().SetFieldValue("DueTime", "13:00");
  // A refresh while the row is in Edit must neither post the change nor drop the edit.
  Window().RefreshTaskList();
  QCoreApplication::processEvents();
  EXPECT_EQ(Tasks().State(), DatasetState::Edit);
  // The database still holds the old time.
  EXPECT_EQ(Stored("SELECT DueTime FROM Tasks WHERE TaskID = 1"), Value("11:00"));

  Tasks().Post();
  QCoreApplication::processEvents();
  // Once posted, task 1 at 13:00 sorts after task 2 at 12:00 and keeps the selection.
  EXPECT_EQ(ShownTasks(), (std::vector<std::int32_t>{2, 1}));
  EXPECT_EQ(Column(2)[1], Weekday(4) + " ۱۴۰۳/۰۵/۱۰ ۱۳:۰۰");
  EXPECT_EQ(CurrentTask(), 1);
}

TEST_F(ScheduleListTest, TheLastResultIsTheNewestHistoryRowOfTheTask) {
  AddTask("1403/05/10", "11:00", Action::Lock, Repeat::Daily);
  AddTask("1403/05/10", "12:00", Action::Shutdown, Repeat::Daily);
  const auto record = [this](std::int32_t taskId, HistoryResult result, const char* reason, Clock::time_point at) {
    module->RecordHistory(HistoryEntry{taskId, "task", CodeOf(Action::Lock), result, reason, at});
  };
  record(1, HistoryResult::Performed, "", test::LocalTime(2024, 7, 29, 11, 0));
  record(1, HistoryResult::Failed, "Access denied", test::LocalTime(2024, 7, 30, 11, 0));
  record(2, HistoryResult::Missed, "", test::LocalTime(2024, 7, 30, 12, 0));
  // Recorded last but earlier in time, so it does not replace task 2's Missed row: newest means by
  // time, not by insertion.
  record(2, HistoryResult::Cancelled, "", test::LocalTime(2024, 7, 30, 11, 59));  // older
  Show();
  Window().RefreshTaskList();
  EXPECT_EQ(ShownTasks(), (std::vector<std::int32_t>{1, 2}));
  // A reason in Latin letters is wrapped in the Unicode first-strong-isolate and
  // pop-directional-isolate marks so it keeps its own direction in the right-to-left cell.
  EXPECT_EQ(Column(3), (std::vector<QString>{Text("ناموفق - ۱۴۰۳/۰۵/۰۹ ۱۱:۰۰ - \u2068Access denied\u2069"),
                                             Text("از دست رفت - ۱۴۰۳/۰۵/۰۹ ۱۲:۰۰")}));
  // A result recorded later shows once the list reads the history again, whoever asks.
  record(2, HistoryResult::Performed, "", test::LocalTime(2024, 7, 31, 10, 14));
  // The list reads the history only when refreshed, so the new result shows after this call.
  Window().RefreshTaskList();
  EXPECT_EQ(Column(3)[1], Text("انجام شد - ۱۴۰۳/۰۵/۱۰ ۱۰:۱۴"));

  Window().SelectPage(MainWindow::pgSchedule);
  // Saves a screen of the list for looking at, with the named widget passed along.
  test::SaveScreen(Window(), "schedule-list", {Window().dbgTaskList});
}

// The month names are the whole program's, as the digits are: stored on the Settings page, they
// name the list's months at once, and a window made later (as at the next start) follows what is
// stored. The file keeps the description as the data module wrote it.
TEST_F(ScheduleListTest, TheMonthNamesChosenOnTheSettingsPageNameTheListsMonthsOnceStored) {
  AddTask("1403/10/15", "11:00", Action::Lock, Repeat::Yearly);
  const Value stored = Stored("SELECT Des FROM Tasks");
  // The stored description keeps Latin digits and the name it was written with, whatever is shown
  // later.
  ASSERT_EQ(stored, Value(" قفل كردن سيستم  روز 15 دي هر سال  در ساعت 11:00"));
  const QString iranian = Text(" قفل كردن سيستم  روز ۱۵ دي هر سال  در ساعت ۱۱:۰۰");
  const QString dari = Text(" قفل كردن سيستم  روز ۱۵ جدي هر سال  در ساعت ۱۱:۰۰");
  Show();
  QComboBox* names = Window().cmbMonthNames;
  EXPECT_EQ(names->accessibleName(), Text("نام ماه ها"));
  EXPECT_EQ(names->currentText(), Text("ايراني"));
  // The list shows the description with Persian digits and the Iranian month name.
  EXPECT_EQ(Column(0), std::vector<QString>{iranian});

  Focus(Window(), names);
  QTest::keyClick(names, Qt::Key_Down);
  EXPECT_EQ(names->currentText(), Text("دري"));
  // Picking in the box changes nothing shown until Apply stores it.
  EXPECT_EQ(MonthNamingShown(), MonthNaming::Iranian) << "not before it is stored";
  Window().btnApply->click();
  EXPECT_EQ(Stored("SELECT MonthNames FROM Config"), Value(1));
  EXPECT_EQ(MonthNamingShown(), MonthNaming::Dari);
  EXPECT_EQ(Column(0), std::vector<QString>{dari});
  // The stored description is left as written; only the text shown changes.
  EXPECT_EQ(Stored("SELECT Des FROM Tasks"), stored);

  QTest::keyClick(names, Qt::Key_Up);
  // Esc is Cancel: the box goes back to the stored Dari choice and nothing is written.
  QTest::keyClick(names, Qt::Key_Escape);  // Cancel
  EXPECT_EQ(names->currentText(), Text("دري"));
  EXPECT_EQ(Stored("SELECT MonthNames FROM Config"), Value(1));
  EXPECT_EQ(MonthNamingShown(), MonthNaming::Dari);

  // The editor is detached before the window goes, as the fixture's destructor does.
  form->SetTaskEditor(nullptr);
  form.reset();
  // Set back to Iranian so only reading Config can make the new window show Dari.
  SetMonthNamingShown(MonthNaming::Iranian);
  Window();
  EXPECT_EQ(MonthNamingShown(), MonthNaming::Dari) << "a new window follows what is stored";
  Show();
  Window().SelectPage(MainWindow::pgConfig);
  test::SaveScreen(Window(), "settings-month-names", {Window().cmbMonthNames});
  Window().SelectPage(MainWindow::pgSchedule);
  test::SaveScreen(Window(), "schedule-list-dari", {Window().dbgTaskList});

  Window().SelectPage(MainWindow::pgConfig);
  Focus(Window(), Window().cmbMonthNames);
  // From Dari, Up returns to Iranian; OK stores 0 and applies it at once.
  QTest::keyClick(Window().cmbMonthNames, Qt::Key_Up);
  Window().btnOK->click();
  EXPECT_EQ(Stored("SELECT MonthNames FROM Config"), Value(0));
  EXPECT_EQ(MonthNamingShown(), MonthNaming::Iranian);
  EXPECT_EQ(Column(0), std::vector<QString>{iranian});
  EXPECT_EQ(Stored("SELECT Des FROM Tasks"), stored);
}

// ---- the history window ----

TEST_F(ScheduleListTest, TheHistoryWindowListsNewestFirstFiltersAndSavesWhatItShows) {
  const auto record = [this](std::int32_t taskId, const char* des, HistoryResult result, const char* reason,
                             Clock::time_point at) {
    module->RecordHistory(HistoryEntry{taskId, des, CodeOf(Action::Lock), result, reason, at});
  };
  // Tasks 1 and 2, with a comma in one description and quotes in one reason, so the saved file
  // needs quoting.
  record(1, "قفل, هر روز", HistoryResult::Performed, "", test::LocalTime(2024, 7, 29, 11, 0));
  record(2, "خاموش", HistoryResult::Failed, "Access \"denied\"", test::LocalTime(2024, 7, 30, 9, 5));
  record(1, "قفل, هر روز", HistoryResult::Cancelled, "", test::LocalTime(2024, 7, 30, 11, 0));
  Show();
  Window().btnHistory->click();
  QCoreApplication::processEvents();
  auto* history = Window().findChild<HistoryWindow*>();
  ASSERT_NE(history, nullptr);
  ASSERT_TRUE(history->isVisible());
  const auto shown = [&](int column) {
    std::vector<QString> texts;
    const QAbstractItemModel* model = history->dbgHistory->model();
    for (int row = 0; row < model->rowCount(); ++row) texts.push_back(model->index(row, column).data().toString());
    return texts;
  };
  // Newest first by time: the two entries of the later day come before the single one of the day
  // before.
  EXPECT_EQ(shown(HistoryTableModel::colDate), (std::vector<QString>{"۱۴۰۳/۰۵/۰۹", "۱۴۰۳/۰۵/۰۹", "۱۴۰۳/۰۵/۰۸"}));
  EXPECT_EQ(shown(HistoryTableModel::colTime), (std::vector<QString>{"۱۱:۰۰:۰۰", "۰۹:۰۵:۰۰", "۱۱:۰۰:۰۰"}));
  EXPECT_EQ(shown(HistoryTableModel::colResult),
            (std::vector<QString>{Text("لغو شد"), Text("ناموفق"), Text("انجام شد")}));
  test::SaveScreen(*history, "history", {history->dbgHistory, history->btnExport});

  // The task filter offers each task once.
  ASSERT_EQ(history->cmbTask->count(), 3);
  EXPECT_EQ(history->cmbTask->itemText(2), Text("۲ - خاموش"));
  history->cmbTask->setCurrentIndex(1);
  EXPECT_EQ(shown(HistoryTableModel::colResult), (std::vector<QString>{Text("لغو شد"), Text("انجام شد")}));
  history->cmbResult->setCurrentIndex(history->cmbResult->findText(Text("انجام شد")));
  // Task and result filters combine: task 1 with Performed leaves one row.
  EXPECT_EQ(shown(HistoryTableModel::colDate), std::vector<QString>{"۱۴۰۳/۰۵/۰۸"});
  history->cmbTask->setCurrentIndex(0);
  history->cmbResult->setCurrentIndex(history->cmbResult->findText(Text("ناموفق")));
  // A reason in the system's language keeps its own direction inside the right-to-left window.
  EXPECT_EQ(shown(HistoryTableModel::colReason),
            std::vector<QString>{QString::fromUtf8("\u2068Access \"denied\"\u2069")});

  // Saved: what is shown, in Latin digits, a name without an extension given one.
  const auto file = dir_ / "saved";
  // The first save dialog is cancelled (no name) and writes nothing; the second gives a name
  // without an extension.
  dialogs.saveNames = {std::nullopt, QString::fromStdString(file.string())};
  history->btnExport->click();
  EXPECT_FALSE(std::filesystem::exists(file.string() + ".csv"));
  history->btnExport->click();
  ASSERT_EQ(dialogs.saveCaptions.size(), 2u);
  // Only the row the filters leave is saved, with Latin digits, CRLF line ends, and the reason
  // quoted with its inner quotes doubled.
  EXPECT_EQ(FileBytes(file.string() + ".csv"),
            "\xEF\xBB\xBF"
            "تاريخ,ساعت,شماره برنامه,شرح,عمل,نتيجه,علت\r\n"
            "1403/05/09,09:05:00,2,خاموش,4,ناموفق,\"Access \"\"denied\"\"\"\r\n");
  EXPECT_TRUE(ErrorTexts().empty());

  // A file that cannot be written is told, with its name.
  dialogs.saveNames = {QString::fromStdString((dir_ / "no such folder" / "h.csv").string())};
  history->btnExport->click();
  ASSERT_EQ(ErrorTexts().size(), 1u);
  // The error names the path it could not write.
  EXPECT_TRUE(ErrorTexts()[0].contains("no such folder")) << ErrorTexts()[0].toStdString();

  // Shown again, it reads the table again.
  record(3, "مانيتور", HistoryResult::Postponed, "", test::LocalTime(2024, 7, 31, 10, 0));
  history->close();
  // Shown again, the same window reads the table anew: a third task adds an entry to the filter
  // and no second window is made.
  Window().ShowHistory();
  EXPECT_EQ(history->cmbTask->count(), 4);
  EXPECT_EQ(Window().findChildren<HistoryWindow*>().size(), 1);
}

// ---- the Settings page ----

TEST_F(MainWindowTest, ApplyOkAndCancel) {
  Show();
  Type(Window().edtTNHost, "192.0.2.1");
  // Apply stores and leaves the window open.
  Window().btnApply->click();
  EXPECT_EQ(Stored("SELECT TNHost FROM Config"), Value("192.0.2.1"));
  EXPECT_TRUE(Window().isVisible());

  Type(Window().edtTNHost, "192.0.2.2");
  QTest::keyClick(Window().edtTNHost, Qt::Key_Escape);  // Esc presses Cancel
  // Cancel puts the field back to the stored value and ends the row's edit.
  EXPECT_EQ(Window().edtTNHost->text(), "192.0.2.1");
  EXPECT_EQ(module->ConfigTable().State(), DatasetState::Browse);
  EXPECT_TRUE(Window().isVisible());

  Type(Window().edtTNUser, "root");
  QTest::keyClick(Window().edtTNUser, Qt::Key_Return);  // Enter presses OK
  EXPECT_EQ(Stored("SELECT TNUser FROM Config"), Value("root"));
  // OK stores and hides the window.
  EXPECT_FALSE(Window().isVisible());
}

TEST_F(MainWindowTest, AWarningLeadThatIsNoWholeNumberIsRefusedAndAChangedOneReachesTheRunningTasks) {
  Show();
  // Not a number, negative, and a fraction: each refused with the same error.
  for (const char* typed : {"abc", "-5", "1.5"}) {
    SCOPED_TRACE(typed);
    dialogs.shown.clear();
    Type(Window().edtSnooz, typed);
    Window().btnApply->click();
    ASSERT_EQ(ErrorTexts().size(), 1u);
    EXPECT_EQ(ErrorTexts()[0], Text("تعداد ثانيه ها بايد عددي صحيح و برابر يا بزرگتر از صفر باشد"));
    // The refusal leaves the row in Edit and the stored lead at 60.
    EXPECT_EQ(module->ConfigTable().State(), DatasetState::Edit);
    EXPECT_EQ(Stored("SELECT Snooze FROM Config"), Value(60));
  }

  // A task at 10:20 warns 120 seconds ahead once the new lead time is applied.
  WarningWindow warning(*module, editor, services);
  // Connected to the scheduler so the warning shows when due; disconnected again at the end,
  // before the local window is destroyed.
  scheduler.SetWarning(&warning);
  AddTask("1403/05/10", "10:20", Action::Shutdown, Repeat::Daily);
  Type(Window().edtSnooz, "120");
  Window().btnApply->click();
  EXPECT_EQ(Stored("SELECT Snooze FROM Config"), Value(120));
  // 10:18 is 120 seconds before the 10:20 task, exactly the new lead, so the warning shows now.
  clock.Set(test::LocalTime(2024, 7, 31, 10, 18));
  Pass();
  EXPECT_TRUE(warning.isVisible());
  warning.CloseWith(mrCancel);
  scheduler.SetWarning(nullptr);
}

TEST_F(MainWindowTest, TheNumberFieldsTakePersianAndArabicDigitsAsLatinOnes) {
  struct Case {
    const char* host;
    const char* proxy;
    const char* snooze;
    const char* storedProxy;
  };
  const Case cases[] = {
      {"۱۹۲.۱۶۸.۱.۱", "۱۲۷.۰.۰.۱:۳۱۲۸", "۹۰", "127.0.0.1:3128"},      // a Persian keyboard
      {"١٩٢.١٦٨.١.١", "proxy.local:٣١٢٨", "٩٠", "proxy.local:3128"},  // an Arabic one
  };
  Show();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.host);
    for (const auto& [edit, text] : {std::pair{Window().edtTNHost, c.host}, std::pair{Window().edtPrxServer, c.proxy},
                                     std::pair{Window().edtSnooz, c.snooze}}) {
      edit->setFocus();
      edit->selectAll();
      // KeyboardType sends each character as typed, so the digits arrive as a user's keyboard
      // gives them.
      KeyboardType(edit, QString::fromUtf8(text));
    }
    Window().btnApply->click();
    EXPECT_TRUE(ErrorTexts().empty());
    // After Apply the field shows the Latin digits it stored.
    EXPECT_EQ(Window().edtTNHost->text(), "192.168.1.1");
    EXPECT_EQ(Stored("SELECT TNHost || ' ' || Snooze FROM Config"), Value("192.168.1.1 90"));
    // The lead reaches the global the running tasks read.
    EXPECT_EQ(WarningLeadSeconds.load(), 90);
    EXPECT_EQ(Settings().ReadString("Proxy", "Server", ""), c.storedProxy);
  }
}

TEST_F(MainWindowTest, OnlyTheStartWithSessionBoxChangesTheStartEntryAndAtOnce) {
  Show();
  EXPECT_EQ(Window().chkLoadAtStartup->text(), Text("اجراي همزمان با ورود به سيستم"));
  // Only the first click calls the start-entry callback; the two other boxes change nothing there.
  Click(Window().chkLoadAtStartup);
  Click(Window().chkShowAbout);
  Click(Window().chkRunMinimized);
  ASSERT_EQ(startupEntries.size(), 1u);
  // Removal needs no path and is not a one-time entry.
  EXPECT_EQ(startupEntries[0].path, "");
  EXPECT_FALSE(startupEntries[0].once);
  EXPECT_TRUE(startupEntries[0].remove);
  Click(Window().chkLoadAtStartup);
  ASSERT_EQ(startupEntries.size(), 2u);
  EXPECT_FALSE(startupEntries[1].remove);
  Window().btnApply->click();
  // LoadAtStartup is back on after two clicks, ShowAbout off and RunMinimized on after one each,
  // giving 1, 0, 1.
  EXPECT_EQ(Stored("SELECT LoadAtStartup || ShowAbout || RunMinimized FROM Config"), Value("101"));
}

// The digits are the whole program's; stored, they apply at once: the caption shows its version
// in them, and a window made later (as at the next start) follows what is stored.
TEST_F(MainWindowTest, TheDigitsChosenOnTheSettingsPageApplyOnceStored) {
  // The destructor sets Persian digits back even if an ASSERT below ends the test early.
  struct Restore {
    ~Restore() { SetPersianDigitsShown(true); }
  } restore;
  Show();
  EXPECT_EQ(Window().chkPersianDigits->text(), Text("نمايش اعداد با ارقام فارسي"));
  EXPECT_TRUE(Window().chkPersianDigits->isChecked());
  EXPECT_TRUE(PersianDigitsShown());
  // A caption with Persian digits, to see it follow the choice.
  Window().setWindowTitle(Text(" زروات - نسخه ۱.۲.۰.۳"));

  Click(Window().chkPersianDigits);
  EXPECT_TRUE(PersianDigitsShown()) << "not before it is stored";
  Window().btnApply->click();
  EXPECT_EQ(Stored("SELECT PersianDigits FROM Config"), Value(0));
  EXPECT_FALSE(PersianDigitsShown());
  // Once stored, the caption's version is shown in Latin digits.
  EXPECT_EQ(Window().windowTitle(), Text(" زروات - نسخه 1.2.0.3"));

  Click(Window().chkPersianDigits);
  // Esc is Cancel: the box returns to the stored choice.
  QTest::keyClick(Window().chkPersianDigits, Qt::Key_Escape);  // Cancel
  EXPECT_FALSE(Window().chkPersianDigits->isChecked());
  EXPECT_EQ(Stored("SELECT PersianDigits FROM Config"), Value(0));
  EXPECT_FALSE(PersianDigitsShown());

  form->SetTaskEditor(nullptr);
  form.reset();
  // Set back to Persian so only the stored value can make the new window turn Latin digits on.
  SetPersianDigitsShown(true);
  Window();
  EXPECT_FALSE(PersianDigitsShown()) << "a new window follows what is stored";

  Show();
  Click(Window().chkPersianDigits);
  Window().btnOK->click();
  EXPECT_EQ(Stored("SELECT PersianDigits FROM Config"), Value(1));
  EXPECT_TRUE(PersianDigitsShown());
}

TEST_F(MainWindowTest, TheProxyFieldsAreFilledOnlyWhenTheSystemSetsAProxy) {
  Settings().WriteString("Proxy", "User", "proxyuser");
  secrets.Store(kProxyPasswordSecret, "stored");
  form.reset();
  // With no system proxy the server and password stay empty, though a user and a password are
  // stored.
  EXPECT_TRUE(Window().edtPrxServer->text().isEmpty());
  EXPECT_TRUE(Window().edtPrxPass->text().isEmpty());

  systemProxy = {"198.51.100.7", "3128"};
  form.reset();
  EXPECT_EQ(Window().edtPrxServer->text(), "198.51.100.7:3128");
  EXPECT_EQ(Window().edtPrxUser->text(), "proxyuser");
  EXPECT_EQ(Window().edtPrxPass->text(), "stored");
  // The desktop's proxy is written to the file when the window is made, without an Apply.
  EXPECT_EQ(Settings().ReadString("Proxy", "Server", ""), "198.51.100.7:3128");  // applied at once
}

// A locked keyring says nothing about the password it holds: the page must not show it as
// empty, nor forget it at the next OK, even when the keyring is unlocked by then.
TEST_F(MainWindowTest, APasswordTheStoreCannotReadIsLeftAloneUntilANewOneIsTyped) {
  systemProxy = {"198.51.100.7", "3128"};
  // Both password fields, reached through a pointer to member, so one body tests each.
  const struct {
    const char* name;
    QLineEdit* MainWindow::*field;
  } cases[] = {{kModemPasswordSecret, &MainWindow::edtTNPass}, {kProxyPasswordSecret, &MainWindow::edtPrxPass}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // An empty failure text lets the store work, so the secret can be put in before the store is
    // locked.
    secrets.FailWith("");
    secrets.Store(c.name, "kept in the keyring");
    secrets.FailWith("the keyring is locked");
    form.reset();
    Show();
    QLineEdit* field = Window().*c.field;
    EXPECT_TRUE(field->text().isEmpty());
    // The unreadable password shows as a placeholder, not as an empty value, with the store's
    // reason in the tooltip.
    EXPECT_EQ(field->placeholderText(), Text(texts::kSecretUnreadable));
    EXPECT_TRUE(field->toolTip().contains("the keyring is locked")) << field->toolTip().toStdString();
    EXPECT_EQ(ErrorTexts(), std::vector<QString>{});

    secrets.FailWith("");
    // Apply with the field empty keeps the secret, though the store can now be written.
    Window().btnApply->click();
    EXPECT_EQ(secrets.Secrets()[c.name], "kept in the keyring");
    Type(field, "typed anew");
    Window().btnApply->click();
    EXPECT_EQ(secrets.Secrets()[c.name], "typed anew");
  }
}

// The modem's password goes only to the host it was entered for, on the page as on import.
TEST_F(MainWindowTest, TheModemPasswordStaysWithTheHostItWasEnteredFor) {
  Show();
  QLineEdit* host = Window().edtTNHost;
  QLineEdit* password = Window().edtTNPass;
  // Gives "(none)" when no modem password is stored, so a forgotten one shows plainly in the
  // checks.
  const auto kept = [&] {
    const auto secret = secrets.Secrets();
    const auto found = secret.find(kModemPasswordSecret);
    return found == secret.end() ? std::string("(none)") : found->second;
  };
  Type(host, "192.168.1.1");
  Type(password, "for-the-first");
  Window().btnApply->click();
  ASSERT_EQ(kept(), "for-the-first");

  // Another host empties the field; back at the first, its password is there again.
  Type(host, "203.0.113.9");
  // Another host's text empties the field.
  EXPECT_TRUE(password->text().isEmpty());
  Type(host, "192.168.1.1");
  // Back at the first host, its stored password shows again.
  EXPECT_EQ(password->text(), "for-the-first");
  // Applied with another host, the password is forgotten; one typed for that host is kept.
  Type(host, "203.0.113.9");
  Window().btnApply->click();
  // Applied with the other host, the old host's password is removed.
  EXPECT_EQ(kept(), "(none)");
  Type(password, "for-the-second");
  Window().btnApply->click();
  EXPECT_EQ(kept(), "for-the-second");
  // A password typed with a new host goes with it.
  Type(host, "198.51.100.1");
  Type(password, "typed-with-it");
  Window().btnApply->click();
  EXPECT_EQ(kept(), "typed-with-it");

  // One the store cannot show is not left for a new host either.
  secrets.FailWith("the keyring is locked");
  form.reset();
  Show();
  // The locked store shows no password here.
  EXPECT_TRUE(Window().edtTNPass->text().isEmpty());
  Type(Window().edtTNHost, "192.0.2.50");
  secrets.FailWith("");
  Window().btnApply->click();
  // Applied with a new host while the password could not be read, nothing is stored for it.
  EXPECT_EQ(kept(), "(none)");
}

// The window's making writes only the desktop's proxy, and only where the file names none: a
// start rewrites no file and stores no secret, and one that cannot write the file still starts.
TEST_F(MainWindowTest, MakingTheWindowWritesNothingTheSettingsFileHoldsAlready) {
  systemProxy = {"198.51.100.7", "3128"};
  Settings().WriteString("Proxy", "Server", "192.0.2.1:8080");
  Settings().WriteString("Proxy", "User", "proxyuser");
  secrets.Store(kProxyPasswordSecret, "stored");
  // The file's inode number, or 0 if it cannot be read: a file replaced by a new one gets another
  // inode even when its bytes match.
  const auto inode = [] {
    struct stat st {};
    return ::stat(GetSettingsFileName().c_str(), &st) == 0 ? st.st_ino : 0;
  };
  const auto before = inode();
  const std::string bytes = FileBytes(GetSettingsFileName());
  form.reset();
  // The file already names a proxy, so the desktop's is not used.
  EXPECT_EQ(Window().edtPrxServer->text(), "192.0.2.1:8080");
  // The same inode and the same bytes: the file was neither replaced nor rewritten.
  EXPECT_EQ(inode(), before);
  EXPECT_EQ(FileBytes(GetSettingsFileName()), bytes);

  // A folder in the file's place: nothing can be written there, by root either.
  form.reset();
  std::filesystem::remove(GetSettingsFileName());
  // A folder with the file's name, so nothing can be written there.
  std::filesystem::create_directory(GetSettingsFileName());
  EXPECT_NO_THROW(Window());
  // Making the window still works and it shows the desktop's proxy.
  EXPECT_EQ(Window().edtPrxServer->text(), "198.51.100.7:3128");
  form.reset();
  // The folder is removed so the fixture's destructor finds the path free.
  std::filesystem::remove(GetSettingsFileName());
}

TEST_F(MainWindowTest, PasswordsGoToTheSecretStoreAndNeverIntoTheFiles) {
  Show();
  Type(Window().edtPrxServer, "127.0.0.1:3128");
  Type(Window().edtPrxPass, "Proxy-Secret-1");
  Type(Window().edtTNPass, "Modem-Secret-2");
  Window().btnApply->click();
  EXPECT_EQ(secrets.Secrets()[kProxyPasswordSecret], "Proxy-Secret-1");
  EXPECT_EQ(secrets.Secrets()[kModemPasswordSecret], "Modem-Secret-2");
  Window().btnOK->click();
  form.reset();
  // The database's write-ahead log, which can hold rows not yet copied into the database file.
  const std::filesystem::path log = database_.string() + "-wal";
  for (const std::filesystem::path& file : {std::filesystem::path(GetSettingsFileName()), database_, log}) {
    SCOPED_TRACE(file.string());
    const std::string bytes = FileBytes(file);
    // Neither password appears anywhere in the settings file, the database or its log.
    EXPECT_EQ(bytes.find("Proxy-Secret-1"), std::string::npos);
    EXPECT_EQ(bytes.find("Modem-Secret-2"), std::string::npos);
  }
}

}  // namespace
}  // namespace zorvat

namespace zorvat {
namespace {

// ---- help and about ----

TEST_F(MainWindowTest, F1AsksForThePagesTopicAndTheEditorsAndTheHelpButtonForTheGeneralOne) {
  std::vector<int> asked;
  // The viewer only records the topic asked for; it captures the local vector by reference, so it
  // is cleared before the test ends.
  ZorvatApplication::Instance()->SetHelpViewer([&](int context) { asked.push_back(context); });
  ZorvatApplication::Instance()->SetHelpFile(GetExeDir() + "/Zorvat.qch");
  Show();
  for (const MainWindow::Page page : {MainWindow::pgConfig, MainWindow::pgSchedule, MainWindow::pgOffer}) {
    ClickTab(page);
    // F1 on each page asks for that page's topic: 1004, 1002 and 1000.
    QTest::keyClick(Window().tabMain, Qt::Key_F1);
  }
  // The help button asks for the general topic, 1000, whatever page is shown.
  QTest::mouseClick(Window().btnHelp, Qt::LeftButton);
  Tasks().Append();
  editor.ShowModal({});
  Focus(editor, editor.edtDueTime);
  // F1 in the editor asks for its own topic, 1003.
  QTest::keyClick(editor.edtDueTime, Qt::Key_F1);
  editor.CloseWith(mrCancel);
  // A window without a topic of its own asks for none.
  WarningWindow warning(*module, editor, services);
  warning.show();
  Focus(warning, nullptr);
  // The warning window adds nothing to the list.
  QTest::keyClick(&warning, Qt::Key_F1);
  warning.hide();
  ZorvatApplication::Instance()->SetHelpViewer({});
  ZorvatApplication::Instance()->SetHelpFile({});
  // Five requests in the order made; nothing was said, since the help file is set.
  EXPECT_EQ(asked, (std::vector<int>{1004, 1002, 1000, 1000, 1003}));
  EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(MainWindowTest, TheAboutWindowIsTimedAtStartAndNotFromTheButtonOrTheTray) {
  // Whether it was timed, and whether the main window was shown by then.
  std::vector<std::pair<bool, bool>> shown;
  // Records whether it was timed and whether the main window was visible when it was asked.
  plugins.showAbout = [&](bool timed) { shown.emplace_back(timed, form && form->isVisible()); };
  Dataset& config = module->ConfigTable();
  // Only the window made with ShowAbout on calls it, which is why one call is expected.
  for (const bool showAbout : {false, true}) {
    config.Edit();
    config.SetFieldValue("ShowAbout", Value(showAbout));
    config.Post();
    form.reset();
    Window();
  }
  // That one is timed and comes while the main window is not yet visible.
  ASSERT_EQ(shown.size(), 1u);
  Show();
  EXPECT_TRUE(Window().btnAbout->isEnabled());
  QTest::mouseClick(Window().btnAbout, Qt::LeftButton);
  // The tray's item, called directly; like the button, it is not timed.
  Window().mnuN6Click();
  EXPECT_EQ(shown, (std::vector<std::pair<bool, bool>>{{true, false}, {false, true}, {false, true}}));
}

// ---- the support page's Send and the update's windows ----

TEST_F(MainWindowTest, SendAsksTheInternetOffTheWindowThenConfirmsAndSendsTheTextsAsTyped) {
  std::atomic<bool> reachable{true};
  std::atomic<int> echoes{0};
  std::vector<Offer> sent;
  // Runs off the main thread: the 300 ms sleep must not stop the window's event loop.
  plugins.internetReachable = [&](std::stop_token) {
    ++echoes;
    // An echo that takes its time: the window goes on meanwhile.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    return reachable.load();
  };
  plugins.sendOffer = [&](const Offer& offer) { sent.push_back(offer); };
  Show();
  Window().SelectPage(MainWindow::pgOffer);
  Type(Window().edtName, Text("علی"));
  Type(Window().edtEmail, "ali@example.org");
  Type(Window().edtTel, "021");
  Type(Window().edtSubject, "s");
  Window().edtBody->setFocus();
  QTest::keyClicks(Window().edtBody, "a");
  QTest::keyClick(Window().edtBody, Qt::Key_Return);
  QTest::keyClicks(Window().edtBody, "b");

  // Clicks Send, then pumps the event loop and the main thread's queue until a new dialog appears.
  const auto post = [&] {
    int ticks = 0;
    QTimer ticking;
    QObject::connect(&ticking, &QTimer::timeout, [&] { ++ticks; });
    // A 10 ms timer: more than five ticks during the check proves the event loop kept running.
    ticking.start(10);
    const std::size_t before = dialogs.shown.size();
    QTest::mouseClick(Window().btnPost, Qt::LeftButton);
    EXPECT_FALSE(Window().btnPost->isEnabled());  // one click, one question
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
          // RunPending runs the work posted back to the main thread, where the question is asked.
          mainThread.RunPending();
          return dialogs.shown.size() > before;
        },
        5000));
    // The button comes back once the answer is in.
    EXPECT_TRUE(Window().btnPost->isEnabled());
    EXPECT_GT(ticks, 5);
    return dialogs.shown.back();
  };
  dialogs.answers = {DialogButton::Yes};
  const test::ShownDialog question = post();
  EXPECT_EQ(question.text, Text(texts::kConfirmSend));
  EXPECT_EQ(Window().lblSent->text(), Text(texts::kOfferSending));
  ASSERT_EQ(sent.size(), 1u);
  // The body's line break is sent as CRLF.
  EXPECT_EQ(sent[0], (Offer{"علی", "ali@example.org", "021", "s", "a\r\nb"}));
  Window().ShowOfferSent();
  EXPECT_EQ(Window().lblSent->text(), Text(texts::kOfferSent));
  QTest::keyClicks(Window().edtSubject, "x");
  // Typing in a field clears the sent notice.
  EXPECT_TRUE(Window().lblSent->text().isEmpty());

  // A second click sends once more; No sends nothing.
  dialogs.answers = {DialogButton::Yes};
  post();
  EXPECT_EQ(sent.size(), 2u);
  dialogs.answers = {DialogButton::No};
  post();
  EXPECT_EQ(sent.size(), 2u);
  // After No, the label still shows the sending text left from the earlier Yes.
  EXPECT_TRUE(Window().lblSent->text() == Text(texts::kOfferSending));

  // No answer from the internet: the message, no question, nothing sent, the label as it was.
  reachable = false;
  Window().lblSent->clear();
  // An unreachable internet gives only the no-internet error: no question and nothing sent.
  EXPECT_EQ(post().text, Text(texts::kNoInternet));
  EXPECT_EQ(ErrorTexts().back(), Text(texts::kNoInternet));
  EXPECT_EQ(sent.size(), 2u);
  EXPECT_TRUE(Window().lblSent->text().isEmpty());
  // One reachability check for each of the four clicks.
  EXPECT_EQ(echoes, 4);
}

TEST_F(MainWindowTest, TheUpdateShowsItsProgressInTheCaptionAndAsksInItsBoxes) {
  int updateQuits = 0;
  const UpdateWindows windows = MakeUpdateWindows(Window(), dialogs, [&](ExitNotice) { ++updateQuits; });
  Window().setWindowTitle("caption");
  windows.showProgress(7);
  windows.showProgress(42);
  // Only the latest percentage is shown, in Persian digits.
  EXPECT_EQ(Window().windowTitle(), Text("بروز آوري نرم افزار ۴۲%"));
  windows.endProgress();
  // Ending the progress puts back the caption set before it.
  EXPECT_EQ(Window().windowTitle(), "caption");

  dialogs.answers = {DialogButton::No, DialogButton::Yes};
  // Each question returns the answer taken in order: No, then Yes.
  EXPECT_FALSE(windows.askToUpdate());
  EXPECT_TRUE(windows.askToUpdate());
  windows.showProblem();
  windows.tellNewVersion("This copy is a build: build the new version from its sources.");
  ASSERT_EQ(dialogs.shown.size(), 4u);
  // The question's lines are joined with a bare carriage return.
  EXPECT_EQ(dialogs.shown[0].text, "A new version exists.\rDo you want to update the software?");
  EXPECT_EQ(dialogs.shown[0].buttons, (std::vector<DialogButton>{DialogButton::Yes, DialogButton::No}));
  EXPECT_EQ(dialogs.shown[2].type, DialogType::Error);
  EXPECT_EQ(dialogs.shown[2].text, "There is a problem in getting the new version.");
  EXPECT_EQ(dialogs.shown[3].type, DialogType::Information);
  EXPECT_EQ(dialogs.shown[3].text,
            "A new version exists.\rThis copy is a build: build the new version from its sources.");
  // Every box carries the program's title as its caption.
  for (const test::ShownDialog& shown : dialogs.shown) EXPECT_EQ(shown.caption.toStdString(), GetAppTitle());
  windows.quitForUpdate(ExitNotice());
  EXPECT_EQ(updateQuits, 1);
}

TEST_F(MainWindowTest, TheLoginBoxGivesTheEditedCredentialsOnOkAndNothingOnCancel) {
  const UpdateWindows windows = MakeUpdateWindows(Window(), dialogs, [](ExitNotice) {});
  // The box answered as a user would: keys into its fields, then a button.
  const auto answer = [](bool ok) {
    // A zero-time timer fires inside the modal box's own loop, once the box is open.
    QTimer::singleShot(0, [ok] {
      auto* box = qobject_cast<ProxyLoginDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(box, nullptr);
      EXPECT_EQ(box->windowTitle(), "Proxy authentication");
      EXPECT_EQ(box->edtPass->echoMode(), QLineEdit::Password);
      box->edtUser->selectAll();
      QTest::keyClicks(box->edtUser, "ali");
      box->edtPass->selectAll();
      QTest::keyClicks(box->edtPass, "secret");
      test::SaveScreen(*box, "login");
      // OK or Cancel after the same typing, so only the button decides what comes back.
      QTest::mouseClick(ok ? box->btnOK : box->btnCancel, Qt::LeftButton);
    });
  };
  std::string user = "old";
  std::string password = "old";
  answer(false);
  EXPECT_FALSE(windows.promptCredentials("Proxy authentication", user, password));
  // Cancel returns false and leaves both strings as they were.
  EXPECT_EQ(user + password, "oldold");
  answer(true);
  EXPECT_TRUE(windows.promptCredentials("Proxy authentication", user, password));
  EXPECT_EQ(user, "ali");
  // OK gives the edited values through the references.
  EXPECT_EQ(password, "secret");
}

}  // namespace
}  // namespace zorvat

namespace zorvat {
namespace {

// A button that shows only a picture is named by its tooltip: what a screen reader says of it.
TEST_F(MainWindowTest, TheSchedulePagesPictureButtonsAreNamedByTheirTooltips) {
  Show();
  std::vector<std::pair<QString, QString>> named;
  for (QToolButton* button : {Window().btnTaskNew, Window().btnTaskDel, Window().btnTaskEdit, Window().btnActive,
                              Window().btnTaskClear, Window().btnCalendar, Window().btnHistory}) {
    // The name a screen reader gets comes from the accessibility interface, compared with the
    // button's tooltip.
    named.emplace_back(QAccessible::queryAccessibleInterface(button)->text(QAccessible::Name), button->toolTip());
  }
  EXPECT_EQ(named, (std::vector<std::pair<QString, QString>>{
                       {Text(texts::kTaskNewHint), Text(texts::kTaskNewHint)},
                       {Text(texts::kTaskDelHint), Text(texts::kTaskDelHint)},
                       {Text(texts::kTaskEditHint), Text(texts::kTaskEditHint)},
                       {Text(texts::kTaskActiveHint), Text(texts::kTaskActiveHint)},
                       {Text(texts::kTaskClearHint), Text(texts::kTaskClearHint)},
                       {Text(texts::kTaskCalendarHint), Text(texts::kTaskCalendarHint)},
                       {Text(texts::kTaskHistoryHint), Text(texts::kTaskHistoryHint)},
                   }));
}

}  // namespace
}  // namespace zorvat
