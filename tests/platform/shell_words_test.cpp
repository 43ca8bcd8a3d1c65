#include "platform/shell_words.h"

#include <gtest/gtest.h>

namespace zorvat {
namespace {

TEST(ShellWordsTest, ATextIsSplitAsAShellWouldWithoutExpandingAnything) {
  using Words = std::vector<std::string>;
  struct Case {
    const char* text;
    std::optional<Words> words;
  };
  const Case cases[] = {
      {"", Words{}},
      {"  \t ", Words{}},
      {"-a  --level=3\tfile", Words{"-a", "--level=3", "file"}},
      {R"('two words' "and \"more\"" back\ slash)", Words{"two words", "and \"more\"", "back slash"}},
      {R"("$HOME" $HOME * ~ ; | >)", Words{"$HOME", "$HOME", "*", "~", ";", "|", ">"}},
      {"'' \"\"", Words{"", ""}},
      {"گزارش \"سال ۱۴۰۳\"", Words{"گزارش", "سال ۱۴۰۳"}},
      {"name#1 '#2' #3 and more", Words{"name#1", "#2", "#3", "and", "more"}},
      {"'open", std::nullopt},
      {"\"open", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(SplitShellWords(c.text), c.words);
  }
}

}  // namespace
}  // namespace zorvat
