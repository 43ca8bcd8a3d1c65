#pragma once
// What the windows' tests share: a copy of the delivered database under the data module, the
// real scheduler on a settable clock with a main thread the test runs, and dialog boxes the
// test answers.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QImage>
#include <QPalette>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <deque>
#include <initializer_list>
#include <mutex>
#include <optional>
#include <sstream>
#include <thread>
#include <vector>

#include "core/scheduler/scheduled_runner.h"
#include "core/scheduler/scheduler.h"
#include "core/settings/paths.h"
#include "core/store/data_module.h"
#include "fakes/queued_main_thread.h"
#include "platform/clock.h"
#include "support/delivered_database.h"
#include "support/temp_dir.h"
#include "ui/framework/application.h"
#include "ui/framework/dialog_service.h"
#include "ui/framework/rtl_window.h"

namespace zorvat {
// Values print as their text in failure messages.
inline void PrintTo(const Value& value, std::ostream* out) {
  *out << (value.IsNull() ? std::string("null") : (value.IsText() ? "'" + value.AsString() + "'" : value.AsString()));
}
}  // namespace zorvat

namespace zorvat::test {

// A palette of dark colours, as a dark desktop theme gives one.
inline QPalette DarkPalette() {
  QPalette dark;
  dark.setColor(QPalette::Window, QColor(0x2b, 0x2b, 0x2b));
  dark.setColor(QPalette::WindowText, QColor(0xe0, 0xe0, 0xe0));
  dark.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x1e));
  dark.setColor(QPalette::Text, QColor(0xe0, 0xe0, 0xe0));
  dark.setColor(QPalette::PlaceholderText, QColor(0x90, 0x90, 0x90));
  dark.setColor(QPalette::Button, QColor(0x35, 0x35, 0x35));
  dark.setColor(QPalette::ButtonText, QColor(0xe0, 0xe0, 0xe0));
  dark.setColor(QPalette::Highlight, QColor(0x3d, 0x7a, 0xd6));
  dark.setColor(QPalette::HighlightedText, Qt::white);
  return dark;
}

// Saves a picture of the window to the build folder's screens/, for a person to look at.
// More than one colour within `area` of `picture`: something is drawn there.
inline bool ShowsSomething(const QImage& picture, const QRect& area) {
  const QRect inside = area.intersected(picture.rect());
  if (inside.isEmpty()) return false;
  const QRgb first = picture.pixel(inside.topLeft());
  for (int y = inside.top(); y <= inside.bottom(); ++y) {
    for (int x = inside.left(); x <= inside.right(); ++x) {
      if (picture.pixel(x, y) != first) return true;
    }
  }
  return false;
}

// The picture is read back from the file: it has the window's size, something is drawn in it,
// and in the place of each of `drawn` (controls of the window) too.
inline void SaveScreen(QWidget& window, const std::string& name, std::initializer_list<const QWidget*> drawn = {}) {
  const auto folder = std::filesystem::path(GetExeDir()).parent_path() / "screens";
  std::filesystem::create_directories(folder);
  const QString file = QString::fromStdString((folder / (name + ".png")).string());
  ASSERT_TRUE(window.grab().save(file)) << file.toStdString();
  const QImage saved(file);
  ASSERT_FALSE(saved.isNull()) << file.toStdString();
  const qreal ratio = window.devicePixelRatioF();
  EXPECT_EQ(saved.size(), window.size() * ratio) << file.toStdString();
  EXPECT_TRUE(ShowsSomething(saved, saved.rect())) << file.toStdString() << " is of one colour";
  for (const QWidget* control : drawn) {
    const QRect area(control->mapTo(&window, QPoint(0, 0)) * ratio, control->size() * ratio);
    EXPECT_TRUE(control->isVisible() && ShowsSomething(saved, area))
        << control->objectName().toStdString() << " is not drawn in " << file.toStdString();
  }
}

// A stand-in for the desktop's opener, first on PATH while it lives: it writes each address it
// is handed to a log, one a line.
class DesktopOpener {
 public:
  DesktopOpener() {
    WriteFile(script_, "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + log_.string() + "'\n");
    std::filesystem::permissions(script_, std::filesystem::perms::owner_all);
  }

  // The addresses handed on so far, once there are `count` of them (or the time-out passed).
  std::vector<std::string> Opened(std::size_t count) const {
    std::vector<std::string> lines;
    for (int tries = 0; tries < 200; ++tries) {
      lines.clear();
      std::istringstream in(ReadFile(log_));
      for (std::string line; std::getline(in, line);) lines.push_back(line);
      if (lines.size() >= count) break;
      QTest::qWait(25);
    }
    return lines;
  }

 private:
  TempDir dir_;
  std::filesystem::path script_ = dir_ / "xdg-open";
  std::filesystem::path log_ = dir_ / "opened.log";
  std::string search_ = dir_.Path().string() + ":" + (std::getenv("PATH") ? std::getenv("PATH") : "");
  ScopedEnv path_{"PATH", search_.c_str()};
};

struct ShownDialog {
  DialogType type;
  QString caption;
  QString text;
  std::vector<DialogButton> buttons;
};

// Boxes that record what they show and give the answers a test queued, else their first
// button. Nothing waits for a user.
class RecordingDialogs final : public DialogService {
 public:
  DialogButton MessageDlg(QWidget*, const DialogRequest& request) override {
    shown.push_back({request.type, DialogCaption(request), request.text, request.buttons});
    if (answers.empty()) return request.buttons.empty() ? DialogButton::OK : request.buttons.front();
    const DialogButton answer = answers.front();
    answers.pop_front();
    return answer;
  }

