// Written here: GLib's g_shell_parse_argv reads a word that begins with # as a comment and drops
// the rest of the line; a program's parameters keep every word they were given.
#include "platform/shell_words.h"

namespace zorvat {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n'; }

class WordSplitter {
 public:
  explicit WordSplitter(std::string_view text) : FText(text) {}

  std::optional<std::vector<std::string>> Split() {
    while (FPos < FText.size()) {
      const char c = FText[FPos++];
      if (IsBlank(c)) {
        EndWord();
      } else if (c == '\'') {
        if (!SingleQuoted()) return std::nullopt;
      } else if (c == '"') {
        if (!DoubleQuoted()) return std::nullopt;
      } else if (c == '\\') {
        Escaped();
      } else {
        Append(c);
      }
    }
    EndWord();
    return std::move(FWords);
  }

 private:
  // A quote starts a word even when nothing follows inside it: '' is an empty word.
  void Append(char c) {
    FWord += c;
    FInWord = true;
  }
  void StartWord() { FInWord = true; }
  void EndWord() {
    if (FInWord) FWords.push_back(std::move(FWord));
    FWord.clear();
    FInWord = false;
  }

  bool SingleQuoted() {
    StartWord();
    const std::size_t close = FText.find('\'', FPos);
    if (close == std::string_view::npos) return false;
    FWord.append(FText.substr(FPos, close - FPos));
    FPos = close + 1;
    return true;
  }

  bool DoubleQuoted() {
    StartWord();
    while (FPos < FText.size()) {
      const char c = FText[FPos++];
      if (c == '"') return true;
      if (c == '\\' && FPos < FText.size()) {
        const char next = FText[FPos];
        if (next == '\n') {
          ++FPos;  // a line continuation
          continue;
        }
        if (next == '\\' || next == '"' || next == '$' || next == '`') {
          FWord += next;
          ++FPos;
          continue;
        }
      }
      FWord += c;
    }
    return false;
  }

  void Escaped() {
    if (FPos == FText.size()) {
      Append('\\');
      return;
    }
    const char next = FText[FPos++];
    if (next != '\n') Append(next);  // backslash and newline join lines
  }

  std::string_view FText;
  std::size_t FPos = 0;
  std::vector<std::string> FWords;
  std::string FWord;
  bool FInWord = false;
};

}  // namespace

std::optional<std::vector<std::string>> SplitShellWords(std::string_view text) { return WordSplitter(text).Split(); }

}  // namespace zorvat
