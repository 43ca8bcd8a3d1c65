// Renders the task editor in each layout its choices give it and with its date picker open, the
// month view on light and dark, the warning window, the about window and the help window on two
// topics, to PNG files under the build folder (screens/), for a person to look at.

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QTreeView>

#include "core/calendar/holidays.h"
#include "core/settings/paths.h"
#include "ui/about/about_window.h"
#include "ui/calendar/date_picker.h"
#include "ui/calendar/month_view.h"
#include "ui/editor/task_editor.h"
#include "ui/framework/radio_group.h"
#include "ui/help/help_viewer.h"
#include "ui/help/help_window.h"
#include "ui/warning/warning_window.h"
#include "ui_test.h"

namespace zorvat {
namespace {

// The widgets listed in `drawn` are handed to SaveScreen along with the window and the file name.
class RenderTest : public test::UiTest {
 protected:
  // Each of `drawn` must show in the picture where it sits.
  static void Save(QWidget& window, const std::string& name, std::initializer_list<const QWidget*> drawn) {
    test::SaveScreen(window, name, drawn);
  }
};

TEST_F(RenderTest, TheEditorForEachRepeatAndType) {
  AddTask("1403/05/10", "22:00", Action::Shutdown, Repeat::Daily);
  TaskEditor editor(*module, services);
  module->TaskTable().Edit();
  editor.ShowModal({});
  Focus(editor, editor.edtDueDate);
  // One picture is saved per repeat button, each file numbered from 1.
  for (int repeat = 0; repeat < editor.chkSchType->Count(); ++repeat) {
    Click(editor.chkSchType->Button(repeat));
    Save(editor, "editor_repeat_" + std::to_string(repeat + 1),
         {editor.chkSchType->Button(repeat), editor.chkTaskType->Button(0)});
  }
  Click(editor.chkSchType->Button(0));
  for (const Action type : {Action::PowerOn, Action::Shutdown, Action::RunProgram}) {
    // CodeOf starts at 1 and the type buttons at 0, hence the minus one.
    Click(editor.chkTaskType->Button(CodeOf(type) - 1));
    if (type == Action::RunProgram) editor.edtProgPath->setText("/usr/bin/backup");
    QCoreApplication::processEvents();
    // The widget checked with the type button is the path field for a program and the first repeat
    // button otherwise.
    const QWidget* const typed =
        type == Action::RunProgram ? static_cast<const QWidget*>(editor.edtProgPath) : editor.chkSchType->Button(0);
    Save(editor, "editor_type_" + std::to_string(CodeOf(type)), {editor.chkTaskType->Button(CodeOf(type) - 1), typed});
  }
  editor.CloseWith(mrCancel);
}

TEST_F(RenderTest, TheEditorWithADateAndTimeTypedOnAPersianKeyboard) {
  AddTask("1403/05/10", "22:00", Action::Shutdown, Repeat::Daily);
  TaskEditor editor(*module, services);
  module->TaskTable().Edit();
  editor.ShowModal({});
  // Each field is focused, its text is selected and then replaced by keystrokes in Persian digits.
  for (const auto& [edit, typed] :
       {std::pair{editor.edtDueDate, "۱۴۰۶/۰۱/۱۵"}, std::pair{editor.edtDueTime, "۲۳:۴۵"}}) {
    Focus(editor, edit);
    edit->selectAll();
    KeyboardType(edit, QString::fromUtf8(typed));
  }
  Save(editor, "editor_persian_keyboard", {editor.edtDueDate, editor.edtDueTime});
  editor.CloseWith(mrCancel);
}

TEST_F(RenderTest, TheMonthViewOnLightAndDark) {
  MonthView view;
  view.SetHolidays(LoadHolidays({ZORVAT_TEST_HOLIDAYS_FILE}));
  view.SetToday("1405/01/12");
  view.SetChosenDate("1405/01/16");
  // The counts run from 1 to 12, and one date falls in the next month.
  view.SetRunCounts({{"1405/01/05", 1}, {"1405/01/16", 2}, {"1405/01/20", 3}, {"1405/01/31", 12}, {"1405/02/02", 1}});
  view.show();
  Save(view, "month_view", {view.findChild<QLabel*>("lblMonth")});
  view.setPalette(test::DarkPalette());
  Save(view, "month_view_dark", {view.findChild<QLabel*>("lblMonth")});
}

TEST_F(RenderTest, TheEditorWithItsDatePickerOpen) {
  AddTask("1403/05/20", "22:00", Action::Shutdown, Repeat::Once);
  TaskEditor editor(*module, services);
  editor.SetHolidays(LoadHolidays({ZORVAT_TEST_HOLIDAYS_FILE}));
  module->TaskTable().Edit();
  editor.ShowModal({});
  Focus(editor, editor.edtDueDate);
  QTest::mouseClick(editor.btnDueDatePick, Qt::LeftButton);
  QWidget* popup = editor.btnDueDatePick->Popup();
  ASSERT_TRUE(popup != nullptr && popup->isVisible());
  // The window with the popup where it opened, in one picture.
  const QPixmap window = editor.grab();
  const QPixmap month = popup->grab();
  const QPoint at = editor.mapFromGlobal(popup->mapToGlobal(QPoint(0, 0)));
  // The union can start left of or above the editor. For example, an editor of 400x300 and a popup
  // at (-20, 150) of 200x180 give (-20, 0) with size 420x330.
  const QRect both = QRect(QPoint(0, 0), window.size()).united(QRect(at, month.size()));
  QPixmap picture(both.size());
  picture.fill(Qt::white);
  {
    QPainter painter(&picture);
    // Shifting by minus the union's corner puts the editor at (20, 0) and the popup at (0, 150) in
    // that example.
    painter.drawPixmap(-both.topLeft(), window);
    painter.drawPixmap(at - both.topLeft(), month);
  }
  const auto folder = std::filesystem::path(GetExeDir()).parent_path() / "screens";
  std::filesystem::create_directories(folder);
  const QString file = QString::fromStdString((folder / "editor_date_picker.png").string());
  ASSERT_TRUE(picture.save(file)) << file.toStdString();
  // The popup's area in the saved file must not be blank.
  EXPECT_TRUE(test::ShowsSomething(QImage(file), QRect(at - both.topLeft(), month.size())));
  popup->close();
  editor.CloseWith(mrCancel);
}

TEST_F(RenderTest, TheWarningWindowCountingDown) {
  // The warning comes 30 s ahead, so the task at 22:00 raises it at 21:59:30.
  SetWarningLead(30);
  TaskEditor editor(*module, services);
  WarningWindow warning(*module, editor, services);
  scheduler.SetWarning(&warning);
  AddTask("1403/05/10", "22:00", Action::Shutdown, Repeat::Daily);
  clock.Set(test::LocalTime(2024, 7, 31, 21, 59, 30));
  Pass();
  ASSERT_TRUE(warning.isVisible());
  clock.Set(test::LocalTime(2024, 7, 31, 21, 59, 32));
  // Two seconds later, one timer call writes the first countdown text.
  warning.timTimer();
  Focus(warning, warning.btnContinue);
  Save(warning, "warning",
       {warning.lblMessage, warning.btnContinue, warning.btnLater, warning.btnEdit, warning.btnCancel});
  // The window with Later's menu open under its button, right edges together as a right-to-left
  // desktop opens it, in one picture.
  QMenu& menu = *warning.mnuLater;
  menu.popup(warning.btnLater->mapToGlobal(QPoint(0, warning.btnLater->height())));
  QCoreApplication::processEvents();
  const QPixmap window = warning.grab();
  const QPixmap items = menu.grab();
  // The menu is placed so its right edge meets the button's right edge, just below the button.
  const QPoint at = warning.btnLater->mapTo(&warning, QPoint(warning.btnLater->width() - items.width(),
                                                             warning.btnLater->height()));
  // The picture grows downward when the menu reaches past the window's bottom.
  QPixmap both(window.width(), std::max(window.height(), at.y() + items.height()));
  both.fill(Qt::white);
  {
    QPainter painter(&both);
    painter.drawPixmap(0, 0, window);
    painter.drawPixmap(at, items);
  }
  const QString file = QString::fromStdString(
      (std::filesystem::path(GetExeDir()).parent_path() / "screens" / "warning_later.png").string());
  ASSERT_TRUE(both.save(file)) << file.toStdString();
  EXPECT_TRUE(test::ShowsSomething(QImage(file), QRect(at, items.size())));
  menu.close();
  // The window is closed and then detached from the scheduler before it is destroyed.
  warning.CloseWith(mrIgnore);
  scheduler.SetWarning(nullptr);
}

TEST_F(RenderTest, TheAboutWindow) {
  AboutWindow about(services, GetFileVersion(false));
  about.ShowModal({});
  Focus(about, about.btnOk);
  Save(about, "about", {about.lblTitle, about.lblDescription, about.btnOk});
  about.CloseWith(mrOk);
}

TEST_F(RenderTest, TheHelpWindowOnTwoTopics) {
  const test::TempDir cache;
  // The help collection file is made in a temporary folder. Setup returns an empty string on
  // success.
  HelpViewer viewer((cache / "Zorvat.qhc").string());
  ASSERT_EQ(viewer.Setup(), "");
  for (const int context : {1002, 1003}) {
    viewer.DisplayHelpContext(context, GetExeDir() + "/Zorvat.qch");
    ASSERT_NE(viewer.Window(), nullptr);
    // The contents are read on a thread of the engine's.
    QTRY_VERIFY(viewer.Window()->treContents->model()->rowCount() > 0);
    Save(*viewer.Window(), "help_" + std::to_string(context), {viewer.Window()->treContents, viewer.Window()->brwTopic});
  }
}

}  // namespace
}  // namespace zorvat
