#pragma once
// The task editor on the test's data module, opened and typed into as a user does.

#include <QLineEdit>
#include <optional>

#include "ui/editor/task_editor.h"
#include "ui_test.h"

namespace zorvat::test {

class TaskEditorFixture : public UiTest {
 protected:
  Dataset& Tasks() { return module->TaskTable(); }

  // The editor on the row the caller has put into insert or edit state, as the schedule tab
  // and the warning window show it.
  void Open() {
    closedWith.reset();
    editor.ShowModal([this](int result) { closedWith = result; });
    Focus(editor, editor.edtDueTime);
  }

  // Over what the edit holds, key by key, Persian digits too.
  static void Type(QWidget* edit, const QString& text) {
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    KeyboardType(edit, text);
  }

  TaskEditor editor{*module, services};
  std::optional<int> closedWith;
};

}  // namespace zorvat::test
