#pragma once
// The program INI file: the settings of the program's servers and of the update checker's
// proxy. Read from every file GetProgramIniFiles names, a key in a later file winning; written
// to the user's own file, the last one.

#include <string>
#include <string_view>

namespace zorvat {

std::string ReadProgramIni(std::string_view section, std::string_view key, std::string_view defaultValue);
// Makes the user's file (and its folder, for the user alone) when missing. Throws Error naming
// the file when it cannot be written.
void WriteProgramIni(std::string_view section, std::string_view key, std::string_view value);

}  // namespace zorvat
