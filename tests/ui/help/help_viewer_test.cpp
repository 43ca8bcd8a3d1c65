// The help viewer on the help file the build compiles from help/: each context number opens
// its topic in the help window, a missing help file is said and opens nothing, the search finds
// Persian words however their letters are spelled.

#include "ui/help/help_viewer.h"

#include <QHelpSearchEngine>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTextBrowser>
#include <QToolButton>

#include "ui/framework/common_texts.h"
#include "ui/help/help_window.h"
#include "ui_test.h"

namespace zorvat {
namespace {

class HelpViewerTest : public test::UiTest {
 protected:
  HelpViewerTest() {
    EXPECT_EQ(viewer.Setup(), "");
    ZorvatApplication::Instance()->SetHelpFile(helpFile_);
    ZorvatApplication::Instance()->SetHelpViewer(
        [this](int context) { viewer.DisplayHelpContext(context, ZorvatApplication::Instance()->HelpFile()); });
  }
  ~HelpViewerTest() override {
    ZorvatApplication::Instance()->SetHelpViewer({});
    ZorvatApplication::Instance()->SetHelpFile({});
  }

  static void Ask(int context) { ZorvatApplication::Instance()->evnMainHelp(context); }

  // The topic's title once the browser shows it.
  QString Shown() {
    HelpWindow* window = viewer.Window();
    return window == nullptr || !window->isVisible() ? QString() : window->TopicTitle();
  }

  std::vector<QString> Search(const QString& words) {
    HelpWindow& window = *viewer.Window();
    QSignalSpy shown(&window, &HelpWindow::SearchShown);
    window.edtSearch->setText(words);
    QTest::keyClick(window.edtSearch, Qt::Key_Return);
    EXPECT_TRUE(shown.wait(10000)) << words.toStdString();
    std::vector<QString> titles;
    for (const QHelpSearchResult& result : window.SearchResults()) titles.push_back(result.title());
    return titles;
  }

