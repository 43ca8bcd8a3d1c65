/*
 * Tests the right-to-left window base class with a test fixture that binds line edits and a check
 * box to a two-row Tasks dataset, plus small grid, lookup-combo, logo and persistent-bounds
 * windows made inside single tests. Each test acts through Qt's test helpers (focus, key and mouse
 * clicks, wheel and context-menu events) and then checks the dataset state, the stored SQL values,
 * focus and visibility. A recording dialog service stands in for message boxes, and its list of
 * shown dialogs is read after each step. Two tests drive the real message and file boxes from
 * queued timers, because those boxes block in their own modal loops.
 */
#include "ui/framework/rtl_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "core/error.h"
#include "core/settings/paths.h"
#include "core/store/sqlite.h"
#include "ui/framework/branded_window.h"
#include "ui/framework/common_texts.h"
#include "ui/framework/persistent_window.h"
#include "ui_test.h"

namespace zorvat {
namespace {

// A window of the kind the program's windows are: controls bound to the Tasks table.
class TestWindow final : public RtlWindow {
 public:
  // Wraps the given dataset in a data source owned by the window, so the source is destroyed with
  // the window.
  explicit TestWindow(const WindowServices& services, Dataset* tasks)
      : RtlWindow(services), dsrTasks(new DataSource(tasks, this)) {
    auto* layout = new QVBoxLayout(this);
    // Every element is cast to QWidget* because a braced list needs one common element type to
    // deduce the initializer_list, and the members have different control types.
    for (QWidget* control :
         {static_cast<QWidget*>(edtTime), static_cast<QWidget*>(edtDate), static_cast<QWidget*>(edtFree),
          static_cast<QWidget*>(memo), static_cast<QWidget*>(chkActive), static_cast<QWidget*>(edtNoSource),
          static_cast<QWidget*>(btnThrow)}) {
      layout->addWidget(control);
    }
    // Only four controls are bound. edtFree and memo stay unbound, and edtNoSource goes to a data
    // source that has no dataset, which gives the Esc test one control of each kind.
    Bind<LineEditBinding>(*edtTime, dsrTasks, "DueTime");
    Bind<LineEditBinding>(*edtDate, dsrTasks, "DueDate");
    Bind<CheckBoxBinding>(*chkActive, dsrTasks, "Active");
    Bind<LineEditBinding>(*edtNoSource, dsrEmpty, "DueTime");
    // The throw runs inside RunGuarded, so the error is reported where the click handler runs and
    // does not reach the event loop; the error test expects a second dialog with this text while
    // the window stays visible.
    connect(btnThrow, &QPushButton::clicked, this, [] { RunGuarded([] { throw Error("پیام خطا"); }); });
  }
  using RtlWindow::SetAsApplicationWindow;
  using RtlWindow::SetDefaultButton;
  using RtlWindow::SetHelpContext;

  DataSource* dsrTasks;
  // Default member initializers run in declaration order before the constructor body, so every
  // control below already exists when the body lays them out and binds them.
  DataSource* dsrEmpty = new DataSource(nullptr, this);  // a data source without a dataset
  QLineEdit* edtTime = new QLineEdit(this);
  QLineEdit* edtDate = new QLineEdit(this);
  QLineEdit* edtFree = new QLineEdit(this);  // bound to nothing
  QPlainTextEdit* memo = new QPlainTextEdit(this);
  QCheckBox* chkActive = new QCheckBox(this);
  QLineEdit* edtNoSource = new QLineEdit(this);
  QPushButton* btnThrow = new QPushButton(this);
};

// Fixture that gives every test a window bound to the module's Tasks table, with two known rows
// and the cursor on the first.
class RtlWindowTest : public test::UiTest {
 protected:
  RtlWindowTest() {
    // The first row is active and due at 08:00; the second is due at 09:00 on the next day. The
    // tests below rely on these values and on the TaskIDs 1 and 2.
    AddTask("1403/05/20", "08:00", Action::Lock, Repeat::Once);
    AddTask("1403/05/21", "09:00", Action::Shutdown, Repeat::Daily);
    Tasks().First();
  }
  // The fixture's form member is constructed before this body runs, so the bound controls receive
  // these rows through the dataset rather than at binding time.
  Dataset& Tasks() { return module->TaskTable(); }
  // Runs SQL on the store directly, bypassing the dataset, so a check sees only what has actually
  // been posted.
  Value Stored(const std::string& sql) { return module->ExecuteStatement(sql).First(); }

