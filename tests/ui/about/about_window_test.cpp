// The about window: its countdown, its title, its contact links handed to the desktop's opener
// (a stand-in first on PATH), and its help.

#include "ui/about/about_window.h"

#include <gmock/gmock.h>

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include "core/settings/ini_file.h"
#include "ui/framework/common_texts.h"
#include "ui_test.h"

namespace zorvat {
namespace {

class AboutWindowTest : public test::UiTest {
 protected:
  // Removing the settings file before and after each test keeps one written by a test, as the
  // links test does, from changing what the next window shows.
  AboutWindowTest() { std::filesystem::remove(GetSettingsFileName()); }
  ~AboutWindowTest() override { std::filesystem::remove(GetSettingsFileName()); }

  // Runs `inside` with the about window that Execute shows modally, then lets it close.
  static void WithExecuted(bool timed, const std::function<void(AboutWindow&)>& inside,
                           const WindowServices& services) {
    // `ran` catches a callback that never fired; the check after Execute fails if the window never
    // reached `inside`.
    bool ran = false;
    // A zero-delay single shot fires only once an event loop runs, and that is the modal loop
    // Execute starts, so the window is already shown and active when the callback looks for it.
    QTimer::singleShot(0, [&] {
      auto* about = qobject_cast<AboutWindow*>(QApplication::activeModalWidget());
      ASSERT_NE(about, nullptr);
      inside(*about);
      ran = true;
      // Escape closes a window that `inside` left open, so that Execute's modal loop returns; the
      // timed test has already closed it through the countdown.
      if (about->isVisible()) QTest::keyClick(about, Qt::Key_Escape);
    });
    AboutWindow::Execute(services, timed);
    EXPECT_TRUE(ran);
  }
};

TEST_F(AboutWindowTest, AtStartTheCountdownClosesItOnTheTenthTick) {
  bool stillOpenAfterNine = false;
  WithExecuted(
      true,
      [&](AboutWindow& about) {
        EXPECT_TRUE(about.timMain->isActive());
        EXPECT_EQ(about.timMain->interval(), 1000);
        // Calling the slot directly steps the countdown without waiting real seconds. After nine
        // calls the window must still show, and the tenth call must close it.
        for (int tick = 0; tick < 9; ++tick) about.timMainTimer();
        stillOpenAfterNine = about.isVisible();
        about.timMainTimer();
        EXPECT_FALSE(about.isVisible());
        // Once the window has closed, the button reads the plain OK text.
        EXPECT_EQ(about.btnOk->text(), Text(texts::kAboutOk));
      },
      services);
  EXPECT_TRUE(stillOpenAfterNine);
}

TEST_F(AboutWindowTest, FromTheButtonOrTheTrayItStaysUntilTheUserClosesIt) {
  // Both Escape and Return close the untimed window; SCOPED_TRACE names the key behind any
  // failure.
  for (const Qt::Key key : {Qt::Key_Escape, Qt::Key_Return}) {
    SCOPED_TRACE(key);
    WithExecuted(
        false,
        [&](AboutWindow& about) {
          EXPECT_FALSE(about.timMain->isActive());
          // A short wait shows that nothing closes the window by itself when no timer is running.
          QTest::qWait(50);
          EXPECT_TRUE(about.isVisible());
          QTest::keyClick(&about, key);
          EXPECT_FALSE(about.isVisible());
        },
        services);
  }
}

TEST_F(AboutWindowTest, TheWindowShowsTheTitleWithItsVersionAndTheDescription) {
  struct Case {
    std::string version;
    QString title;
  };
  // The version follows the name in Persian digits, so "1.52" becomes "۱.۵۲". An empty version
  // leaves the name with its trailing space.
  for (const Case& c : {Case{"1.52", "Zorvat ۱.۵۲"}, Case{"", "Zorvat "}}) {
    SCOPED_TRACE(c.version);
    AboutWindow about(services, c.version);
    about.ShowModal({});
    EXPECT_EQ(about.lblTitle->text(), c.title);
    EXPECT_EQ(about.lblDescription->text(), Text(texts::kAboutDescription));
    EXPECT_EQ(about.windowTitle(), Text(texts::kAboutCaption));
    EXPECT_EQ(about.size(), QSize(448, 253));
    EXPECT_TRUE(about.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(about.pnlAbout->height(), 201);
    EXPECT_EQ(about.pnlText->width(), 265);
    EXPECT_EQ(about.grpContact->title(), Text(texts::kAboutContact));
    // The text panel keeps to the left edge, the picture fills the right.
    EXPECT_LT(about.pnlText->mapTo(&about, QPoint(0, 0)).x(), about.pnlPicture->mapTo(&about, QPoint(0, 0)).x());
    about.CloseWith(mrOk);
  }
}

TEST_F(AboutWindowTest, TheLinksGoToTheDesktopWithTheirSchemes) {
  // `opener` collects what the links hand to the desktop; the test asks it for four entries below.
  const test::DesktopOpener opener;
  {
    AboutWindow about(services, "1.52");
    about.ShowModal({});
    EXPECT_EQ(about.lblSite->text(), "zorvat.example.org");
    EXPECT_EQ(about.lblEmail->text(), "info@zorvat.example.org");
    EXPECT_EQ(about.lblPartnerSite->text(), Text(kDefaultPartnerName));
    // The partner's e-mail label's text is not checked, only the mailto address it opens.
    for (ClickLabel* link : {about.lblSite, about.lblEmail, about.lblPartnerSite, about.lblPartnerEmail}) {
      QTest::mouseClick(link, Qt::LeftButton);
    }
    about.CloseWith(mrOk);
  }
  // Each opener runs detached: under load they may finish in any order.
  EXPECT_THAT(opener.Opened(4),
              testing::UnorderedElementsAre("http://zorvat.example.org", "mailto:info@zorvat.example.org",
                                            "http://partner.example.org", "mailto:info@partner.example.org"));

  // The addresses and the partner are the settings file's, where it names them.
  IniFile settings(GetSettingsFileName());
  // With a full URL in the file, the site label shows only its host, keeps the full URL as its
  // tooltip and opens it as written, https included.
  settings.WriteString("Settings", "WebSite", "https://www.example.com/fa/");
  settings.WriteString("About", "EMail", "support@example.com");
  settings.WriteString("About", "PartnerName", "شرکت نمونه دیگر");
  AboutWindow about(services, "1.52");
  about.ShowModal({});
  EXPECT_EQ(about.lblSite->text(), "www.example.com");
  EXPECT_EQ(about.lblSite->toolTip(), "https://www.example.com/fa/");
  EXPECT_EQ(about.lblPartnerSite->text(), Text("شرکت نمونه دیگر"));
  QTest::mouseClick(about.lblSite, Qt::LeftButton);
  QTest::mouseClick(about.lblEmail, Qt::LeftButton);
  // The opener keeps the earlier four entries, so the two new ones are those after the fourth;
  // their order is again left open.
  const std::vector<std::string> opened = opener.Opened(6);
  ASSERT_EQ(opened.size(), 6u);
  EXPECT_THAT(std::vector<std::string>(opened.begin() + 4, opened.end()),
              testing::UnorderedElementsAre("https://www.example.com/fa/", "mailto:support@example.com"));
  about.CloseWith(mrOk);
}

TEST_F(AboutWindowTest, TheHelpButtonAndF1AskForTheGeneralTopic) {
  std::vector<int> asked;
  // The viewer records each context number asked for, so the test can expect one request from the
  // button and one from F1, both for 1000.
  ZorvatApplication::Instance()->SetHelpViewer([&](int context) { asked.push_back(context); });
  ZorvatApplication::Instance()->SetHelpFile(GetExeDir() + "/Zorvat.qch");
  AboutWindow about(services, "1.52");
  about.ShowModal({});
  Focus(about, about.btnOk);
  QTest::mouseClick(about.btnHelp, Qt::LeftButton);
  // F1 goes to the focused OK button and still reaches the window's help. Neither request closes
  // the window.
  QTest::keyClick(about.btnOk, Qt::Key_F1);
  EXPECT_TRUE(about.isVisible());
  about.CloseWith(mrOk);
  // Clearing the viewer and help file here keeps them from reaching later tests.
  ZorvatApplication::Instance()->SetHelpViewer({});
  ZorvatApplication::Instance()->SetHelpFile({});
  EXPECT_EQ(asked, (std::vector<int>{1000, 1000}));
  // No dialog is expected: the help request goes only to the viewer.
  EXPECT_TRUE(dialogs.shown.empty());
}

}  // namespace
}  // namespace zorvat
