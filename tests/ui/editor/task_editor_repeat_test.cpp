// The task editor's repeat rules: the choices under "تكرار", the fields each one shows, and the
// Tasks columns the fields write.

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <functional>

#include "core/store/store_texts.h"
#include "core/task/repeat_rule.h"
#include "ui/editor/editor_texts.h"
#include "ui/editor/repeat_texts.h"
#include "ui/editor/task_editor.h"
#include "ui/editor/task_editor_fixture.h"
#include "ui/framework/digit_input.h"
#include "ui/framework/radio_group.h"

namespace zorvat {
namespace {

// The repeat columns, in one text: RepeatEvery WeekDays NthWeek NthWeekday EndDate EndTimes
// WorkDays SkipHolidays (a null EndDate as "-").
const std::string kRepeatColumns =
    "RepeatEvery || ' ' || WeekDays || ' ' || NthWeek || ' ' || NthWeekday || ' ' || ifnull(EndDate, '-') || ' ' || "
    "EndTimes || ' ' || WorkDays || ' ' || SkipHolidays";

// Every test here opens the fixture's editor on a new or edited Tasks row and reads the same eight
// repeat columns two ways: from the dataset while the editor is open (Columns) and from the table
// after saving (Stored). Comparing both shows that the controls write the row at once and that the
// save keeps what they wrote.
class TaskEditorRepeatTest : public test::TaskEditorFixture {
 protected:
  // An item of a combo box chosen as a user does: open it, move to the item, Enter.
  static void Choose(QComboBox* box, int item) {
    // Focus comes first so the keys reach this box. Home puts a closed combo box on its first
    // item, and each Down moves one item on, so Choose(box, 4) lands on index 4 after four
    // presses. The index changes as it would for a keyboard user, without the list being opened.
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Home);
    for (int i = 0; i < item; ++i) QTest::keyClick(box, Qt::Key_Down);
  }

  // The repeat columns of the current row, as the dataset holds them.
  std::string Columns() {
    // Built in kRepeatColumns' order and joined by spaces, so the two texts compare equal. Unlike
    // the SQL, which maps only a null EndDate, every null field here reads "-". A fresh daily row
    // gives "1 0 0 0 - 0 0 0".
    std::string text;
    for (const char* field :
         {"RepeatEvery", "WeekDays", "NthWeek", "NthWeekday", "EndDate", "EndTimes", "WorkDays", "SkipHolidays"}) {
      const Value& value = Tasks().FieldByName(field);
      text += (text.empty() ? "" : " ") + (value.IsNull() ? std::string("-") : value.AsString());
    }
    return text;
  }

