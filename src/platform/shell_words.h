#pragma once
// How a program's parameter text becomes its arguments: the program starts them with, and
// the command line checks a text it is given against, the same reading.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zorvat {

// Splits a parameter text into words the way a POSIX shell splits a command line: blanks
// separate words, single quotes keep everything literal, double quotes keep everything but
// the backslash escapes \\ \" \$ \` literal, a backslash outside quotes takes the next
// character literally. Nothing is expanded, substituted or redirected: $HOME, *, ~, ;, |
// and > are ordinary characters. Nothing when a quote is left open.
std::optional<std::vector<std::string>> SplitShellWords(std::string_view text);

}  // namespace zorvat
