// The month beside the editor's date fields: it opens under the field on the field's date, a day
// picked there with the mouse or the keys is the date saved, and Esc leaves the field alone.

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <algorithm>

#include "core/calendar/date_stepping.h"
#include "core/calendar/holidays.h"
#include "ui/calendar/date_picker.h"
#include "ui/calendar/month_view.h"
#include "ui/editor/task_editor_fixture.h"
#include "ui/framework/radio_group.h"
#include "ui/framework/shown_digits.h"

namespace zorvat {
namespace {

class TaskEditorDatePickerTest : public test::TaskEditorFixture {
 protected:
  TaskEditorDatePickerTest() { editor.SetHolidays(LoadHolidays({ZORVAT_TEST_HOLIDAYS_FILE})); }

  Value Stored(const std::string& sql) { return module->ExecuteStatement(sql).First(); }

  // The picker's month, opened with a click on its button.
  static MonthView& OpenPicker(DatePickerButton* picker) {
    QTest::mouseClick(picker, Qt::LeftButton);
    EXPECT_NE(picker->Popup(), nullptr);
    EXPECT_TRUE(picker->Popup() != nullptr && picker->Popup()->isVisible());
    return *picker->View();
  }

  static void ClickDay(MonthView& view, const QString& date) {
    for (int index = 0; index < MonthView::kDaysShown; ++index) {
      if (view.DayAt(index) != date) continue;
      QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, view.DayRect(index).center());
      return;
    }
    ADD_FAILURE() << date.toStdString() << " is not shown";
  }

  static QRect Screen(const QWidget& widget) { return {widget.mapToGlobal(QPoint(0, 0)), widget.size()}; }

