// The month view drawn and read back: its days where a right-to-left week puts them, the
// months' lengths, holidays in red with their names, the keys, the wheel and the mouse, the
// digits either way and the runs, as the picture and a screen reader show them.

#include "ui/calendar/month_view.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QHelpEvent>
#include <QImage>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>
#include <QWheelEvent>
#include <algorithm>
#include <cstdlib>
#include <variant>

#include "core/calendar/holidays.h"
#include "core/calendar/solar_calendar.h"
#include "ui/framework/shown_digits.h"
#include "ui_test.h"

namespace zorvat {
namespace {

bool Reddish(QRgb pixel) { return qRed(pixel) > qGreen(pixel) + 40 && qRed(pixel) > qBlue(pixel) + 40; }

int RedPixels(const QImage& picture) {
  int red = 0;
  for (int y = 0; y < picture.height(); ++y) {
    for (int x = 0; x < picture.width(); ++x) red += Reddish(picture.pixel(x, y)) ? 1 : 0;
  }
  return red;
}

// The lightest of the reddish pixels: how a red day reads on a dark background.
int LightestRed(const QImage& picture) {
  int lightest = 0;
  for (int y = 0; y < picture.height(); ++y) {
    for (int x = 0; x < picture.width(); ++x) {
      if (Reddish(picture.pixel(x, y))) lightest = std::max(lightest, QColor(picture.pixel(x, y)).lightness());
    }
  }
  return lightest;
}

// How far the strongest ink of the picture stands from `background`, in lightness.
int Contrast(const QImage& picture, const QColor& background) {
  int most = 0;
  for (int y = 0; y < picture.height(); ++y) {
    for (int x = 0; x < picture.width(); ++x) {
      most = std::max(most, std::abs(QColor(picture.pixel(x, y)).lightness() - background.lightness()));
    }
  }
  return most;
}

class MonthViewTest : public testing::Test {
 protected:
  MonthViewTest() {
    SetPersianDigitsShown(true);
    view.SetHolidays(LoadHolidays({ZORVAT_TEST_HOLIDAYS_FILE}));
    view.SetToday("1403/05/10");
    view.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&view));
  }
  ~MonthViewTest() override {
    SetPersianDigitsShown(true);
    SetMonthNamingShown(MonthNaming::Iranian);
  }

  // The place of the day among those drawn; -1 when it is not drawn.
  int Place(const QString& date) const {
    for (int index = 0; index < MonthView::kDaysShown; ++index) {
      if (view.DayAt(index) == date) return index;
    }
    return -1;
  }

  // The day's element as a screen reader reaches it: the last children of the view's.
  QAccessibleInterface* Element(int index) {
    QAccessibleInterface* shown = QAccessible::queryAccessibleInterface(&view);
    return shown->child(shown->childCount() - MonthView::kDaysShown + index);
  }
  QString SpokenName(const QString& date) { return Element(Place(date))->text(QAccessible::Name); }

  QImage Picture() { return view.grab().toImage(); }
  QImage Cell(const QImage& picture, const QString& date) {
    const qreal ratio = view.devicePixelRatioF();
    const QRect cell = view.DayRect(Place(date));
    return picture.copy(QRect(cell.topLeft() * ratio, cell.size() * ratio));
  }

  MonthView view;
};

TEST_F(MonthViewTest, EsfandHasThirtyDaysInALeapYearAndTwentyNineOtherwise) {
  struct EsfandCase {
    int year;
    int days;
  };
  for (const EsfandCase& c : {EsfandCase{1403, 30}, EsfandCase{1404, 29}}) {
    SCOPED_TRACE(c.year);
    EXPECT_EQ(IsLeapYear(ckSolar, static_cast<std::uint16_t>(c.year)), c.days == 30);
    const QString year = QString::number(c.year);
    view.SetChosenDate(year + "/12/05");
    EXPECT_EQ(view.ShownYear(), c.year);
    EXPECT_EQ(view.ShownMonth(), 12);
    int inMonth = 0;
    for (int index = 0; index < MonthView::kDaysShown; ++index) inMonth += view.DayAt(index).startsWith(year + "/12/");
    EXPECT_EQ(inMonth, c.days);
    // The month's last day in full, the next year's first after it, dimmed.
    const QString last = year + "/12/" + QString::number(c.days);
    const QString next = QString::number(c.year + 1) + "/01/01";
    ASSERT_EQ(Place(next), Place(last) + 1);
    const QImage picture = Picture();
    const QColor base = view.palette().color(QPalette::Base);
    EXPECT_GT(Contrast(Cell(picture, last), base), Contrast(Cell(picture, next), base) + 60);
    EXPECT_TRUE(SpokenName(last).contains(ShownDigits(QString::number(c.days)) + " اسفند " + ShownDigits(year)))
        << SpokenName(last).toStdString();
  }
}