  TestWindow form{services, &module->TaskTable()};
};

TEST_F(RtlWindowTest, BoundControlsFollowTheRowAndTheirFirstChangeStartsAnEdit) {
  Focus(form, form.edtTime);
  EXPECT_EQ(form.layoutDirection(), Qt::RightToLeft);
  // The row the constructor moved to with First() is shown: 08:00, and the check box is ticked.
  EXPECT_EQ(form.edtTime->text(), "08:00");
  EXPECT_TRUE(form.chkActive->isChecked());
  Tasks().Next();
  EXPECT_EQ(form.edtTime->text(), "09:00");
  EXPECT_EQ(form.edtDate->text(), "1403/05/21");

  form.edtTime->selectAll();
  // Typing into a bound edit is enough to put the dataset in Edit and copy the text into the
  // field; nothing has been posted at this point.
  QTest::keyClicks(form.edtTime, "10:30");
  EXPECT_EQ(Tasks().State(), DatasetState::Edit);
  EXPECT_EQ(Tasks().FieldByName("DueTime"), Value("10:30"));
  Click(form.chkActive);
  // Unticking the box sets Active to false in the same pending edit.
  EXPECT_EQ(Tasks().FieldByName("Active"), Value(false));
  form.PostAllData();
  // Both pending changes are posted together, and the boolean is stored as 0, so the concatenation
  // reads "10:30 0".
  EXPECT_EQ(Stored("SELECT DueTime || ' ' || Active FROM Tasks WHERE TaskID = 2"), Value("10:30 0"));

  form.edtTime->selectAll();
  QTest::keyClicks(form.edtTime, "11:00");
  // Cancelling restores the last posted value, 10:30, and not the 09:00 the row had before.
  form.CancelAllData();
  EXPECT_EQ(form.edtTime->text(), "10:30");
  // Closing the dataset blanks the bound edits; refreshing opens the dataset again.
  form.CloseAllData();
  EXPECT_FALSE(Tasks().Active());
  EXPECT_TRUE(form.edtTime->text().isEmpty());
  form.RefreshAllData();
  EXPECT_TRUE(Tasks().Active());
}

TEST_F(RtlWindowTest, EscClosesOrDiscardsThePendingChangeByTheFocusedControl) {
  struct Case {
    const char* name;
    // A pointer to a QWidget* member of TestWindow.
    QWidget* TestWindow::*control;
    bool inserting;
    bool closes;
  };
  // Each row states whether Esc should close the window. Inside an insert, the first Esc only
  // discards the new row.
  const Case cases[] = {
      {"bound, browsing", nullptr, false, true},
      {"bound, inserting", nullptr, true, false},
      {"unbound", nullptr, false, true},
      {"data source without dataset", nullptr, false, false},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    // Cases 0 and 1 use the bound time edit, case 2 the unbound free edit, and case 3 the edit
    // bound to the source without a dataset.
    QWidget* focused = i < 2 ? static_cast<QWidget*>(form.edtTime)
                             : (i == 2 ? static_cast<QWidget*>(form.edtFree) : static_cast<QWidget*>(form.edtNoSource));
    if (cases[i].inserting) Tasks().Append();
    Focus(form, focused);
    QTest::keyClick(focused, Qt::Key_Escape);
    EXPECT_EQ(!form.isVisible(), cases[i].closes);
    // In every case the dataset ends in Browse, whether Esc closed the window or cancelled the
    // insert.
    EXPECT_EQ(Tasks().State(), DatasetState::Browse);
    if (cases[i].inserting) {
      // The insert is gone; a second Esc closes the window.
      EXPECT_EQ(Tasks().RecordCount(), 2u);
      QTest::keyClick(focused, Qt::Key_Escape);
      EXPECT_FALSE(form.isVisible());
    }
    // The window is hidden again so that each case's visibility check starts from the same state.
    form.hide();
  }
  // Neither closing nor discarding asks anything, because no case leaves an unposted edit behind.
  EXPECT_TRUE(dialogs.shown.empty());

  // Once the window is marked as the application window, Esc from an unbound control no longer
  // closes it.
  form.SetAsApplicationWindow();  // the main window stays
  Focus(form, form.edtFree);
  QTest::keyClick(form.edtFree, Qt::Key_Escape);
  EXPECT_TRUE(form.isVisible());
}

TEST_F(RtlWindowTest, EnterMovesToTheNextControlOrPressesTheDefaultButton) {
  Focus(form, form.edtTime);
  QTest::keyClick(form.edtTime, Qt::Key_Return);
  // Enter in a single-line edit moves focus in tab order, from the time edit to the date edit
  // added after it.
  EXPECT_EQ(QApplication::focusWidget(), form.edtDate);
  Focus(form, form.memo);
  QTest::keyClick(form.memo, Qt::Key_Return);
  EXPECT_EQ(QApplication::focusWidget(), form.memo);  // a multi-line box keeps Enter

  auto* button = new QPushButton(&form);
  int pressed = 0;
  QObject::connect(button, &QPushButton::clicked, [&] { ++pressed; });
  form.layout()->addWidget(button);
  // With a default button set, Enter from the same edit clicks that button exactly once and does
  // not move focus.
  form.SetDefaultButton(button);
  Focus(form, form.edtTime);
  QTest::keyClick(form.edtTime, Qt::Key_Return);
  EXPECT_EQ(pressed, 1);
  EXPECT_EQ(QApplication::focusWidget(), form.edtTime);
}

TEST_F(RtlWindowTest, CtrlAloneWithASelectsAllText) {
  struct Case {
    Qt::KeyboardModifiers modifiers;
    bool selected;
  };
  // Only Ctrl by itself selects; adding Shift or Alt has to leave the selection empty.
  for (const Case c : {Case{Qt::ControlModifier, true}, Case{Qt::ControlModifier | Qt::ShiftModifier, false},
                       Case{Qt::ControlModifier | Qt::AltModifier, false}}) {
    Focus(form, form.memo);
    form.memo->setPlainText("one\ntwo");
    QTest::keyClick(form.memo, Qt::Key_A, c.modifiers);
    // "one\ntwo" is seven characters. QPlainTextEdit reports the line break in selectedText as one
    // paragraph-separator character, so a full selection still has size 7.
    EXPECT_EQ(form.memo->textCursor().selectedText().size() == 7, c.selected);
  }
}

TEST_F(RtlWindowTest, TheCloseQuestionAndItsThreeAnswers) {
  // The two texts are joined with "\r" as the line break the dialog service receives. The real
  // message box shows it as "\n", as the message box test below checks.
  const QString question = QString::fromUtf8(texts::kUnsavedData) + "\r" + QString::fromUtf8(texts::kSaveQuestion);
  struct Case {
    DialogButton answer;
    bool closes;
    const char* stored;
    DatasetState state;
  };
  // Yes posts the typed 12:00 and closes; No discards it and closes; Cancel keeps the window open
  // and the edit pending.
  const Case cases[] = {
      {DialogButton::Yes, true, "12:00", DatasetState::Browse},
      {DialogButton::No, true, "08:00", DatasetState::Browse},
      {DialogButton::Cancel, false, "08:00", DatasetState::Edit},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.answer));
    Tasks().First();
    Focus(form, form.edtTime);
    form.edtTime->selectAll();
    QTest::keyClicks(form.edtTime, "12:00");
    dialogs.shown.clear();
    dialogs.answers = {c.answer};
    // Three controls are bound to one dataset, yet only one question may be asked for it.
    form.close();
    // Three controls share the dataset: one question.
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].type, DialogType::Confirmation);
    EXPECT_EQ(dialogs.shown[0].text, question);
    EXPECT_EQ(dialogs.shown[0].buttons,
              (std::vector<DialogButton>{DialogButton::Yes, DialogButton::No, DialogButton::Cancel}));
    EXPECT_EQ(!form.isVisible(), c.closes);
    EXPECT_EQ(Stored("SELECT DueTime FROM Tasks WHERE TaskID = 1"), Value(c.stored));
    EXPECT_EQ(Tasks().State(), c.state);
    // Drops any edit still pending. If the Yes case stored 12:00, 08:00 is posted back so that the
    // next case starts from the same stored value.
    Tasks().Cancel();
    if (Tasks().FieldByName("DueTime") == Value("12:00")) {
      Tasks().Edit();
      Tasks().SetFieldValue("DueTime", "08:00");
      Tasks().Post();
    }
  }
}