  std::string helpFile_ = GetExeDir() + "/Zorvat.qch";
  test::TempDir cache_;
  HelpViewer viewer{(cache_ / "Zorvat.qhc").string()};
};

TEST_F(HelpViewerTest, EachNumberOpensItsTopicInTheHelpWindow) {
  struct Case {
    int context;
    const char* title;
  };
  const Case cases[] = {{1000, "راهنمای زروات"},
                        {1002, "فهرست زمان‌بندی‌ها"},
                        {1003, "پنجرهٔ برنامهٔ زمان‌بندی"},
                        {1004, "تنظیمات"},
                        // A number the help file does not map opens its first page.
                        {1001, "راهنمای زروات"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.context);
    Ask(c.context);
    EXPECT_EQ(Shown(), Text(c.title));
  }
  EXPECT_TRUE(dialogs.shown.empty());
  HelpWindow& window = *viewer.Window();
  EXPECT_EQ(window.layoutDirection(), Qt::RightToLeft);
  EXPECT_EQ(window.windowTitle(), Text(texts::kHelpTitle));

  // Back and forward walk the topics shown, the caption with them; the first page is one
  // click away.
  window.btnBack->click();
  EXPECT_EQ(Shown(), Text("تنظیمات"));
  EXPECT_EQ(window.windowTitle(), Text("تنظیمات - ") + Text(texts::kHelpTitle));
  window.btnBack->click();
  EXPECT_EQ(Shown(), Text("پنجرهٔ برنامهٔ زمان‌بندی"));
  window.btnForward->click();
  EXPECT_EQ(Shown(), Text("تنظیمات"));
  window.btnHome->click();
  EXPECT_EQ(Shown(), Text("راهنمای زروات"));

  // Esc closes the window, and so does the end of the program; the next request opens one
  // again.
  QTest::keyClick(window.brwTopic, Qt::Key_Escape);
  EXPECT_FALSE(window.isVisible());
  Ask(1003);
  viewer.CloseAll();
  EXPECT_FALSE(window.isVisible());
  Ask(1002);
  EXPECT_EQ(Shown(), Text("فهرست زمان‌بندی‌ها"));
}

TEST_F(HelpViewerTest, AMissingHelpFileIsSaidAndOpensNothing) {
  ZorvatApplication::Instance()->SetHelpFile((cache_ / "Zorvat.qch").string());
  Ask(1002);
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(dialogs.shown[0].type, DialogType::Plain);
  EXPECT_EQ(dialogs.shown[0].text, Text(texts::kHelpFileMissing));
  EXPECT_EQ(viewer.Window(), nullptr);

  // A file of that name that is no help file opens nothing either; it is there, so nothing is said.
  test::WriteFile(cache_ / "Zorvat.qch", "not a help file");
  Ask(1002);
  EXPECT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(viewer.Window(), nullptr);

  // Installed later, it opens.
  std::filesystem::copy_file(helpFile_, cache_ / "Zorvat.qch", std::filesystem::copy_options::overwrite_existing);
  Ask(1002);
  EXPECT_EQ(Shown(), Text("فهرست زمان‌بندی‌ها"));
}

TEST_F(HelpViewerTest, AViewerWhoseEngineIsNotSetUpOpensNothing) {
  HelpViewer unset((cache_ / "other.qhc").string());
  unset.DisplayHelpContext(1000, helpFile_);
  EXPECT_EQ(unset.Window(), nullptr);
  // A collection the user may not write: the engine cannot be set up, and says why.
  test::WriteFile(cache_ / "file", "");
  HelpViewer blocked((cache_ / "file" / "Zorvat.qhc").string());
  EXPECT_NE(blocked.Setup().find((cache_ / "file").string()), std::string::npos);
}

TEST_F(HelpViewerTest, TheSearchFindsPersianWordsHoweverTheirLettersAreSpelled) {
  Ask(1000);
  ASSERT_NE(viewer.Window(), nullptr);
  // Written in the topics with the Persian yeh; the first search waits for the index.
  std::vector<QString> found = Search(Text("خورشیدی"));
  EXPECT_NE(std::find(found.begin(), found.end(), Text("پنجرهٔ برنامهٔ زمان‌بندی")),
            found.end());
  // The captions quoted in the topics keep the program's Arabic yeh and kaf ("ريبوت مودم"):
  // typed with the Persian letters they are found all the same.
  found = Search(Text("ریبوت مودم"));
  EXPECT_NE(std::find(found.begin(), found.end(), Text("نماد زروات در سینی سیستم")), found.end());
  // Words nowhere in the help, and text the search syntax cannot parse, find nothing and
  // say so.
  for (const char* words : {"کانگورو", "'", "\"unclosed", "(a OR", "NEAR(x"}) {
    SCOPED_TRACE(words);
    EXPECT_TRUE(Search(Text(words)).empty());
    EXPECT_TRUE(viewer.Window()->brwResults->toPlainText().contains(Text(texts::kHelpNoResults)));
  }
  // A result opens its topic.
  Search(Text("هشدار"));
  const QUrl first = viewer.Window()->SearchResults().front().url();
  emit viewer.Window()->brwResults->anchorClicked(first);
  EXPECT_EQ(viewer.Window()->brwTopic->source(), first);
}

TEST(SpellingVariantsTest, EachSpellingOfTheWordsBecomesOneAlternative) {
  struct Case {
    const char* input;
    const char* query;
  };
  const Case cases[] = {
      {"مودم", "مودم"},
      {"  help   me ", "help me"},
      {"ریبوت", "ریبوت OR ريبوت"},
      {"كليد", "كليد OR کلید"},
      {"ریبوت مودم", "ریبوت مودم OR ريبوت مودم"},
      {"ری کی", "ری کی OR ری كي OR ري کی OR ري كي"},
      // Five words with two spellings each would make 32 alternatives: left as typed.
      {"ی ی ی ی ی", "ی ی ی ی ی"},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(SpellingVariants(Text(c.input)), Text(c.query));
  }
}

}  // namespace
}  // namespace zorvat
