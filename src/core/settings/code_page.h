#pragma once
// Windows-1256, the Arabic-script code page the "Personal" values of the settings file are
// kept in, to and from the UTF-8 the program works in.

#include <string>
#include <string_view>

namespace zorvat {

std::string Cp1256ToUtf8(std::string_view text);
// A character Windows-1256 cannot hold, or a malformed UTF-8 sequence, becomes "?".
std::string Utf8ToCp1256(std::string_view text);

}  // namespace zorvat