TEST_F(RtlWindowTest, ClosingClearsTheFilterOfItsDatasets) {
  // Only the second row's 09:00 contains "09", so the filter leaves one record.
  Tasks().SetFilter(ContainsText({"DueTime"}, "09"));
  ASSERT_EQ(Tasks().RecordCount(), 1u);
  Focus(form, form.edtFree);
  form.close();
  // Closing removes the filter even though the focused control is unbound, and both rows are
  // visible again.
  EXPECT_FALSE(Tasks().Filtered());
  EXPECT_EQ(Tasks().RecordCount(), 2u);
}

TEST_F(RtlWindowTest, ContextMenuRequestsAreDroppedWithoutAPopupMenu) {
  Focus(form, form.edtFree);
  // Sends a mouse context-menu event, lets the event loop run, closes any popup that came up, and
  // returns whether one did.
  const auto request = [&](QWidget* target) {
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(2, 2), target->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(target, &event);
    QCoreApplication::processEvents();
    QWidget* popup = QApplication::activePopupWidget();
    if (popup != nullptr) popup->close();
    return popup != nullptr;
  };
  // Even an edit's built-in context menu is suppressed.
  EXPECT_FALSE(request(form.edtFree));  // not even the edit's own menu
  EXPECT_FALSE(request(&form));
  QMenu menu;
  menu.addAction("x");
  form.SetPopupMenu(&menu);
  // After a popup menu is set for the window, the request on the window opens it.
  EXPECT_TRUE(request(&form));
}

