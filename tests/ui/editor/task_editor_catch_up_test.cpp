// The task editor's choice for a run missed while the computer was off or asleep: a check box
// and its minutes, bound to Tasks.CatchUp (0: the run is skipped).

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include "core/task/repeat_rule.h"
#include "ui/editor/task_editor.h"
#include "ui/framework/digit_input.h"
#include "ui/framework/radio_group.h"
#include "ui/editor/task_editor_fixture.h"

namespace zorvat {
namespace {

class TaskEditorCatchUpTest : public test::TaskEditorFixture {
 protected:
  std::int64_t Stored(std::int64_t taskId) {
    return module->ExecuteStatement("SELECT CatchUp FROM Tasks WHERE TaskID = ?1", {Value(taskId)}).First().AsInteger();
  }

  // The editor's OK, and the row's task id once it is saved.
  std::int64_t Save() {
    QTest::mouseClick(editor.btnOK, Qt::LeftButton);
    EXPECT_TRUE(dialogs.shown.empty()) << (dialogs.shown.empty() ? "" : dialogs.shown[0].text.toStdString());
    EXPECT_EQ(Tasks().State(), DatasetState::Browse);
    return Tasks().FieldByName("TaskID").AsInteger();
  }

};

TEST_F(TaskEditorCatchUpTest, ItsTextsSayWhatItDoes) {
  EXPECT_EQ(editor.chkCatchUp->text(), QString::fromUtf8("اجرا پس از روشن شدن دوباره كامپيوتر، اگر دير شده تا"));
  EXPECT_EQ(editor.lblCatchUpUnit->text(), QString::fromUtf8("دقيقه"));
}

TEST_F(TaskEditorCatchUpTest, UncheckedByDefaultAndBoundToItsColumn) {
  Tasks().Append();
  Open();
  Click(editor.chkTaskType->Button(CodeOf(Action::Lock) - 1));
  Click(editor.chkSchType->Button(CodeOf(Repeat::Daily) - 1));
  EXPECT_FALSE(editor.chkCatchUp->isChecked());
  EXPECT_FALSE(editor.edtCatchUp->isEnabled());
  const std::int64_t skipped = Save();
  EXPECT_EQ(Stored(skipped), 0);

  Tasks().Append();
  Open();
  Click(editor.chkTaskType->Button(CodeOf(Action::Shutdown) - 1));
  Click(editor.chkSchType->Button(CodeOf(Repeat::Daily) - 1));
  Click(editor.chkCatchUp);
  EXPECT_TRUE(editor.edtCatchUp->isEnabled());
  EXPECT_GT(Tasks().FieldByName("CatchUp").AsInteger(), 0);
  Type(editor.edtCatchUp, "30");
  EXPECT_EQ(Tasks().FieldByName("CatchUp"), Value(30));
  const std::int64_t caughtUp = Save();
  EXPECT_EQ(Stored(caughtUp), 30);

  // Opened again, it shows what is stored; unchecked, the run is skipped again.
  ASSERT_TRUE(Tasks().Locate("TaskID", Value(caughtUp)));
  Tasks().Edit();
  Open();
  EXPECT_TRUE(editor.chkCatchUp->isChecked());
  EXPECT_EQ(editor.edtCatchUp->value(), 30);
  Click(editor.chkCatchUp);
  EXPECT_FALSE(editor.edtCatchUp->isEnabled());
  Save();
  EXPECT_EQ(Stored(caughtUp), 0);
}

}  // namespace
}  // namespace zorvat