  // The statement joins the columns into one text for the row whose TaskID is bound to ?1. First()
  // takes that single value, so the result compares directly with Columns() and with the cases'
  // expected texts.
  std::string Stored(std::int64_t taskId) {
    return module->ExecuteStatement("SELECT " + kRepeatColumns + " FROM Tasks WHERE TaskID = ?1", {Value(taskId)})
        .First()
        .AsString();
  }

};

TEST_F(TaskEditorRepeatTest, TheSeedsFourChoicesKeepTheirPlacesAndTextsAndTheNewOnesFollow) {
  // The title, the captions' order and each item's value come from building the editor alone, so
  // they are checked before any row exists.
  EXPECT_EQ(editor.chkSchType->title(), QString::fromUtf8(" تکرار "));
  // The items are exactly the codes 1 to CodeOf(kLastRepeat), so item index i carries code i + 1.
  // The tests below rely on this when they click Button(CodeOf(x) - 1).
  ASSERT_EQ(editor.chkSchType->Count(), CodeOf(kLastRepeat));
  for (int item = 0; item < editor.chkSchType->Count(); ++item) {
    SCOPED_TRACE(item);
    // The first four captions come from one table and the rest from a second one indexed from 0
    // again, so item 5 reads kExtraSchTypeItems[1].
    const char* caption = item < 4 ? texts::kSchTypeItems[static_cast<std::size_t>(item)]
                                   : texts::kExtraSchTypeItems[static_cast<std::size_t>(item - 4)];
    EXPECT_EQ(editor.chkSchType->Button(item)->text(), QString::fromUtf8(caption));
    EXPECT_EQ(editor.chkSchType->Item(item).value, QString::number(item + 1));
  }
  EXPECT_EQ(editor.chkSchType->Button(0)->text(), QString::fromUtf8("يك بار"));
  EXPECT_EQ(editor.chkSchType->Button(3)->text(), QString::fromUtf8("هر سال"));

  Tasks().Append();
  Open();
  // Weekly is chosen so that the repeat panel is shown and can be measured against the buttons and
  // the due date.
  Click(editor.chkSchType->Button(CodeOf(Repeat::Weekly) - 1));
  // Lets the layout settle before positions are read. Without it, the widgets may still sit where
  // they were before the panel appeared.
  QCoreApplication::processEvents();
  // Positions are mapped into the editor's coordinates, so buttons in different parents can be
  // compared.
  const auto at = [&](int item) { return editor.chkSchType->Button(item)->mapTo(&editor, QPoint(0, 0)); };
  // The four in one row, the first on the right; the new ones in the row below, then the fields.
  for (int item = 1; item < 4; ++item) {
    // Each item shares item 0's row and lies left of the one before it, so the row reads right to
    // left.
    EXPECT_EQ(at(item).y(), at(0).y()) << item;
    EXPECT_LT(at(item).x(), at(item - 1).x()) << item;
  }
  for (int item = 4; item < CodeOf(kLastRepeat); ++item) {
    // Each later item lies below the first row, in the column of the item four before it, so item
    // 6 sits under item 2.
    EXPECT_GT(at(item).y(), at(0).y()) << item;
    EXPECT_EQ(at(item).x(), at(item - 4).x()) << item;
  }
  // The repeat panel lies below the last choice and ends above the due date field, inside the
  // choice group itself.
  EXPECT_GT(editor.pnlRepeat->mapTo(&editor, QPoint(0, 0)).y(), at(CodeOf(kLastRepeat) - 1).y());
  EXPECT_LT(editor.pnlRepeat->mapTo(&editor, QPoint(0, 0)).y() + editor.pnlRepeat->height(),
            editor.edtDueDate->mapTo(&editor, QPoint(0, 0)).y());
  EXPECT_EQ(editor.pnlRepeat->parentWidget(), editor.chkSchType);
}

TEST_F(TaskEditorRepeatTest, EachChoiceShowsTheFieldsThatApplyToIt) {
  struct Case {
    Repeat schType;
    const char* unit;  // of "every N"; null: no repeat fields at all; empty: no "every N"
    bool weekDays;
    bool nth;
    bool cycle = false;
  };
  // Once must come first: its height is the baseline that every later choice is compared with.
  const Case cases[] = {
      {Repeat::Once, nullptr, false, false},
      {Repeat::Daily, texts::kEveryDays, false, false},
      {Repeat::Monthly, texts::kEveryMonths, false, false},
      {Repeat::Yearly, texts::kEveryYears, false, false},
      {Repeat::Weekly, texts::kEveryWeeks, true, false},
      {Repeat::MonthLastDay, texts::kEveryMonths, false, false},
      {Repeat::MonthNthWeekday, texts::kEveryMonths, false, true},
      {Repeat::Cycle, "", false, false, true},
  };
  Tasks().Append();
  Open();
  // Before any click, the new row has no choice, so no part of the repeat panel shows.
  EXPECT_FALSE(editor.pnlRepeat->isVisible());  // no choice yet
  int onceHeight = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(CodeOf(c.schType));
    Click(editor.chkSchType->Button(CodeOf(c.schType) - 1));
    QCoreApplication::processEvents();
    // A click writes SchType into the row at once, before any save.
    EXPECT_EQ(Tasks().FieldByName("SchType"), Value(CodeOf(c.schType)));
    const bool repeats = c.unit != nullptr;
    EXPECT_EQ(editor.pnlRepeat->isVisible(), repeats);
    // Once is measured here as the baseline. Compared with itself it gives false, which matches
    // its repeats value.
    if (c.schType == Repeat::Once) onceHeight = editor.height();
    EXPECT_EQ(editor.height() > onceHeight, repeats);  // the window fits what it shows
    if (!repeats) continue;
    // These end and work-day controls show for every repeating choice, whatever its other fields.
    for (QWidget* always :
         std::initializer_list<QWidget*>{editor.rdoEndNone, editor.rdoEndUntil, editor.rdoEndAfter, editor.edtEndDate,
                                         editor.edtEndTimes, editor.cmbWorkDays, editor.chkSkipHolidays}) {
      EXPECT_TRUE(always->isVisible()) << always->metaObject()->className();
    }
    // Reading *c.unit is safe here because unit is not null. An empty text marks a choice, Cycle,
    // that has no "every N".
    const bool every = *c.unit != '\0';
    EXPECT_EQ(editor.edtEvery->isVisible(), every);
    EXPECT_EQ(editor.lblEveryUnit->isVisible(), every);
    if (every) {
      EXPECT_EQ(editor.lblEveryUnit->text(), QString::fromUtf8(c.unit));
    }
    EXPECT_EQ(editor.pnlWeekDays->isVisible(), c.weekDays);
    EXPECT_EQ(editor.lblWeekDays->isVisible(), c.weekDays);
    EXPECT_EQ(editor.cmbNthWeek->isVisible(), c.nth);
    EXPECT_EQ(editor.cmbNthWeekday->isVisible(), c.nth);
    // Only Cycle shows its length and its day boxes.
    EXPECT_EQ(editor.edtCycleLength->isVisible(), c.cycle);
    EXPECT_EQ(editor.pnlCycleDays->isVisible(), c.cycle);
  }
}