// Throws from its own event handling, once for each event the loop delivers to it.
class Thrower final : public QObject {
 protected:
  // Only QEvent::User throws; every other event goes to the base handler, so the object can still
  // be constructed and destroyed normally.
  bool event(QEvent* event) override {
    if (event->type() == QEvent::User) throw Error("پیام خطا");
    return QObject::event(event);
  }
};

TEST_F(RtlWindowTest, AnErrorReachingTheEventLoopIsShownAndTheProgramGoesOn) {
  Thrower thrower;
  // The event is posted, not sent, so the throw happens while processEvents delivers it and is
  // reported there as an error dialog.
  QCoreApplication::postEvent(&thrower, new QEvent(QEvent::User));
  QCoreApplication::processEvents();
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(dialogs.shown[0].type, DialogType::Error);
  EXPECT_EQ(dialogs.shown[0].caption, QString::fromUtf8(texts::kErrorTitle));
  EXPECT_EQ(dialogs.shown[0].text, QString::fromUtf8("پیام خطا"));
  // The error box offers Ignore alone, and that button's label comes from the common texts.
  EXPECT_EQ(dialogs.shown[0].buttons, std::vector<DialogButton>{DialogButton::Ignore});
  EXPECT_EQ(DialogButtonText(DialogButton::Ignore), QString::fromUtf8(texts::kIgnore));
  // A handler of ours reports its error where it runs.
  Focus(form, form.btnThrow);
  QTest::mouseClick(form.btnThrow, Qt::LeftButton);
  ASSERT_EQ(dialogs.shown.size(), 2u);
  EXPECT_EQ(dialogs.shown[1].text, QString::fromUtf8("پیام خطا"));
  EXPECT_TRUE(form.isVisible());
}