  // Under the field, or above it where the screen has no room below, their right edges together
  // as a right-to-left window has them.
  static void ExpectAt(const DatePickerButton& picker, const QLineEdit& field) {
    const QRect at = Screen(field);
    const QRect popup = Screen(*picker.Popup());
    EXPECT_TRUE(popup.top() == at.bottom() + 1 || popup.bottom() == at.top() - 1)
        << popup.top() << " " << popup.bottom() << " against the field's " << at.top() << " " << at.bottom();
    // Moved no further than the screen's edge needs.
    const QRect screen = field.screen()->availableGeometry();
    EXPECT_EQ(popup.right(), std::clamp(at.right(), screen.left() + popup.width() - 1, screen.right()));
  }
};

TEST_F(TaskEditorDatePickerTest, OpensUnderTheFieldOnItsDateOrTodayAndEscLeavesTheField) {
  struct OpenCase {
    const char* typed;
    const char* shown;  // the day chosen in the month
  };
  AddTask("1403/05/20", "08:00", Action::Lock, Repeat::Once);
  for (const OpenCase& c : {OpenCase{"1403/08/15", "1403/08/15"}, OpenCase{"1403/13/01", "1403/05/10"}}) {
    SCOPED_TRACE(c.typed);
    Tasks().Edit();
    Open();
    Type(editor.edtDueDate, c.typed);
    MonthView& view = OpenPicker(editor.btnDueDatePick);
    EXPECT_EQ(view.ChosenDate(), c.shown);
    EXPECT_EQ(view.Today(), "1403/05/10");
    ExpectAt(*editor.btnDueDatePick, *editor.edtDueDate);

    QTest::keyClick(&view, Qt::Key_Left);
    QTest::keyClick(&view, Qt::Key_Escape);
    EXPECT_FALSE(editor.btnDueDatePick->Popup()->isVisible());
    EXPECT_EQ(editor.edtDueDate->text(), c.typed);
    EXPECT_EQ(Tasks().FieldByName("DueDate"), Value(c.typed));
    QTest::keyClick(editor.edtDueTime, Qt::Key_Escape);
    EXPECT_EQ(closedWith, mrCancel);
  }
  EXPECT_EQ(Stored("SELECT DueDate FROM Tasks"), Value("1403/05/20"));
}

TEST_F(TaskEditorDatePickerTest, ADayPickedWithTheMouseOrTheKeysIsTheDateSaved) {
  enum class Way { Mouse, Keys, KeysFromTheField };
  struct PickCase {
    Way way;
    const char* picked;
  };
  for (const PickCase& c : {PickCase{Way::Mouse, "1403/06/02"}, PickCase{Way::Keys, "1403/05/29"},
                            PickCase{Way::KeysFromTheField, "1403/06/20"}}) {
    SCOPED_TRACE(c.picked);
    Tasks().Append();
    Open();
    Click(editor.chkSchType->Button(0));   // once
    Click(editor.chkTaskType->Button(3));  // lock
    Type(editor.edtDueDate, "1403/05/20");
    if (c.way == Way::Mouse) {
      ClickDay(OpenPicker(editor.btnDueDatePick), c.picked);  // a dimmed day of the month after
    } else if (c.way == Way::Keys) {
      MonthView& view = OpenPicker(editor.btnDueDatePick);
      for (const Qt::Key key : {Qt::Key_Left, Qt::Key_Left, Qt::Key_Down, Qt::Key_Return}) QTest::keyClick(&view, key);
    } else {
      // Alt+Down opens it from the field, which it does not step.
      QTest::keyClick(editor.edtDueDate, Qt::Key_Down, Qt::AltModifier);
      ASSERT_TRUE(editor.btnDueDatePick->Popup() != nullptr && editor.btnDueDatePick->Popup()->isVisible());
      EXPECT_EQ(editor.edtDueDate->text(), "1403/05/20");
      MonthView& view = *editor.btnDueDatePick->View();
      for (const Qt::Key key : {Qt::Key_PageDown, Qt::Key_Enter}) QTest::keyClick(&view, key);
    }
    EXPECT_FALSE(editor.btnDueDatePick->Popup()->isVisible());
    EXPECT_EQ(editor.edtDueDate->text(), c.picked);
    EXPECT_EQ(editor.edtDueDate->toolTip(), ShownDigits(SolarDateHint(c.picked, MonthNaming::Iranian)));
    // The field keeps working as before: Up steps the day under the caret.
    editor.edtDueDate->setCursorPosition(9);
    QTest::keyClick(editor.edtDueDate, Qt::Key_Up);
    QTest::keyClick(editor.edtDueDate, Qt::Key_Down);
    QTest::mouseClick(editor.btnOK, Qt::LeftButton);
    ASSERT_EQ(closedWith, mrOk);
    EXPECT_EQ(Stored("SELECT DueDate FROM Tasks WHERE TaskID = " + Tasks().FieldByName("TaskID").AsString()),
              Value(c.picked));
  }
}

TEST_F(TaskEditorDatePickerTest, TheEndDatePickerFollowsItsFieldAndFillsIt) {
  AddTask("1403/05/20", "08:00", Action::Lock, Repeat::Daily);
  Tasks().Edit();
  Open();
  EXPECT_FALSE(editor.btnEndDatePick->isEnabled());  // no end chosen
  Click(editor.rdoEndUntil);
  ASSERT_TRUE(editor.btnEndDatePick->isEnabled());
  MonthView& view = OpenPicker(editor.btnEndDatePick);
  EXPECT_EQ(view.ChosenDate(), "1403/05/20");  // the end starts at the task's date
  ExpectAt(*editor.btnEndDatePick, *editor.edtEndDate);
  QTest::keyClick(&view, Qt::Key_PageDown);
  ClickDay(view, "1403/06/31");
  EXPECT_EQ(editor.edtEndDate->text(), "1403/06/31");
  EXPECT_EQ(editor.edtDueDate->text(), "1403/05/20");
  QTest::mouseClick(editor.btnOK, Qt::LeftButton);
  ASSERT_EQ(closedWith, mrOk);
  EXPECT_EQ(Stored("SELECT DueDate || ' ' || EndDate FROM Tasks"), Value("1403/05/20 1403/06/31"));
  Tasks().Edit();
  Open();
  Click(editor.rdoEndNone);
  EXPECT_FALSE(editor.btnEndDatePick->isEnabled());
  QTest::mouseClick(editor.btnCancel, Qt::LeftButton);
}

}  // namespace
}  // namespace zorvat
