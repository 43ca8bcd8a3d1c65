#include "core/settings/program_ini.h"

#include <filesystem>
#include <system_error>

#include "core/error.h"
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

void WriteProgramIni(std::string_view section, std::string_view key, std::string_view value) {
  const std::filesystem::path own = GetProgramIniFiles().back();
  std::error_code error;
  if (std::filesystem::create_directories(own.parent_path(), error)) {
    std::filesystem::permissions(own.parent_path(), std::filesystem::perms::owner_all, error);
  }
  if (error) throw Error("zorvat: the folder " + own.parent_path().string() + " could not be made: " + error.message());
  IniFile(own).WriteString(section, key, value);
}

}  // namespace zorvat