TEST_F(RtlWindowTest, F1WithoutTheHelpFileSaysSoAndTheRequestGoesOn) {
  const test::TempDir folder;
  std::vector<int> viewed;
  // The viewer is swapped for a recorder, so the test collects the requested contexts and no
  // viewer opens.
  ZorvatApplication::Instance()->SetHelpViewer([&](int context) { viewed.push_back(context); });
  // The temporary folder is empty, so the help file named here does not exist yet.
  ZorvatApplication::Instance()->SetHelpFile((folder / "Zorvat.qch").string());
  Focus(form, form.edtFree);
  // Without a topic of its own the window asks for none, and nothing is said.
  QTest::keyClick(form.edtFree, Qt::Key_F1);
  EXPECT_TRUE(dialogs.shown.empty());
  form.SetHelpContext(1003);
  // With a context but no file, a plain message reports the missing file.
  QTest::keyClick(form.edtFree, Qt::Key_F1);
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(dialogs.shown[0].type, DialogType::Plain);
  EXPECT_EQ(dialogs.shown[0].text, QString::fromUtf8(texts::kHelpFileMissing));
  test::WriteFile(folder / "Zorvat.qch", "help");
  QTest::keyClick(form.edtFree, Qt::Key_F1);
  // After the file is written, F1 adds no further message.
  EXPECT_EQ(dialogs.shown.size(), 1u);
  // The 1003 appears twice: the press with the file missing still asked the viewer, and so did the
  // press after the file was written. The first press, with no context, asked nothing.
  EXPECT_EQ(viewed, (std::vector<int>{1003, 1003}));
  // Resets application-wide state so that later tests see no viewer and no help file.
  ZorvatApplication::Instance()->SetHelpViewer({});
  ZorvatApplication::Instance()->SetHelpFile({});
}

// A name typed without its extension gets it from the box, which then asks about the file that
// will be replaced, not about another.
TEST(SaveBoxTest, ABareNameGetsTheDefaultSuffixBeforeTheBoxAsksAboutReplacingIt) {
  const test::TempDir dir;
  test::WriteFile(dir / "report.csv", "old");
  MessageBoxDialogService boxes;
  QString question;
  // A zero-delay timer fires only after SaveFileName has entered the dialog's modal loop, which
  // lets the test type into the box that loop shows.
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    // Looks for Qt's own file dialog and its child edit by object name; without them the
    // assertions stop the test early.
    auto* name = box->findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(name, nullptr);
    name->setText("report");
    // The question comes up inside accept(), modal in its turn.
    QTimer::singleShot(0, [&] {
      auto* ask = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (ask == nullptr) return;
      question = ask->text();
      ask->button(QMessageBox::Yes)->click();
    });
    static_cast<QDialog*>(box)->accept();  // as its Save button does
  });
  // The path going in is the folder with a trailing slash; coming out, it holds the full file name
  // with the default suffix added.
  QString path = QString::fromStdString(dir.Path().string()) + "/";
  ASSERT_TRUE(boxes.SaveFileName(nullptr, "save", "CSV (*.csv)", "csv", path));
  EXPECT_EQ(path.toStdString(), (dir / "report.csv").string());
  // The question must name report.csv, the file that will really be replaced, and not the bare
  // name that was typed.
  EXPECT_TRUE(question.contains("report.csv")) << question.toStdString();
}

TEST(MessageBoxTest, TheRealBoxShowsThePersianCaptionAndButtonsAndGivesTheAnswer) {
  MessageBoxDialogService boxes;
  QString caption;
  QStringList buttons;
  QString text;
  // The box waits for a user; this one looks at it and presses No.
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    caption = box->windowTitle();
    text = box->text();
    // The button labels are collected first and No is clicked afterwards, so the list is complete
    // before the box closes.
    for (QAbstractButton* button : box->buttons()) buttons << button->text();
    for (QAbstractButton* button : box->buttons()) {
      if (button->text() == QString::fromUtf8(texts::kNo)) QTest::mouseClick(button, Qt::LeftButton);
    }
  });
  const DialogButton answer = boxes.MessageDlg(
      nullptr, {DialogType::Confirmation, "one\rtwo", {DialogButton::Yes, DialogButton::No}, DialogButton::No});
  EXPECT_EQ(answer, DialogButton::No);
  EXPECT_EQ(caption, QString::fromUtf8(texts::kConfirmationTitle));
  // The "\r" in the request arrives in the box as "\n".
  EXPECT_EQ(text, "one\ntwo");
  // Both lists are sorted because the box lays out its buttons in its own order.
  buttons.sort();
  QStringList expected{QString::fromUtf8(texts::kYes), QString::fromUtf8(texts::kNo)};
  expected.sort();
  EXPECT_EQ(buttons, expected);
}

