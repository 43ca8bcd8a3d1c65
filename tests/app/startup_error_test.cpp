/*
 * Tests the startup error path: ShowStartupError shows a modal message box, and a polling timer
 * reads its title, text and button labels, then clicks its first button to close it. HasDisplay is
 * checked against different settings of QT_QPA_PLATFORM, DISPLAY and WAYLAND_DISPLAY.
 */
#include "app/startup_error.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include "support/temp_dir.h"

namespace zorvat {
namespace {

const std::string kInvalidDatabase = "فايل اطلاعات نا معتبر است";

TEST(StartupError, WithADisplayTheMessageWaitsInAnErrorDialogWithOneButton) {
  // The offscreen platform lets QApplication start without a display server.
  const test::ScopedEnv platform("QT_QPA_PLATFORM", "offscreen");
  int argc = 1;
  char name[] = "zorvat_app_tests";
  char* argv[] = {name, nullptr};
  QApplication application(argc, argv);

  QString title, text;
  QStringList buttons;
  QTimer probe;
  // The dialog blocks inside ShowStartupError, so this 10 ms probe runs in the dialog's event
  // loop. It stops at the first box it finds, so the box is read only once.
  QObject::connect(&probe, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr) return;
    probe.stop();
    title = box->windowTitle();
    text = box->text();
    for (QAbstractButton* button : box->buttons()) buttons << button->text();
    box->buttons().front()->click();
  });
  probe.start(10);
  MessageBoxDialogService dialogs;
  ShowStartupError(dialogs, kInvalidDatabase, true);

  EXPECT_EQ(title.toStdString(), "خطا");
  EXPECT_EQ(text.toStdString(), kInvalidDatabase);
  EXPECT_EQ(buttons, QStringList{QString::fromStdString("تائيد")});
}

TEST(StartupError, WithoutADisplayNoPlatformIsNeeded) {
  const test::ScopedEnv platform("QT_QPA_PLATFORM", "offscreen");
  const test::ScopedEnv x11("DISPLAY", ":0");
  // An offscreen platform counts as no display even with DISPLAY set. Once the platform is unset,
  // DISPLAY alone counts, and with neither display variable set there is none.
  EXPECT_FALSE(HasDisplay());
  const test::ScopedEnv xcb("QT_QPA_PLATFORM", nullptr);
  EXPECT_TRUE(HasDisplay());
  const test::ScopedEnv none("DISPLAY", nullptr);
  const test::ScopedEnv wayland("WAYLAND_DISPLAY", nullptr);
  EXPECT_FALSE(HasDisplay());
}

}  // namespace
}  // namespace zorvat