TEST_F(TaskEditorRepeatTest, TheWeekdaysSaturdayFirstAndTheChoicesOfTheirLists) {
  // Index 0 is Saturday in both the checkbox array and the combo box. The wd constants used below
  // follow the same order.
  const char* const days[] = {"شنبه", "يكشنبه", "دوشنبه", "سه شنبه", "چهارشنبه", "پنجشنبه", "جمعه"};
  for (std::size_t day = 0; day < 7; ++day) {
    EXPECT_EQ(editor.chkWeekDays[day]->text(), QString::fromUtf8(days[day])) << day;
    EXPECT_EQ(editor.cmbNthWeekday->itemText(static_cast<int>(day)), QString::fromUtf8(days[day])) << day;
    // The weekday combo's data is the day's index as text, starting from 0.
    EXPECT_EQ(editor.cmbNthWeekday->itemData(static_cast<int>(day)).toString(), QString::number(day));
  }
  const char* const nth[] = {"اول", "دوم", "سوم", "چهارم", "آخر"};
  ASSERT_EQ(editor.cmbNthWeek->count(), 5);
  for (int item = 0; item < 5; ++item) {
    EXPECT_EQ(editor.cmbNthWeek->itemText(item), QString::fromUtf8(nth[item]));
    // Items 0 to 3 carry 1 to 4. The fifth item, the last, carries kLastNthWeek.
    EXPECT_EQ(editor.cmbNthWeek->itemData(item).toString(), QString::number(item == 4 ? kLastNthWeek : item + 1));
  }
  ASSERT_EQ(editor.cmbWorkDays->count(), 3);
  // The work-day constants also serve as indices of the combo's items.
  EXPECT_EQ(editor.cmbWorkDays->itemText(wkSaturdayToWednesday), QString::fromUtf8("شنبه تا چهارشنبه"));
  EXPECT_EQ(editor.cmbWorkDays->itemText(wkSaturdayToThursday), QString::fromUtf8("شنبه تا پنجشنبه"));
  // Read as a line is read: Saturday furthest right, the days after it to its left, then on
  // from the right of the next row.
  Tasks().Append();
  Open();
  Click(editor.chkSchType->Button(CodeOf(Repeat::Weekly) - 1));
  QCoreApplication::processEvents();
  for (std::size_t day = 1; day < 7; ++day) {
    const QCheckBox* before = editor.chkWeekDays[day - 1];
    const QCheckBox* box = editor.chkWeekDays[day];
    // Each box lies either on the same row and left of the day before, or on a lower row. This
    // allows the days to wrap without fixing how many fit on a row.
    EXPECT_TRUE((box->y() == before->y() && box->x() < before->x()) || box->y() > before->y()) << day;
  }
  // Saturday's right edge meets the panel's right edge, so the first day starts its row at the
  // right.
  EXPECT_EQ(editor.chkWeekDays[wdSaturday]->x() + editor.chkWeekDays[wdSaturday]->width(), editor.pnlWeekDays->width());
}