TEST_F(RtlWindowTest, ShowingInstallsTheFieldRulesForTheNextOpenWithoutLosingTheModuleOwn) {
  Focus(form, form.edtTime);
  // The window's data and the Config table are closed, so OpenAllData below opens the datasets
  // again and installs the field rules.
  form.CloseAllData();
  module->ConfigTable().Close();
  form.OpenAllData();
  ASSERT_TRUE(Tasks().Active());
  // Fields with no rule, such as Des, keep an empty mask.
  EXPECT_EQ(Tasks().EditMask("DueDate"), "9999/99/00;1; ");
  EXPECT_EQ(Tasks().EditMask("DueTime"), "99:99;1; ");
  EXPECT_EQ(Tasks().DefaultExpression("DueDate"), "'1403/05/10'");
  EXPECT_EQ(Tasks().DefaultExpression("DueTime"), "'10:15'");
  EXPECT_EQ(Tasks().EditMask("Des"), "");
  // The bound edit receives the dataset mask rewritten in QLineEdit's notation: 9 and 0 trade
  // places and the ";1; " tail is dropped.
  EXPECT_EQ(form.edtDate->inputMask(), "0000/00/99");
  EXPECT_EQ(form.edtDate->text(), "1403/05/20");
  // The data module's own rule still runs when a window opens its dataset.
  module->ExecuteStatement("UPDATE Config SET Snooze = 45");
  form.OpenDataSetChain(module->ConfigTable());
  EXPECT_EQ(WarningLeadSeconds.load(), 45);
}

