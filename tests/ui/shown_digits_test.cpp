// Every window shows its dates, times, counts and seconds in the digits the user chose: Persian
// unless the Settings page says Latin. A program's path keeps the digits it was written with,
// and what is stored keeps Latin ones whatever the windows show.

#include "ui/framework/shown_digits.h"

#include <QLabel>
#include <QLineEdit>
#include <functional>

#include "ui/about/about_window.h"
#include "ui/editor/task_editor.h"
#include "ui/warning/task_notices.h"
#include "ui/warning/warning_window.h"
#include "ui_test.h"

namespace zorvat {
namespace {

class ShownDigitsTest : public test::UiTest {
 protected:
  ~ShownDigitsTest() override {
    scheduler.SetWarning(nullptr);
    SetPersianDigitsShown(true);
  }

  Value Stored(const std::string& sql) { return module->ExecuteStatement(sql).First(); }

  TaskEditor editor{*module, services};
  WarningWindow warning{*module, editor, services};
};

struct ShownCase {
  const char* what;
  std::function<QString()> shown;  // shows the window and reads the text
  const char* persian;
  const char* latin;
};

TEST_F(ShownDigitsTest, EachWindowShowsNumbersInTheChosenDigits) {
  // A shutdown at 22:00 warned 30 seconds ahead, and a program run once on 1403/05/20.
  SetWarningLead(30);
  scheduler.SetWarning(&warning);
  AddTask("1403/05/10", "22:00", Action::Shutdown, Repeat::Daily);
  Dataset& tasks = module->TaskTable();
  tasks.Append();
  tasks.SetFieldValue("DueDate", "1403/05/20");
  tasks.SetFieldValue("DueTime", "08:05");
  tasks.SetFieldValue("TaskType", CodeOf(Action::RunProgram));
  tasks.SetFieldValue("SchType", CodeOf(Repeat::Once));
  tasks.SetFieldValue("ProgPath", "/opt/tool2/run7");
  tasks.Post();
  const Value program = tasks.FieldByName("TaskID");
  clock.Set(test::LocalTime(2024, 7, 31, 21, 59, 30));
  Pass();
  ASSERT_TRUE(warning.isVisible());
  clock.Set(test::LocalTime(2024, 7, 31, 21, 59, 48));

  TaskNotices notices(dialogs, std::chrono::milliseconds(0));
  const ShownCase cases[] = {
      {"the warning's countdown",
       [&] {
         warning.timTimer();
         return warning.lblMessage->text();
       },
       "\" خاموش كردن سيستم  هرروز  در ساعت ۲۲:۰۰\" بعد از ۱۲ ثانيه اجرا خواهد شد",
       "\" خاموش كردن سيستم  هرروز  در ساعت 22:00\" بعد از 12 ثانيه اجرا خواهد شد"},
      {"the editor's description",
       [&] {
         tasks.Locate("TaskID", program);
         editor.ShowModal({});
         const QString text = editor.edtDes->text();
         editor.close();
         return text;
       },
       " اجراي برنامه \"/opt/tool2/run7\"  در تاريخ ۱۴۰۳/۰۵/۲۰ در ساعت ۰۸:۰۵",
       " اجراي برنامه \"/opt/tool2/run7\"  در تاريخ 1403/05/20 در ساعت 08:05"},
      {"the editor's date hint",
       [&] {
         tasks.Locate("TaskID", program);
         editor.ShowModal({});
         const QString text = editor.edtDueDate->toolTip();
         editor.close();
         return text;
       },
       "شنبه ۲۰ مرداد ۱۴۰۳", "شنبه 20 مرداد 1403"},
      {"the about window's version",
       [&] {
         AboutWindow about(services, "1.52.0.7");
         about.ShowModal({});
         return about.lblTitle->text();
       },
       "Zorvat ۱.۵۲.۰.۷", "Zorvat 1.52.0.7"},
      {"the missed tasks' box",
       [&] {
         dialogs.shown.clear();
         notices.Missed(" اجراي برنامه \"/opt/tool2/run7\"  در تاريخ 1403/05/20 در ساعت 08:05");
         QCoreApplication::processEvents();
         return dialogs.shown.empty() ? QString() : dialogs.shown.back().text.section('\n', 1);
       },
       "اجراي برنامه \"/opt/tool2/run7\"  در تاريخ ۱۴۰۳/۰۵/۲۰ در ساعت ۰۸:۰۵",
       "اجراي برنامه \"/opt/tool2/run7\"  در تاريخ 1403/05/20 در ساعت 08:05"},
  };
  for (const bool persian : {true, false}) {
    SetPersianDigitsShown(persian);
    for (const ShownCase& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (persian ? ", Persian" : ", Latin"));
      EXPECT_EQ(c.shown().toStdString(), persian ? c.persian : c.latin);
    }
  }
  EXPECT_EQ(Stored("SELECT DueDate || ' ' || DueTime FROM Tasks WHERE ProgPath = '/opt/tool2/run7'"),
            Value("1403/05/20 08:05"));
}

}  // namespace
}  // namespace zorvat
