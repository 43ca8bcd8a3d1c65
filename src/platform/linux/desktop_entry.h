#pragma once
// Writing values of desktop entry files (the freedesktop.org Desktop Entry format).

#include <string>
#include <string_view>
#include <vector>

namespace zorvat::linux_backend {

// A value of type string: backslash, newline, tab and carriage return escaped, and a
// leading space kept.
std::string EscapeStringValue(std::string_view value);

// The value of an Exec key that runs `argv` as given: arguments with reserved characters are
// double-quoted with ", `, $ and \ escaped inside, "%" is doubled so no field code is seen,
// and then the whole is escaped as a string value.
std::string ExecValue(const std::vector<std::string>& argv);

}  // namespace zorvat::linux_backend