TEST_F(MonthViewTest, TheWeekRunsFromSaturdayOnTheRightToFridayOnTheLeft) {
  view.SetChosenDate("1405/01/10");
  // 1 Farvardin 1405 is a Saturday: the first place, in the rightmost column.
  ASSERT_EQ(Place("1405/01/01"), 0);
  EXPECT_EQ(Place("1405/01/07"), 6);
  const QRect saturday = view.DayRect(0);
  EXPECT_GE(saturday.right(), view.width() - 8);
  for (int place = 1; place < 7; ++place) EXPECT_LT(view.DayRect(place).right(), view.DayRect(place - 1).left());
  EXPECT_TRUE(SpokenName("1405/01/01").startsWith("شنبه ")) << SpokenName("1405/01/01").toStdString();
  EXPECT_TRUE(SpokenName("1405/01/07").startsWith("جمعه ")) << SpokenName("1405/01/07").toStdString();
  // The days before the month: the grid starts on the Saturday before 1 Ordibehesht, a Tuesday.
  view.SetChosenDate("1405/02/10");
  EXPECT_EQ(view.DayAt(0), "1405/01/29");
  EXPECT_EQ(Place("1405/02/01"), 3);
}

TEST_F(MonthViewTest, FridaysAndHolidaysAreRedWithTheirNamesOnLightAndDark) {
  struct DayCase {
    const char* date;
    const char* holiday;  // empty: none
    bool red;
  };
  const DayCase days[] = {
      {"1405/01/01", "عيد نوروز، عيد سعيد فطر", true},   // built in and from the file, on a Saturday
      {"1405/01/25", "شهادت امام جعفر صادق (ع)", true},  // from the file
      {"1405/01/12", "روز جمهوري اسلامي", true},         // built in
      {"1405/01/07", "", true},                          // a Friday
      {"1405/01/08", "", false},
  };
  for (const bool dark : {false, true}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    view.setPalette(dark ? test::DarkPalette() : QPalette());
    view.SetChosenDate("1405/01/16");
    const QImage picture = Picture();
    const int base = view.palette().color(QPalette::Base).lightness();
    for (const DayCase& c : days) {
      SCOPED_TRACE(c.date);
      const QImage cell = Cell(picture, c.date);
      EXPECT_EQ(RedPixels(cell) > 10, c.red) << RedPixels(cell);
      if (c.red && dark) {
        EXPECT_GT(LightestRed(cell), base + 100);
      }
      const QString holiday = QString::fromUtf8(c.holiday);
      EXPECT_EQ(SpokenName(c.date).contains("، تعطيل: " + holiday), !holiday.isEmpty())
          << SpokenName(c.date).toStdString();
      if (holiday.isEmpty()) continue;
      const QPoint at = view.DayRect(Place(c.date)).center();
      QHelpEvent help(QEvent::ToolTip, at, view.mapToGlobal(at));
      QApplication::sendEvent(&view, &help);
      EXPECT_EQ(QToolTip::text(), holiday);
    }
  }
  EXPECT_EQ(SpokenName("1405/01/01"), "شنبه ۱ فروردين ۱۴۰۵، تعطيل: عيد نوروز، عيد سعيد فطر");
}

