#pragma once
// WarningWindow, the warning window: before a power or session action it counts down the seconds
// to the action and lets the user let it happen (Continue), cancel it (the task becomes
// inactive), edit the task or put the action off (Later: ten minutes, half an hour, an hour;
// the task warns and acts once then, and follows its rule after that). Each answer goes into
// the history. It is the runners' TaskWarning: the scheduler shows it on the UI
// thread and the window stays on top until it closes; it closes by itself when the occurrence
// arrives or an edit moves it further away than WarningLeadSeconds.
//
// One window lives for the whole run. Construct it after the editor and hand it to the
// scheduler:
//   WarningWindow warning(module, editor, WindowServices{dialogs, clock});
//   scheduler.SetWarning(&warning);
// The data module's runners must be the scheduler's tasks (ScheduledTaskFactory), so
// a post of the task row pauses and resumes the runner whose warning is shown.
//
// With a notifier (SetNotifier), each warning is also a desktop notification, seen even where
// the window is not, with Continue, Cancel, the three delays and Show of its own; it goes when
// the warning ends.

#include <QTimer>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <string>

#include "core/scheduler/scheduler.h"
#include "core/store/history.h"
#include "ui/framework/desktop_notifier.h"
#include "ui/framework/rtl_window.h"

class QLabel;
class QMenu;
class QPushButton;

namespace zorvat {

class DataModule;
class TaskEditor;

class WarningWindow final : public RtlWindow, public TaskWarning {
  Q_OBJECT

 public:
  WarningWindow(DataModule& module, TaskEditor& editor, const WindowServices& services, QWidget* parent = nullptr);

  // The keys of the notification's actions; "default" is the click on the notification.
  static constexpr const char* kNoticeContinue = "continue";
  static constexpr const char* kNoticeCancel = "cancel";
  static constexpr const char* kNoticeShow = "show";
  // Later, by ten minutes, half an hour and an hour: the items of the window's menu.
  static constexpr const char* kNoticeLater10 = "later-10";
  static constexpr const char* kNoticeLater30 = "later-30";
  static constexpr const char* kNoticeLater60 = "later-60";
  static constexpr const char* kNoticeClick = "default";

  // Warnings from now on are announced through `notifier` too (null: the window alone).
  void SetNotifier(DesktopNotifier* notifier) { notifier_ = notifier; }

  bool IsWarningShown() const override { return isVisible(); }
  // Shows the window without waiting; `closed` is called once it has closed.
  void ShowWarning(const std::shared_ptr<ScheduledTask>& task, const std::string& description,
                   std::function<void()> closed) override;

  // Every second while the window is shown.
  void timTimer();
  void btnContinueClick();
  void btnCancelClick();
  void btnEditClick();
  // The action comes `delay` after its moment instead: stored in the task's row, the runner
  // told, the window closed.
  void Postpone(std::chrono::minutes delay);

  // The runner whose warning is shown; kept after the window closes.
  std::shared_ptr<ScheduledTask> warnedTask;

  QLabel* lblMessage;
  QPushButton* btnContinue;
  QPushButton* btnEdit;
  QPushButton* btnCancel;
  QPushButton* btnLater;
  QMenu* mnuLater;  // its items in the order of the delays, shortest first
  QTimer* tim;

 protected:
  void OnShow() override;
  bool OnCloseRequest() override;

 private:
  // The Tasks row of the shown runner made current; false when there is none.
  bool LocateTaskRow();
  // Saves the current row inactive, and without its postponement when `dropPostponement`; a
  // save that fails leaves the row unchanged and browsing.
  void SaveInactive(bool dropPostponement);
  void EditorClosed();
  // The warning as a desktop notification, where a server answers.
  void Announce();
  // An action of the notification, while its warning lasts: what the window's button does.
  void NoticeChosen(const QString& key);
  // The answer into the history; what kept it out, if anything, for the caller to report once
  // the answer has taken effect.
  std::exception_ptr RecordAnswer(HistoryResult result, const std::string& reason = {}) noexcept;
  // The menu's texts, in the digits the windows show now.
  void ShowLaterTexts();

  DataModule& module_;
  TaskEditor& editor_;
  std::function<void()> closed_;
  DesktopNotifier* notifier_ = nullptr;
  // The shown warning's notification; dropping it takes it off the screen.
  std::unique_ptr<DesktopNotifier::Asked> notice_;
  // The task's description, made when the warning came and again when the task was saved
  // from here: the countdown redraws it every second and must not ask the system each time.
  QString description_;
};

}  // namespace zorvat
