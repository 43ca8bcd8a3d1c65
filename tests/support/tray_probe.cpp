// A tray icon as small as the program's, for checking the tray peers against Qt itself: it
// writes one line to standard output for everything a desktop shell does to it.

#include <QAction>
#include <QApplication>
#include <QIcon>
#include <QLocale>
#include <QMenu>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <cstdio>

namespace {

void Tell(const QString& line) {
  std::fputs(line.toUtf8().constData(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

QString ReasonName(QSystemTrayIcon::ActivationReason reason) {
  switch (reason) {
    case QSystemTrayIcon::Trigger:
      return "Trigger";
    case QSystemTrayIcon::Context:
      return "Context";
    case QSystemTrayIcon::DoubleClick:
      return "DoubleClick";
    case QSystemTrayIcon::MiddleClick:
      return "MiddleClick";
    case QSystemTrayIcon::Unknown:
      break;
  }
  return "Unknown";
}

void Report(QAction* action) {
  QObject::connect(action, &QAction::triggered, [action] { Tell("triggered " + action->text()); });
}

void Report(QMenu* menu) {
  QObject::connect(menu, &QMenu::aboutToShow, [menu] { Tell("about to show " + menu->title()); });
  QObject::connect(menu, &QMenu::aboutToHide, [menu] { Tell("about to hide " + menu->title()); });
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  // A menu that closes is the last window closing: the probe must not end with it.
  QApplication::setQuitOnLastWindowClosed(false);
  // As the program: right to left, in Persian.
  QApplication::setLayoutDirection(Qt::RightToLeft);
  QLocale::setDefault(QLocale(QLocale::Persian, QLocale::Iran));

  QMenu menu("Zorvat");
  Report(&menu);
  Report(menu.addAction(QString::fromUtf8("تنظیمات")));
  menu.addSeparator();
  QMenu* actions = menu.addMenu(QString::fromUtf8("اجرای عملیات"));
  Report(actions->addAction(QString::fromUtf8("قفل")));
  Report(actions);
  Report(menu.addAction(QString::fromUtf8("&خروج")));

  QPixmap picture(22, 22);
  picture.fill(Qt::darkGreen);
  QSystemTrayIcon tray{QIcon(picture)};
  tray.setToolTip("Zorvat");
  tray.setContextMenu(&menu);
  QObject::connect(&tray, &QSystemTrayIcon::activated,
                   [](QSystemTrayIcon::ActivationReason reason) { Tell("activated " + ReasonName(reason)); });
  tray.show();
  Tell(QSystemTrayIcon::isSystemTrayAvailable() ? "shown" : "shown without a tray");
  return app.exec();
}