TEST(FieldRulesTest, TypeSizeAndNameDecideTheRule) {
  const test::TempDir dir;
  // Writes an empty file so that OpenExisting has a file to open.
  test::WriteFile(dir / "rules.db", "");
  Connection connection = Connection::OpenExisting((dir / "rules.db").string());
  connection.Execute(
      "CREATE TABLE Rules (DueDate VARCHAR(10), ShortDate VARCHAR(8), startdate TEXT, DateTime TEXT, "
      "DueTime VARCHAR(5), AppID TEXT, Price INT, TotalPrice INTEGER, Note TEXT)");
  Dataset rules(connection, "Rules");
  test::RecordingDialogs dialogs;
  const ManualClock clock{test::LocalTime(2024, 7, 31, 10, 15)};
  // A bare RtlWindow with recording dialogs and a fixed clock is enough for OpenDataSetChain to
  // install rules on a dataset that no module owns.
  RtlWindow form(WindowServices{dialogs, clock});
  form.OpenDataSetChain(rules);
  struct Case {
    const char* field;
    const char* mask;
    const char* expression;
    const char* format;
  };
  // The VARCHAR(10) date gets the long mask and VARCHAR(8) the short one; startdate gets nothing
  // because names are matched case-sensitively. Price and TotalPrice differ in both name and type,
  // and only TotalPrice gets ",0".
  const Case cases[] = {
      {"DueDate", "9999/99/00;1; ", "'1403/05/10'", ""},
      {"ShortDate", "99/99/00;1; ", "'03/05/10'", ""},
      {"startdate", "", "", ""},  // the names are matched with case
      {"DateTime", "9999/99/00;1; ", "'1403/05/10'", ""},
      {"DueTime", "99:99;1; ", "'10:15'", ""},
      {"AppID", "", "'Zorvat'", ""},
      {"Price", "", "", ""},
      {"TotalPrice", "", "", ",0"},
      {"Note", "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    EXPECT_EQ(rules.EditMask(c.field), c.mask);
    EXPECT_EQ(rules.DefaultExpression(c.field), c.expression);
    EXPECT_EQ(rules.DisplayFormat(c.field), c.format);
  }
  // IfNull returns the fallback only for a null value; 0 is not null and is kept.
  EXPECT_EQ(RtlWindow::IfNull(Value(), Value("x")), Value("x"));
  EXPECT_EQ(RtlWindow::IfNull(Value(0), Value(1)), Value(0));
}

TEST_F(RtlWindowTest, TheWheelMovesAGridOneRowPerNotch) {
  // A grid in a window made for it: bound when the window binds it.
  struct GridWindow final : RtlWindow {
    // The third column field marks a column read-only and the fourth, when false, hides it.
    GridWindow(const WindowServices& s, Dataset& modems, std::vector<GridColumn> columns, bool lookup)
        : RtlWindow(s), view(new QTableView(this)) {
      auto* layout = new QVBoxLayout(this);
      layout->addWidget(view);
      // Binding happens in the window's constructor, and the returned binding is kept so the test
      // can read and set the selected column.
      binding = &Bind<GridBinding>(*view, new DataSource(&modems, this), std::move(columns), lookup);
    }
    QTableView* view;
    GridBinding* binding;
  };
  Dataset& modems = module->ModemTable();
  GridWindow plain(services, modems, {{"ModemID", "", true}, {"Des", ""}, {"Command", ""}}, false);
  Focus(plain, plain.view);
  const auto turn = [&](int delta) {
    QWheelEvent wheel(QPointF(5, 5), plain.view->mapToGlobal(QPoint(5, 5)), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(plain.view->viewport(), &wheel);
  };
  turn(-120);
  EXPECT_EQ(modems.RecNo(), 1u);
  // One notch is 120 units, so -240 moves two rows, from 1 to 3, and +120 moves back one, to 2.
  turn(-240);
  EXPECT_EQ(modems.RecNo(), 3u);
  turn(120);
  EXPECT_EQ(modems.RecNo(), 2u);

  // Enter walks the columns that are not read-only; past the last column of the last row
  // it appends a row.
  modems.Last();
  plain.binding->SetSelectedColumn(1);
  // From column 1, Enter goes to column 2, the last one.
  QTest::keyClick(plain.view, Qt::Key_Return);
  EXPECT_EQ(plain.binding->SelectedColumn(), 2);
  QTest::keyClick(plain.view, Qt::Key_Return);
  EXPECT_EQ(modems.State(), DatasetState::Insert);
  // At the last column of the last row, Enter appends a row and returns to column 1, because
  // column 0 is read-only.
  EXPECT_EQ(plain.binding->SelectedColumn(), 1);
  modems.Cancel();

  // A lookup grid never stops at a read-only or hidden column; one with no such column
  // does not move at all.
  GridWindow lookup(services, modems, {{"ModemID", "", true}, {"Des", "", false, false}, {"Command", ""}}, true);
  Focus(lookup, lookup.view);
  modems.First();
  // Only Command can take the cursor here, so Enter from it neither changes row nor column.
  lookup.binding->SetSelectedColumn(2);
  QTest::keyClick(lookup.view, Qt::Key_Return);
  EXPECT_EQ(modems.RecNo(), 1u);
  EXPECT_EQ(lookup.binding->SelectedColumn(), 2);
  // Every column of this grid is read-only, so Enter leaves the row where it was.
  GridWindow stuck(services, modems, {{"ModemID", "", true}, {"Des", "", true}}, true);
  Focus(stuck, stuck.view);
  QTest::keyClick(stuck.view, Qt::Key_Return);
  EXPECT_EQ(modems.RecNo(), 1u);
}

TEST_F(RtlWindowTest, ALookupComboListsTheListAndActivationRefreshesIt) {
  struct ComboWindow final : RtlWindow {
    ComboWindow(const WindowServices& s, DataModule& module) : RtlWindow(s), box(new QComboBox(this)) {
      (new QVBoxLayout(this))->addWidget(box);
      // Config's ModemID is looked up in the Modems table by ModemID, and each list entry shows
      // Des.
      Bind<LookupComboBinding>(*box, new DataSource(&module.ConfigTable(), this), "ModemID",
                               *new DataSource(&module.ModemTable(), this), "ModemID", "Des");
    }
    QComboBox* box;
  };
  ComboWindow window2(services, *module);
  Focus(window2, window2.box);
  // The list holds the module's fifteen modems, and the current entry is the one for Config's
  // stored ModemID.
  EXPECT_EQ(window2.box->count(), 15);
  EXPECT_EQ(window2.box->currentText(), "TP-Link TD-8817");
  window2.box->setCurrentIndex(4);
  // Setting the index alone is not enough; activation writes the chosen row's ModemID, 5 for index
  // 4, into Config and puts that dataset in Edit.
  emit window2.box->activated(4);
  EXPECT_EQ(module->ConfigTable().State(), DatasetState::Edit);
  EXPECT_EQ(module->ConfigTable().FieldByName("ModemID"), Value(5));
  module->ConfigTable().Cancel();

  module->ExecuteStatement("INSERT INTO Modems (Des, Command) VALUES ('New model', 'reboot')");
  QEvent activate(QEvent::WindowActivate);
  // The new modem row appears only after the window is activated, when the list is reloaded,
  // raising the count from 15 to 16.
  QApplication::sendEvent(&window2, &activate);
  EXPECT_EQ(window2.box->count(), 16);
}

TEST_F(RtlWindowTest, TheLogosShowAndOpenTheWebAddress) {
  const test::DesktopOpener opener;
  BrandedWindow branded(services);
  Focus(branded, nullptr);
  EXPECT_EQ(branded.pnlLogos->height(), 37);
  EXPECT_EQ(branded.imgProgramLogo->size(), QSize(144, 37));
  EXPECT_EQ(branded.imgMakerLogo->size(), QSize(172, 37));
  // In the right-to-left layout, the program logo sits to the right of the maker logo.
  EXPECT_GT(branded.imgProgramLogo->mapTo(&branded, QPoint(0, 0)).x(),
            branded.imgMakerLogo->mapTo(&branded, QPoint(0, 0)).x());
  for (ClickImage* logo : {branded.imgProgramLogo, branded.imgMakerLogo}) {
    EXPECT_EQ(logo->toolTip(), QString::fromLatin1(kDefaultWebSite));
    QTest::mouseClick(logo, Qt::LeftButton);
  }
  EXPECT_EQ(opener.Opened(2), std::vector<std::string>(2, std::string("http://") + kDefaultWebSite));
}

TEST_F(RtlWindowTest, AChildWindowKeepsItsBoundsUnderItsCaption) {
  const auto show = [&](const QString& caption) {
    auto child = std::make_unique<PersistentWindow>(services);
    child->setWindowTitle(caption);
    child->resize(200, 100);
    Focus(*child, nullptr);
    return child;
  };
  // The bounds are saved in the settings file under a section named after the window caption.
  auto first = show("Child bounds");
  first->move(40, 50);
  first->resize(300, 160);
  first->close();
  IniFile ini(GetSettingsFileName());
  EXPECT_EQ(ini.ReadInteger("Child bounds", "W", 0), 300);
  EXPECT_EQ(ini.ReadInteger("Child bounds", "H", 0), 160);

  auto second = show("Child bounds");
  // A second window with the same caption starts at the bounds the first one saved.
  EXPECT_EQ(second->pos(), first->pos());
  EXPECT_EQ(second->size(), QSize(300, 160));
  second->showMaximized();
  second->close();  // a maximised window leaves the bounds as they were
  EXPECT_EQ(ini.ReadInteger("Child bounds", "W", 0), 300);

  // A window without a caption writes no section.
  auto unnamed = show(QString());
  unnamed->close();
  EXPECT_FALSE(ini.SectionExists(""));

  // A settings file that cannot be written (a folder in its place, for root too) keeps no
  // bounds, and the window still closes, with no error box.
  std::filesystem::remove(GetSettingsFileName());
  // A folder put where the settings file belongs makes the write fail, whatever the user's rights.
  std::filesystem::create_directory(GetSettingsFileName());
  auto unwritable = show("Child bounds");
  EXPECT_TRUE(unwritable->close());
  EXPECT_FALSE(unwritable->isVisible());
  EXPECT_EQ(dialogs.shown.size(), 0u);
  std::filesystem::remove(GetSettingsFileName());
}

}  // namespace
}  // namespace zorvat