TEST_F(MonthViewTest, KeysAndTheWheelMoveTheChosenDay) {
  struct Wheel {
    int delta;
    int times;
  };
  struct MoveCase {
    const char* from;
    std::variant<Qt::Key, Wheel> move;
    const char* to;
  };
  const MoveCase moves[] = {
      {"1403/12/30", Qt::Key_Left, "1404/01/01"},  // the day after, to the left
      {"1404/01/01", Qt::Key_Right, "1403/12/30"},
      {"1403/05/10", Qt::Key_Up, "1403/05/03"},
      {"1403/05/01", Qt::Key_Up, "1403/04/25"},
      {"1403/05/10", Qt::Key_Down, "1403/05/17"},
      {"1403/11/30", Qt::Key_PageDown, "1403/12/30"},  // a leap Esfand
      {"1404/11/30", Qt::Key_PageDown, "1404/12/29"},  // the day clamped to the month
      {"1403/01/31", Qt::Key_PageUp, "1402/12/29"},
      {"1405/01/01", Qt::Key_Home, "1403/05/10"},   // today
      {"1403/06/31", Wheel{120, 1}, "1403/05/31"},  // away from the user: the month before
      {"1403/06/31", Wheel{-120, 1}, "1403/07/30"},
      {"1403/05/10", Wheel{-60, 2}, "1403/06/10"},  // two halves of a notch make one
  };
  // The wheel reaches the view wherever the keyboard is.
  QWidget elsewhere;
  elsewhere.show();
  elsewhere.setFocus();
  for (const MoveCase& c : moves) {
    SCOPED_TRACE(std::string(c.from) + " to " + c.to);
    view.SetChosenDate(c.from);
    ASSERT_EQ(view.ChosenDate(), c.from);
    QSignalSpy months(&view, &MonthView::monthShown);
    QSignalSpy chosen(&view, &MonthView::chosenDateChanged);
    if (const auto* key = std::get_if<Qt::Key>(&c.move)) {
      QTest::keyClick(&view, *key);
    } else {
      const Wheel wheel = std::get<Wheel>(c.move);
      const QPointF at = view.DayRect(20).center();
      for (int turn = 0; turn < wheel.times; ++turn) {
        QWheelEvent event(at, view.mapToGlobal(at), QPoint(), QPoint(0, wheel.delta), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(&view, &event);
      }
    }
    EXPECT_EQ(view.ChosenDate(), c.to);
    EXPECT_EQ(QString("%1/%2").arg(view.ShownYear()).arg(view.ShownMonth(), 2, 10, QChar('0')), QString(c.to).left(7));
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen.front().front().toString(), c.to);
    EXPECT_EQ(months.count(), QString(c.from).left(7) == QString(c.to).left(7) ? 0 : 1);
  }
}

TEST_F(MonthViewTest, EnterOrAClickPicksTheDay) {
  struct PickCase {
    const char* chosen;
    std::variant<Qt::Key, const char*> pick;  // a key, or the day clicked
    const char* picked;
  };
  const PickCase picks[] = {
      {"1403/05/10", Qt::Key_Return, "1403/05/10"},
      {"1403/05/10", Qt::Key_Enter, "1403/05/10"},
      {"1403/05/10", "1403/05/25", "1403/05/25"},
      {"1403/05/10", "1403/06/01", "1403/06/01"},  // dimmed, in the month after
  };
  for (const PickCase& c : picks) {
    view.SetChosenDate(c.chosen);
    QSignalSpy picked(&view, &MonthView::datePicked);
    if (const auto* key = std::get_if<Qt::Key>(&c.pick)) {
      QTest::keyClick(&view, *key);
    } else {
      QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier,
                        view.DayRect(Place(std::get<const char*>(c.pick))).center());
    }
    ASSERT_EQ(picked.count(), 1) << c.picked;
    EXPECT_EQ(picked.front().front().toString(), c.picked);
    EXPECT_EQ(view.ChosenDate(), c.picked);
  }
  // A press on one day and a release on another picks nothing.
  QSignalSpy picked(&view, &MonthView::datePicked);
  QTest::mousePress(&view, Qt::LeftButton, Qt::NoModifier, view.DayRect(Place("1403/06/03")).center());
  QTest::mouseRelease(&view, Qt::LeftButton, Qt::NoModifier, view.DayRect(Place("1403/06/04")).center());
  EXPECT_EQ(picked.count(), 0);
  EXPECT_EQ(view.ChosenDate(), "1403/06/01");
}

