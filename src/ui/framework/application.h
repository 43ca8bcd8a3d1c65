#pragma once
// The application object with the program-wide event handling: every error that reaches the
// event loop is shown and the program goes on (evnMainException), help requests find the help
// file missing (evnMainHelp), and each notch of the mouse wheel becomes one Up or Down arrow
// key for the focused control (evnMainMessage).

#include <QApplication>
#include <exception>
#include <functional>
#include <string>

namespace zorvat {

class DialogService;

// A widget with this property true reads the wheel itself (the month view turns months with
// it), and so does what lies inside it: the wheel over them is not turned into arrow keys.
inline constexpr char kReadsWheel[] = "zorvatReadsWheel";

// The whole notches of a wheel turn of `delta` eighths of a degree, with what was left of the
// earlier turns in `rest` (kept for the next): positive away from the user. Fine-grained wheels
// send parts of a notch; a turn back starts counting afresh.
int TakeWheelNotches(int& rest, int delta);

// The help file is a Qt help file named after the application title.
inline constexpr char kHelpExtension[] = "qch";

// Runs one of our handlers that Qt calls. An error it raises is shown here, as
// evnMainException shows it, instead of unwinding through Qt's own frames, which do not
// expect it.
void RunGuarded(const std::function<void()>& handler);

// Writes what a window remembers for the next time (its page, bounds, the contact details).
// A settings file that cannot be written was told once at start: here a failed write is only
// logged, so no window fails to open or close over it.
void WriteRemembered(const std::function<void()>& write);

class ZorvatApplication final : public QApplication {
  Q_OBJECT

 public:
  // Right to left, with the embedded fonts registered and substitutes for missing ones.
  ZorvatApplication(int& argc, char** argv);

  static ZorvatApplication* Instance();

  // The boxes the handlers show; not owned, it must outlive the event loop.
  void SetDialogService(DialogService* dialogs) { dialogs_ = dialogs; }
  // Empty: GetDeliveredFile(kHelpExtension), beside the executable or in an installed copy's
  // share folder.
  void SetHelpFile(std::string path) { helpFile_ = std::move(path); }
  // The help file requests are for.
  std::string HelpFile() const;
  // The help viewer; it receives the context number of every help request.
  void SetHelpViewer(std::function<void(int context)> viewer) { helpViewer_ = std::move(viewer); }

  bool notify(QObject* receiver, QEvent* event) override;

  void evnMainException(const std::exception& error);
  // A help request for the context number (0: none).
  void evnMainHelp(int context);
  // True when the event was turned into another and must not be delivered.
  bool evnMainMessage(QObject* receiver, QEvent* event);

 private:
  DialogService* dialogs_ = nullptr;
  std::string helpFile_;
  std::function<void(int)> helpViewer_;
  int wheelRest_ = 0;  // eighths of a degree turned since the last whole notch
};

}  // namespace zorvat
