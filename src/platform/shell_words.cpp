#include "platform/shell_words.h"

#include <glib.h>

#include <memory>

namespace zorvat {
namespace {

struct ErrorFree {
  void operator()(GError* error) const { g_error_free(error); }
};

}  // namespace

std::optional<std::vector<std::string>> SplitShellWords(std::string_view text) {
  const std::string command(text);
  int count = 0;
  gchar** words = nullptr;
  GError* raw = nullptr;
  const bool split = g_shell_parse_argv(command.c_str(), &count, &words, &raw);
  const std::unique_ptr<GError, ErrorFree> error(raw);
  if (!split) {
    // A text of blanks, or of a comment only, holds no word; it is no error here.
    if (g_error_matches(error.get(), G_SHELL_ERROR, G_SHELL_ERROR_EMPTY_STRING)) return std::vector<std::string>{};
    return std::nullopt;
  }
  std::vector<std::string> result(words, words + count);
  g_strfreev(words);
  return result;
}

}  // namespace zorvat