// Digits and month names as the Settings page chose them; the holidays keep their own names.
TEST_F(MonthViewTest, DigitsAndMonthNamesAsTheSettingsSayInThePictureAndTheNames) {
  struct DigitsCase {
    bool persian;
    MonthNaming naming;
    const char* title;
    const char* first;
  };
  QImage pictures[2];
  for (const DigitsCase& c :
       {DigitsCase{true, MonthNaming::Iranian, "فروردين ۱۴۰۵", "شنبه ۱ فروردين ۱۴۰۵، تعطيل: عيد نوروز، عيد سعيد فطر"},
        DigitsCase{false, MonthNaming::Iranian, "فروردين 1405", "شنبه 1 فروردين 1405، تعطيل: عيد نوروز، عيد سعيد فطر"},
        DigitsCase{true, MonthNaming::Dari, "حمل ۱۴۰۵", "شنبه ۱ حمل ۱۴۰۵، تعطيل: عيد نوروز، عيد سعيد فطر"}}) {
    SCOPED_TRACE(c.title);
    SetPersianDigitsShown(c.persian);
    SetMonthNamingShown(c.naming);
    view.hide();
    view.SetChosenDate("1405/01/10");
    view.show();
    EXPECT_EQ(view.findChild<QLabel*>("lblMonth")->text(), c.title);
    EXPECT_EQ(SpokenName("1405/01/01"), c.first);
    if (c.naming == MonthNaming::Iranian) pictures[c.persian] = Cell(Picture(), "1405/01/15");
  }
  SetMonthNamingShown(MonthNaming::Iranian);
  EXPECT_NE(pictures[0], pictures[1]);
}

TEST_F(MonthViewTest, AScreenReaderFindsEachDayAndTheChosenOne) {
  view.SetChosenDate("1403/05/12");
  const int chosen = Place("1403/05/12");
  EXPECT_EQ(view.accessibleName(), "جمعه ۱۲ مرداد ۱۴۰۳");
  EXPECT_EQ(Element(chosen)->text(QAccessible::Name), view.accessibleName());
  EXPECT_TRUE(Element(chosen)->state().selected);
  EXPECT_FALSE(Element(chosen + 1)->state().selected);
  EXPECT_EQ(SpokenName("1403/05/10"), "چهار شنبه ۱۰ مرداد ۱۴۰۳، امروز");
  const QRect cell = view.DayRect(chosen);
  EXPECT_EQ(Element(chosen)->rect(), QRect(view.mapToGlobal(cell.topLeft()), cell.size()));
  QAccessibleInterface* shown = QAccessible::queryAccessibleInterface(&view);
  const QPoint centre = view.mapToGlobal(cell.center());
  EXPECT_EQ(shown->childAt(centre.x(), centre.y()), Element(chosen));
  EXPECT_EQ(shown->indexOfChild(Element(chosen)), shown->childCount() - MonthView::kDaysShown + chosen);
  // The steppers say which way they go.
  QStringList buttons;
  for (int child = 0; child < shown->childCount() - MonthView::kDaysShown; ++child) {
    if (shown->child(child)->role() == QAccessible::Button) buttons << shown->child(child)->text(QAccessible::Name);
  }
  EXPECT_EQ(buttons, (QStringList{"ماه قبل", "ماه بعد"}));
}

TEST_F(MonthViewTest, TheRunsOfADayAreDrawnAsADotOrTheirNumber) {
  view.SetChosenDate("1405/01/20");
  QImage cells[4];
  for (const int runs : {0, 1, 2, 3}) {
    SCOPED_TRACE(runs);
    view.SetRunCounts(runs == 0 ? std::map<QString, int>{} : std::map<QString, int>{{"1405/01/16", runs}});
    cells[runs] = Cell(Picture(), "1405/01/16");
    EXPECT_EQ(SpokenName("1405/01/16"),
              runs == 0 ? QString("يکشنبه ۱۶ فروردين ۱۴۰۵") : "يکشنبه ۱۶ فروردين ۱۴۰۵، " + ShownNumber(runs) + " اجرا");
  }
  for (int a = 0; a < 4; ++a) {
    for (int b = a + 1; b < 4; ++b) EXPECT_NE(cells[a], cells[b]) << a << " and " << b << " runs look the same";
  }
}

}  // namespace
}  // namespace zorvat
