// The pictures compiled into the windows: each one the code names is there and draws at the
// sizes a tray and a button ask for. A missing SVG plugin leaves every picture blank without an
// error, which only drawing them shows.

#include <gtest/gtest.h>

#include <QDir>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QStringList>

namespace zorvat {
namespace {

const QStringList kPictures = {
    "zorvat.svg",       "tab_settings.svg",  "tab_schedule.svg", "tab_support.svg", "task_new.svg",
    "task_delete.svg",  "task_edit.svg",     "task_toggle.svg",  "task_clear.svg",  "modem_define.svg",
    "modem_online.svg", "modem_offline.svg", "about.svg",        "history.svg",     "calendar.svg",
};

bool AnyPixelShows(const QPixmap& pixmap) {
  const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (qAlpha(image.pixel(x, y)) > 0) return true;
  return false;
}

TEST(Pictures, EachDrawsAtTraySizeAndButtonSize) {
  // A picture compiled in but left out of this table would go unchecked.
  QStringList compiled = QDir(":/icons").entryList(QDir::Files);
  compiled.sort();
  QStringList expected = kPictures;
  expected.sort();
  EXPECT_EQ(compiled, expected);

  for (const QString& name : kPictures) {
    const QIcon icon(":/icons/" + name);
    ASSERT_FALSE(icon.isNull()) << name.toStdString();
    for (const int size : {16, 32}) {
      const QPixmap pixmap = icon.pixmap(QSize(size, size));
      EXPECT_EQ(pixmap.size(), QSize(size, size)) << name.toStdString();
      EXPECT_TRUE(AnyPixelShows(pixmap)) << name.toStdString() << " at " << size;
    }
  }
}

}  // namespace
}  // namespace zorvat