  // Input boxes: each takes the next queued text (nothing: Cancel), else it is cancelled.
  bool InputQuery(QWidget*, const QString& caption, const QString& prompt, QString& value) override {
    prompts.push_back({caption, prompt});
    if (inputs.empty() || !inputs.front()) {
      if (!inputs.empty()) inputs.pop_front();
      return false;
    }
    value = *inputs.front();
    inputs.pop_front();
    return true;
  }

  // Save boxes: each takes the next queued file (nothing: Cancel), else it is cancelled. A
  // name without an extension is given the default suffix, as Qt's box gives it.
  bool SaveFileName(QWidget*, const QString& caption, const QString&, const QString& defaultSuffix,
                    QString& path) override {
    saveCaptions.push_back(caption);
    if (saveNames.empty() || !saveNames.front()) {
      if (!saveNames.empty()) saveNames.pop_front();
      return false;
    }
    path = *saveNames.front();
    if (!defaultSuffix.isEmpty() && QFileInfo(path).suffix().isEmpty()) path += "." + defaultSuffix;
    saveNames.pop_front();
    return true;
  }

  std::vector<ShownDialog> shown;
  std::deque<DialogButton> answers;
  std::vector<QString> saveCaptions;
  std::deque<std::optional<QString>> saveNames;
  std::vector<std::pair<QString, QString>> prompts;  // caption, prompt
  std::deque<std::optional<QString>> inputs;
};

// A task action as the scheduler performed it.
struct Performed {
  Action taskType;
  Clock::time_point at;
};

class UiTest : public testing::Test {
 protected:
  UiTest() {
    CopyDeliveredDatabase(database_);
    ZorvatApplication::Instance()->SetDialogService(&dialogs);
    module = std::make_unique<DataModule>(DataModuleServices{clock, runners, database_.string(), {}, {}});
  }
  ~UiTest() override {
    ZorvatApplication::Instance()->SetDialogService(nullptr);
    scheduler.Stop();
  }

  SchedulerServices Actions() {
    SchedulerServices actions;
    actions.systemAction = [this](const Task& task) {
      const std::lock_guard lock(mutex_);
      performed_.push_back({task.action, clock.Now()});
      return true;
    };
    // As the program does: the row no longer holds a postponement its runner is done with.
    actions.postponeEnded = [this](std::int32_t taskId) { module->PostponeTask(taskId, std::nullopt); };
    // Permitted; the queries made on the UI thread are counted, as each would wait on D-Bus.
    actions.permissions.shutdown = [this, ui = std::this_thread::get_id()] {
      if (std::this_thread::get_id() == ui) ++permissionQueriesOnUiThread;
      return true;
    };
    return actions;
  }

  std::vector<Performed> PerformedActions() {
    scheduler.WaitForActions();
    const std::lock_guard lock(mutex_);
    return performed_;
  }

  // One pass of every runner at the clock's time, and the UI thread's share of it.
  void Pass() {
    scheduler.RunPass(clock.Now());
    scheduler.WaitForActions();  // a warning's description is made on a worker
    mainThread.RunPending();
    QCoreApplication::processEvents();
  }

  // Shows the window, makes it the active one and gives the widget the keyboard focus.
  static void Focus(QWidget& window, QWidget* widget) {
    if (!window.isVisible()) window.show();
    window.activateWindow();
    QApplication::setActiveWindow(&window);
    if (widget != nullptr) widget->setFocus(Qt::OtherFocusReason);
    QCoreApplication::processEvents();
  }

  // The warning's lead every runner reads (Config.Snooze), posted as the settings page does.
  void SetWarningLead(int seconds) {
    Dataset& config = module->ConfigTable();
    config.Edit();
    config.SetFieldValue("Snooze", seconds);
    config.Post();
  }

  // Each character as its keyboard sends it: the key of the character with the character as
  // its text, a Persian digit among them (QTest's keyClicks knows ASCII only).
  static void KeyboardType(QWidget* widget, const QString& text) {
    for (const QChar c : text) {
      QTest::sendKeyEvent(QTest::Click, widget, static_cast<Qt::Key>(c.toUpper().unicode()), QString(c),
                          Qt::NoModifier);
    }
  }

  // A click where a radio button or check box takes it: on its indicator and caption, which
  // sit at the right end of the button in a right-to-left window.
  static void Click(QAbstractButton* button) {
    QStyleOptionButton option;
    option.initFrom(button);
    const QStyle::SubElement element = qobject_cast<QCheckBox*>(button) != nullptr ? QStyle::SE_CheckBoxClickRect
                                                                                   : QStyle::SE_RadioButtonClickRect;
    const QRect area = button->style()->subElementRect(element, &option, button);
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, area.center());
  }

  // A task row written by the data module's rules, as the schedule tab adds one.
  void AddTask(const char* dueDate, const char* dueTime, Action taskType, Repeat schType) {
    Dataset& tasks = module->TaskTable();
    tasks.Append();
    tasks.SetFieldValue("DueDate", dueDate);
    tasks.SetFieldValue("DueTime", dueTime);
    tasks.SetFieldValue("TaskType", CodeOf(taskType));
    tasks.SetFieldValue("SchType", CodeOf(schType));
    tasks.Post();
  }

  TempDir dir_;
  std::filesystem::path database_ = dir_ / "Zorvat.dat";
  ManualClock clock{LocalTime(2024, 7, 31, 10, 15)};  // 1403/05/10
  std::atomic<int> permissionQueriesOnUiThread{0};
  QueuedMainThread mainThread;
  Scheduler scheduler{clock, mainThread, WarningLeadSeconds, Actions()};
  ScheduledTaskFactory runners{scheduler};
  RecordingDialogs dialogs;
  WindowServices services{dialogs, clock};
  std::unique_ptr<DataModule> module;

 private:
  std::mutex mutex_;
  std::vector<Performed> performed_;
};

}  // namespace zorvat::test
