/*
 * Builds escaped desktop entry values: each argument is quoted on its own where needed, joined
 * with spaces, and only then is the whole line string-escaped.
 */
#include "platform/linux/desktop_entry.h"

namespace zorvat::linux_backend {
namespace {

constexpr std::string_view kReserved = " \t\n\"'\\><~|&;$*?#()`";

std::string QuoteArgument(std::string_view argument) {
  std::string out;
  // An empty argument is quoted too, giving "", so it survives as its own argument.
  const bool quote = argument.empty() || argument.find_first_of(kReserved) != std::string_view::npos;
  if (quote) out += '"';
  for (const char c : argument) {
    if (quote && (c == '"' || c == '`' || c == '$' || c == '\\')) out += '\\';
    out += c;
    // Doubled inside or outside quotes: a%b becomes a%%b.
    if (c == '%') out += '%';
  }
  if (quote) out += '"';
  return out;
}

}  // namespace

std::string EscapeStringValue(std::string_view value) {
  std::string out;
  for (std::size_t i = 0; i < value.size(); ++i) {
    switch (const char c = value[i]) {
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\r':
        out += "\\r";
        break;
      case ' ':
        // Only a leading space becomes \s: " a" gives "\sa", while "a b" stays as it is.
        out += i == 0 ? "\\s" : " ";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string ExecValue(const std::vector<std::string>& argv) {
  std::string line;
  for (const std::string& argument : argv) {
    if (!line.empty()) line += ' ';
    line += QuoteArgument(argument);
  }
  return EscapeStringValue(line);
}

}  // namespace zorvat::linux_backend
