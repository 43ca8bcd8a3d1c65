#include "core/settings/program_ini.h"

#include "core/settings/ini_file.h"
#include "core/settings/paths.h"

namespace zorvat {
namespace {

// A key is missing when two different defaults both come back.
bool HasKey(const IniFile& file, std::string_view section, std::string_view key) {
  return file.ReadString(section, key, "0") != "0" || file.ReadString(section, key, "1") != "1";
}

}  // namespace

std::string ReadProgramIni(std::string_view section, std::string_view key, std::string_view defaultValue) {
  std::string value(defaultValue);
  for (const std::string& name : GetProgramIniFiles()) {
    const IniFile file(name);
    if (HasKey(file, section, key)) value = file.ReadString(section, key, defaultValue);
  }
  return value;
}

}  // namespace zorvat
