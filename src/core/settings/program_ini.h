#pragma once
// The program INI file: the settings of the program's servers. Read from every file
// GetProgramIniFiles names, a key in a later file winning.

#include <string>
#include <string_view>

namespace zorvat {

std::string ReadProgramIni(std::string_view section, std::string_view key, std::string_view defaultValue);

}  // namespace zorvat