TEST_F(TaskEditorRepeatTest, TheFieldsReachTheirColumns) {
  struct Case {
    const char* name;
    Repeat schType;
    // fill takes the test so that the lambdas can call Type and Choose. They reach the controls
    // through e, a reference to the fixture's editor.
    std::function<void(TaskEditorRepeatTest&)> fill;
    const char* columns;  // as kRepeatColumns reads them
  };
  auto& e = editor;
  const Case cases[] = {
      {"the seed's daily task keeps the defaults", Repeat::Daily, [](TaskEditorRepeatTest&) {}, "1 0 0 0 - 0 0 0"},
      {"every second week, Saturday and Monday, until a date", Repeat::Weekly,
       [&e](TaskEditorRepeatTest& t) {
         t.Type(e.edtEvery, "2");
         // Weekly checks the day of the task's date, so clicking Wednesday clears it. Saturday
         // (bit 0) and Monday (bit 2) then leave WeekDays at 1 + 4 = 5.
         Click(e.chkWeekDays[wdWednesday]);  // the task's own day, checked when weekly was chosen
         Click(e.chkWeekDays[wdSaturday]);
         Click(e.chkWeekDays[wdMonday]);
         Click(e.rdoEndUntil);
         t.Type(e.edtEndDate, "1403/12/29");
       },
       "2 5 0 0 1403/12/29 0 0 0"},
      {"Friday, after ten runs, Saturday to Thursday without holidays", Repeat::Weekly,
       [&e](TaskEditorRepeatTest& t) {
         Click(e.chkWeekDays[wdWednesday]);
         // Friday alone is bit 6, which is 64. WorkDays holds the combo's index: 2 here, and 1 for
         // Saturday to Wednesday in the next case.
         Click(e.chkWeekDays[wdFriday]);
         Click(e.rdoEndAfter);
         t.Type(e.edtEndTimes, "10");
         t.Choose(e.cmbWorkDays, wkSaturdayToThursday);
         Click(e.chkSkipHolidays);
       },
       "1 64 0 0 - 10 2 1"},
      {"the month's last day every third month, working days", Repeat::MonthLastDay,
       [&e](TaskEditorRepeatTest& t) {
         t.Type(e.edtEvery, "3");
         t.Choose(e.cmbWorkDays, wkSaturdayToWednesday);
       },
       "3 0 0 0 - 0 1 0"},
      {"the last Thursday of every month", Repeat::MonthNthWeekday,
       [&e](TaskEditorRepeatTest& t) {
         // Item 4 is the last item of the nth-week list. With Thursday, the row holds 5 in NthWeek
         // and 5 in NthWeekday.
         t.Choose(e.cmbNthWeek, 4);
         t.Choose(e.cmbNthWeekday, wdThursday);
       },
       "1 0 5 5 - 0 0 0"},
      {"every fourth year, skipping holidays", Repeat::Yearly,
       [&e](TaskEditorRepeatTest& t) {
         t.Type(e.edtEvery, "4");
         Click(e.chkSkipHolidays);
       },
       "4 0 0 0 - 0 0 1"},
      {"an end chosen, then taken back", Repeat::Daily,
       [&e](TaskEditorRepeatTest& t) {
         // After 3 runs are typed, moving to Until and then to None must return EndTimes to 0 and
         // EndDate to null.
         Click(e.rdoEndAfter);
         t.Type(e.edtEndTimes, "3");
         Click(e.rdoEndUntil);
         Click(e.rdoEndNone);
       },
       "1 0 0 0 - 0 0 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts a new row. Rows saved by earlier cases stay in the table, so Stored finds
    // this case's row by its TaskID.
    Tasks().Append();  // 1403/05/10, a Wednesday
    Open();
    // Every case saves a Lock task, so only the repeat columns differ between cases.
    Click(editor.chkTaskType->Button(CodeOf(Action::Lock) - 1));
    Click(editor.chkSchType->Button(CodeOf(c.schType) - 1));
    c.fill(*this);
    const std::string expected = c.columns;
    EXPECT_EQ(Columns(), expected);  // the row follows the controls
    QTest::mouseClick(editor.btnOK, Qt::LeftButton);
    // The streamed text is built only when the assertion fails, and then shown is not empty, so
    // index 0 exists.
    ASSERT_TRUE(dialogs.shown.empty()) << dialogs.shown[0].text.toStdString();
    // A save that succeeds leaves the dataset browsing the saved row, so its TaskID can be read
    // next.
    ASSERT_EQ(Tasks().State(), DatasetState::Browse);
    EXPECT_EQ(Tasks().FieldByName("SchType"), Value(CodeOf(c.schType)));
    EXPECT_EQ(Columns(), expected);
    // Stored reads the table, not the dataset, so this confirms that the save wrote what the
    // controls set.
    EXPECT_EQ(Stored(Tasks().FieldByName("TaskID").AsInteger()), expected);
  }
}

TEST_F(TaskEditorRepeatTest, AStoredRuleIsShownAsItIsAndChoosingARuleTakesTheTasksDay) {
  Tasks().Append();
  // The fields are set straight into the row and posted, so the editor opens on a rule it did not
  // write itself.
  for (const auto& [field, value] : std::initializer_list<std::pair<const char*, Value>>{
           {"DueDate", "1403/05/23"},  // a Tuesday, the fourth of the month
           {"DueTime", "08:00"},
           {"TaskType", CodeOf(Action::Lock)},
           {"SchType", CodeOf(Repeat::Weekly)},
           {"WeekDays", 0b1000001},  // Saturday and Friday
           {"EndTimes", 7},
           {"RepeatEvery", 2}}) {
    Tasks().SetFieldValue(field, value);
  }
  // Post, then Edit: Open shows the edited row as it is stored.
  Tasks().Post();
  Tasks().Edit();
  Open();
  for (std::size_t day = 0; day < 7; ++day) {
    // Bits 0 and 6 of 0b1000001 map to the Saturday and Friday boxes. Every other box stays clear.
    EXPECT_EQ(editor.chkWeekDays[day]->isChecked(), day == wdSaturday || day == wdFriday) << day;
  }
  EXPECT_EQ(editor.edtEvery->value(), 2);
  EXPECT_TRUE(editor.rdoEndAfter->isChecked());
  // EndTimes is set and EndDate is not, so After is the end that gets picked.
  EXPECT_TRUE(editor.edtEndTimes->isEnabled());
  EXPECT_FALSE(editor.edtEndDate->isEnabled());
  EXPECT_EQ(editor.edtEndTimes->value(), 7);

  // Days already chosen stay when the choice comes back to weekly.
  Click(editor.chkSchType->Button(CodeOf(Repeat::Daily) - 1));
  // Coming back to Weekly after Daily keeps the stored days instead of resetting them to the
  // task's day.
  Click(editor.chkSchType->Button(CodeOf(Repeat::Weekly) - 1));
  EXPECT_EQ(Tasks().FieldByName("WeekDays"), Value(0b1000001));
  // A rule without its day takes the task's date's: the fourth Tuesday.
  Click(editor.chkSchType->Button(CodeOf(Repeat::MonthNthWeekday) - 1));
  // 1403/05/23 is day 23, and (23 - 1) / 7 + 1 = 4. The fourth week and the date's weekday fill
  // both the combos and the columns.
  EXPECT_EQ(editor.cmbNthWeek->currentText(), QString::fromUtf8("چهارم"));
  EXPECT_EQ(editor.cmbNthWeekday->currentText(), QString::fromUtf8("سه شنبه"));
  EXPECT_EQ(Tasks().FieldByName("NthWeek"), Value(4));
  EXPECT_EQ(Tasks().FieldByName("NthWeekday"), Value(wdTuesday));
  // Cancel drops this row's changes before the next row is appended.
  QTest::mouseClick(editor.btnCancel, Qt::LeftButton);

  Tasks().Append();
  Open();
  // Day 30 is the fifth of its weekday, since (30 - 1) / 7 + 1 = 5. The editor takes this as the
  // month's last.
  Type(editor.edtDueDate, "1403/05/30");  // the fifth Tuesday: the month's last
  Click(editor.chkSchType->Button(CodeOf(Repeat::Weekly) - 1));
  // On a new row, Weekly checks only the due date's weekday: one bit, 1 << wdTuesday.
  EXPECT_EQ(Tasks().FieldByName("WeekDays"), Value(1 << wdTuesday));
  EXPECT_TRUE(editor.chkWeekDays[wdTuesday]->isChecked());
  Click(editor.chkSchType->Button(CodeOf(Repeat::MonthNthWeekday) - 1));
  EXPECT_EQ(Tasks().FieldByName("NthWeek"), Value(kLastNthWeek));
  EXPECT_EQ(editor.cmbNthWeek->currentText(), QString::fromUtf8("آخر"));
  QTest::mouseClick(editor.btnCancel, Qt::LeftButton);
}

// A cycle chosen starts as a week's length run on its first day, the task's date; its days
// are boxes, one for each day of its length, checked by the mouse or the keyboard. Days a
// shorter length hides are kept while the user changes it, and are not saved; no interval
// applies to a cycle, whatever the hidden field held.
TEST_F(TaskEditorRepeatTest, ACycleShowsADayBoxForEachDayOfItsLength) {
  // Counts only the visible day boxes. The array also holds boxes beyond the current length, which
  // stay hidden.
  const auto shownDays = [&] {
    int shown = 0;
    for (const QCheckBox* box : editor.chkCycleDays) shown += box->isVisible() ? 1 : 0;
    return shown;
  };
  Tasks().Append();  // 1403/05/10
  Open();
  Click(editor.chkTaskType->Button(CodeOf(Action::Lock) - 1));
  Click(editor.chkSchType->Button(CodeOf(Repeat::Daily) - 1));
  // 3 is typed into the interval under Daily so that the cycle's save can show the interval is
  // dropped.
  Type(editor.edtEvery, "3");
  Click(editor.chkSchType->Button(CodeOf(Repeat::Cycle) - 1));
  // A fresh cycle has length 7 and only bit 0 set, which is its first day.
  EXPECT_EQ(Tasks().FieldByName("CycleLength"), Value(7));
  EXPECT_EQ(Tasks().FieldByName("CycleDays"), Value(1));
  EXPECT_EQ(editor.edtCycleLength->value(), 7);
  EXPECT_EQ(shownDays(), 7);
  EXPECT_TRUE(editor.chkCycleDays[0]->isChecked());
  EXPECT_EQ(editor.chkCycleDays[9]->text(), QString::fromUtf8("۱۰"));  // the windows' digits

  // Typed in Persian digits, the length reads 12 and twelve boxes show.
  Type(editor.edtCycleLength, "۱۲");
  EXPECT_EQ(Tasks().FieldByName("CycleLength"), Value(12));
  EXPECT_EQ(shownDays(), 12);
  // The first day furthest right, a week's worth a row.
  EXPECT_EQ(editor.chkCycleDays[1]->y(), editor.chkCycleDays[0]->y());
  // Day 1 lies left of day 0 on the same row. Day 7 starts a new row under day 0, so there are
  // seven days to a row.
  EXPECT_LT(editor.chkCycleDays[1]->x(), editor.chkCycleDays[0]->x());
  EXPECT_GT(editor.chkCycleDays[7]->y(), editor.chkCycleDays[6]->y());
  EXPECT_EQ(editor.chkCycleDays[7]->x(), editor.chkCycleDays[0]->x());
  Click(editor.chkCycleDays[1]);
  editor.chkCycleDays[2]->setFocus();
  // Day 2 is toggled with Space, which covers the keyboard path.
  QTest::keyClick(editor.chkCycleDays[2], Qt::Key_Space);
  Click(editor.chkCycleDays[3]);
  Click(editor.chkCycleDays[11]);
  // Boxes 0 to 3 and box 11 set bits 0 to 3 and bit 11: 15 + 2048 = 2063.
  EXPECT_EQ(Tasks().FieldByName("CycleDays"), Value(0b100000001111));
  Type(editor.edtCycleLength, "8");
  EXPECT_EQ(shownDays(), 8);
  EXPECT_EQ(Tasks().FieldByName("CycleDays"), Value(0b100000001111));  // kept while the length changes
  // The window fits the days shown, the longest cycle and back: a panel's new size reaches
  // the window one layout a round.
  const auto fitted = [&] {
    // Eight rounds let a panel's new size pass up through each nested layout to the window. The
    // height is read only after that.
    for (int round = 0; round < 8; ++round) QCoreApplication::processEvents();
    return editor.height();
  };
  const int eightDays = fitted();
  Type(editor.edtCycleLength, "60");
  // Sixty days need more rows, so the window grows. Back at eight days, it returns to exactly its
  // earlier height.
  EXPECT_GT(fitted(), eightDays);
  Type(editor.edtCycleLength, "8");
  EXPECT_EQ(fitted(), eightDays);
  test::SaveScreen(editor, "editor-cycle", {editor.edtCycleLength, editor.pnlCycleDays});
  QTest::mouseClick(editor.btnOK, Qt::LeftButton);
  ASSERT_TRUE(dialogs.shown.empty()) << dialogs.shown[0].text.toStdString();
  const std::int64_t id = Tasks().FieldByName("TaskID").AsInteger();
  const auto stored = [&](const std::string& columns) {
    return module->ExecuteStatement("SELECT " + columns + " FROM Tasks WHERE TaskID = ?1", {Value(id)}).First();
  };
  // After the save, RepeatEvery is back to 1 although 3 was typed, the length is 8, and CycleDays
  // is 15: bit 11 lies beyond the eighth day and is dropped.
  EXPECT_EQ(stored("RepeatEvery || ' ' || CycleLength || ' ' || CycleDays"), Value("1 8 15"));
  EXPECT_EQ(stored("Des"),
            Value(" قفل كردن سيستم  چرخه 8 روزه: روزهاي 1 تا 4  در ساعت " + Tasks().FieldByName("DueTime").AsString()));

  // Shown again as stored; no day left is refused in the data module's words.
  Tasks().Edit();
  // Reopened, only the first four of the eight boxes are checked.
  Open();
  EXPECT_EQ(editor.edtCycleLength->value(), 8);
  EXPECT_EQ(shownDays(), 8);
  for (std::size_t day = 0; day < 8; ++day) EXPECT_EQ(editor.chkCycleDays[day]->isChecked(), day < 4) << day;
  // Clearing all four leaves no day. OK refuses this with kNoCycleDay, and the stored days stay
  // 15.
  for (std::size_t day = 0; day < 4; ++day) Click(editor.chkCycleDays[day]);
  QTest::mouseClick(editor.btnOK, Qt::LeftButton);
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(dialogs.shown[0].text, QString::fromUtf8(texts::kNoCycleDay));
  EXPECT_EQ(stored("CycleDays"), Value(15));
}

TEST_F(TaskEditorRepeatTest, TheEndsFieldIsEnabledOnlyForItsChoice) {
  Tasks().Append();
  Open();
  // Daily starts with no end, and both end fields are disabled.
  Click(editor.chkSchType->Button(CodeOf(Repeat::Daily) - 1));
  EXPECT_TRUE(editor.rdoEndNone->isChecked());
  EXPECT_FALSE(editor.edtEndDate->isEnabled());
  EXPECT_FALSE(editor.edtEndTimes->isEnabled());
  Click(editor.rdoEndUntil);
  EXPECT_TRUE(editor.edtEndDate->isEnabled());
  EXPECT_FALSE(editor.edtEndTimes->isEnabled());
  EXPECT_EQ(editor.edtEndDate->text(), "1403/05/10");  // starts from the task's date
  // Emptied while typing, the date keeps its choice.
  Type(editor.edtEndDate, "");
  // Backspace on the emptied text must still keep Until picked. EndDate then holds no digits at
  // all.
  QTest::keyClick(editor.edtEndDate, Qt::Key_Backspace);
  EXPECT_EQ(Tasks().FieldByName("EndDate").AsString().find_first_of("0123456789"), std::string::npos);
  EXPECT_TRUE(editor.rdoEndUntil->isChecked());
  EXPECT_TRUE(editor.edtEndDate->isEnabled());
  Type(editor.edtEndDate, "1403/06/01");
  // Position 6 lies inside the month part of "1403/06/01", so Up steps the month to 07.
  editor.edtEndDate->setCursorPosition(6);
  QTest::keyClick(editor.edtEndDate, Qt::Key_Up);  // stepped as the task's date is
  EXPECT_EQ(Tasks().FieldByName("EndDate"), Value("1403/07/01"));
  Click(editor.rdoEndAfter);
  EXPECT_FALSE(editor.edtEndDate->isEnabled());
  EXPECT_TRUE(editor.edtEndTimes->isEnabled());
  // Picking After clears EndDate to null and starts EndTimes at 1.
  EXPECT_TRUE(Tasks().FieldByName("EndDate").IsNull());
  EXPECT_EQ(Tasks().FieldByName("EndTimes"), Value(1));
  // Cancelled, the row as stored shows again: no end.
  QTest::mouseClick(editor.btnCancel, Qt::LeftButton);
  // A new stored daily task with no end is opened for editing, and None shows again.
  AddTask("1403/05/20", "08:00", Action::Lock, Repeat::Daily);
  Tasks().Edit();
  Open();
  EXPECT_TRUE(editor.rdoEndNone->isChecked());
  EXPECT_FALSE(editor.edtEndTimes->isEnabled());
}

TEST_F(TaskEditorRepeatTest, NumbersTypedWithPersianOrArabicDigits) {
  struct Case {
    const char* every;
    const char* times;
    const char* endDate;
  };
  const Case cases[] = {
      {"۱۲", "۳۰", "۱۴۰۴/۰۲/۰۱"},  // a Persian keyboard
      {"١٢", "٣٠", "١٤٠٤/٠٢/٠١"},  // an Arabic one
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.every);
    // Each digit set gets a fresh row of its own.
    Tasks().Append();
    Open();
    Click(editor.chkTaskType->Button(CodeOf(Action::Lock) - 1));
    Click(editor.chkSchType->Button(CodeOf(Repeat::MonthLastDay) - 1));
    Type(editor.edtEvery, QString::fromUtf8(c.every));
    // The spin box reads 12 and shows it in Latin digits.
    EXPECT_EQ(editor.edtEvery->value(), 12);
    EXPECT_EQ(editor.edtEvery->text(), "12");
    Click(editor.rdoEndAfter);
    Type(editor.edtEndTimes, QString::fromUtf8(c.times));
    // EndTimes takes 30 while After is picked.
    EXPECT_EQ(Tasks().FieldByName("EndTimes"), Value(30));
    Click(editor.rdoEndUntil);
    Type(editor.edtEndDate, QString::fromUtf8(c.endDate));
    EXPECT_EQ(editor.edtEndDate->text(), "1404/02/01");
    QTest::mouseClick(editor.btnOK, Qt::LeftButton);
    ASSERT_TRUE(dialogs.shown.empty()) << dialogs.shown[0].text.toStdString();
    // The 30 runs are not kept. Picking Until afterwards resets EndTimes to 0, as in the "taken
    // back" case, so only the end date is stored.
    EXPECT_EQ(Stored(Tasks().FieldByName("TaskID").AsInteger()), "12 0 0 0 1404/02/01 0 0 0");
  }
}

TEST_F(TaskEditorRepeatTest, APastedNumberKeepsItsDigitsLatin) {
  Tasks().Append();
  Open();
  Click(editor.chkSchType->Button(CodeOf(Repeat::Daily) - 1));
  // Persian digits are put on the clipboard and pasted over the whole text.
  QApplication::clipboard()->setText(QString::fromUtf8("۲۵"));
  editor.edtEvery->setFocus();
  editor.edtEvery->selectAll();
  QTest::keyClick(editor.edtEvery, Qt::Key_V, Qt::ControlModifier);
  // Lets the paste's edits and signals finish before the value is read.
  QCoreApplication::processEvents();
  EXPECT_EQ(editor.edtEvery->value(), 25);
  // The pasted number also reaches RepeatEvery in the row.
  EXPECT_EQ(Tasks().FieldByName("RepeatEvery"), Value(25));
}

}  // namespace
}  // namespace zorvat
