#include "platform/shell_words.h"

namespace zorvat {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n'; }

class WordSplitter {
 public:
  explicit WordSplitter(std::string_view text) : text_(text) {}

  std::optional<std::vector<std::string>> Split() {
    while (pos_ < text_.size()) {
      const char c = text_[pos_++];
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
    return std::move(words_);
  }

 private:
  // A quote starts a word even when nothing follows inside it: '' is an empty word.
  void Append(char c) {
    word_ += c;
    inWord_ = true;
  }
  void StartWord() { inWord_ = true; }
  void EndWord() {
    if (inWord_) words_.push_back(std::move(word_));
    word_.clear();
    inWord_ = false;
  }

  bool SingleQuoted() {
    StartWord();
    const std::size_t close = text_.find('\'', pos_);
    if (close == std::string_view::npos) return false;
    word_.append(text_.substr(pos_, close - pos_));
    pos_ = close + 1;
    return true;
  }

  bool DoubleQuoted() {
    StartWord();
    while (pos_ < text_.size()) {
      const char c = text_[pos_++];
      if (c == '"') return true;
      if (c == '\\' && pos_ < text_.size()) {
        const char next = text_[pos_];
        if (next == '\n') {
          ++pos_;  // a line continuation
          continue;
        }
        if (next == '\\' || next == '"' || next == '$' || next == '`') {
          word_ += next;
          ++pos_;
          continue;
        }
      }
      word_ += c;
    }
    return false;
  }

  void Escaped() {
    if (pos_ == text_.size()) {
      Append('\\');
      return;
    }
    const char next = text_[pos_++];
    if (next != '\n') Append(next);  // backslash and newline join lines
  }

  std::string_view text_;
  std::size_t pos_ = 0;
  std::vector<std::string> words_;
  std::string word_;
  bool inWord_ = false;
};

}  // namespace

std::optional<std::vector<std::string>> SplitShellWords(std::string_view text) { return WordSplitter(text).Split(); }

}  // namespace zorvat
