#include "ui/framework/application.h"

#include <QIcon>
#include <QKeyEvent>
#include <QWheelEvent>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "core/settings/paths.h"
#include "ui/framework/common_texts.h"
#include "ui/framework/dialog_service.h"
#include "ui/framework/fonts.h"
#include "ui/framework/rtl_window.h"

namespace zorvat {
namespace {

constexpr int kNotch = 120;  // a wheel notch, in eighths of a degree

// Key presses and context-menu requests go to the window first (its key preview), once per
// event: Qt passes an unused key on to the parents without coming back here.
bool PreviewInWindow(QObject* receiver, QEvent* event) {
  if (event->type() != QEvent::KeyPress && event->type() != QEvent::ContextMenu) return false;
  auto* widget = qobject_cast<QWidget*>(receiver);
  if (widget == nullptr) return false;
  auto* form = qobject_cast<RtlWindow*>(widget->window());
  return form != nullptr && form->PreviewEvent(*widget, *event);
}

bool ReadsWheel(const QWidget* widget) {
  for (; widget != nullptr; widget = widget->isWindow() ? nullptr : widget->parentWidget()) {
    if (widget->property(kReadsWheel).toBool()) return true;
  }
  return false;
}

QWidget* DialogParent() {
  if (QWidget* modal = QApplication::activeModalWidget()) return modal;
  return QApplication::activeWindow();
}

}  // namespace

int TakeWheelNotches(int& rest, int delta) {
  if ((rest > 0) != (delta > 0)) rest = 0;
  rest += delta;
  const int notches = rest / kNotch;
  rest -= notches * kNotch;
  return notches;
}

void RunGuarded(const std::function<void()>& handler) {
  try {
    handler();
  } catch (const std::exception& error) {
    if (ZorvatApplication* application = ZorvatApplication::Instance()) application->evnMainException(error);
  }
}

void WriteRemembered(const std::function<void()>& write) {
  try {
    write();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "zorvat: %s\n", error.what());
  }
}

ZorvatApplication::ZorvatApplication(int& argc, char** argv) : QApplication(argc, argv) {
  setLayoutDirection(Qt::RightToLeft);
  // Every window, message box and dialog carries the program's icon, and the desktop (a
  // Wayland compositor's app_id, a panel's task list) finds the program's entry by this name.
  setWindowIcon(QIcon(QStringLiteral(":/icons/zorvat.svg")));
  setDesktopFileName(QStringLiteral("org.zorvat.Zorvat"));
  RegisterEmbeddedFonts();
  SubstituteMissingFonts();
}

ZorvatApplication* ZorvatApplication::Instance() {
  return qobject_cast<ZorvatApplication*>(QCoreApplication::instance());
}

bool ZorvatApplication::notify(QObject* receiver, QEvent* event) {
  try {
    if (evnMainMessage(receiver, event)) return true;
    if (PreviewInWindow(receiver, event)) return true;
    return QApplication::notify(receiver, event);
  } catch (const std::exception& error) {
    evnMainException(error);
  } catch (...) {
    evnMainException(std::runtime_error("unknown error"));
  }
  return false;
}

void ZorvatApplication::evnMainException(const std::exception& error) {
  if (dialogs_ == nullptr) return;
  try {
    dialogs_->ShowError(DialogParent(), QString::fromUtf8(error.what()));
  } catch (...) {
    // An error while showing an error has nowhere to go; the program goes on.
  }
}

std::string ZorvatApplication::HelpFile() const {
  if (!helpFile_.empty()) return helpFile_;
  const std::string delivered = GetDeliveredFile(kHelpExtension);
  return delivered.empty() ? GetAppFile(kHelpExtension) : delivered;
}

void ZorvatApplication::evnMainHelp(int context) {
  const std::string file = HelpFile();
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec) && dialogs_ != nullptr) {
    dialogs_->ShowMessage(DialogParent(), QString::fromUtf8(texts::kHelpFileMissing));
  }
  if (helpViewer_) helpViewer_(context);
}

bool ZorvatApplication::evnMainMessage(QObject* receiver, QEvent* event) {
  if (event->type() != QEvent::Wheel || !receiver->isWidgetType()) return false;
  const auto* wheel = static_cast<QWheelEvent*>(event);
  const int delta = wheel->angleDelta().y();
  if (delta == 0) return false;  // a sideways turn stays a wheel event
  if (ReadsWheel(static_cast<QWidget*>(receiver))) return false;
  QWidget* target = QApplication::focusWidget();
  if (target == nullptr) target = static_cast<QWidget*>(receiver);
  // A key goes out per whole notch.
  const int notches = TakeWheelNotches(wheelRest_, delta);
  for (int i = 0; i < std::abs(notches); ++i) {
    QKeyEvent key(QEvent::KeyPress, notches > 0 ? Qt::Key_Up : Qt::Key_Down, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &key);
  }
  return true;
}

}  // namespace zorvat
