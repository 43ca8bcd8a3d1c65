#include "core/system/program_launch.h"

#include <array>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "core/settings/paths.h"
#include "platform/autostart.h"
#include "platform/backends.h"
#include "platform/program_opener.h"

namespace zorvat {
namespace {

bool IsFile(const std::string& path) {
  std::error_code error;
  return std::filesystem::is_regular_file(path, error);
}

// The path up to its last "/", which is kept only when it is the root.
std::string WorkingFolder(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {};
  return path.substr(0, slash == 0 ? 1 : slash);
}

}  // namespace

// scheme "://" with the scheme as RFC 3986 spells it: a letter, then letters, digits, + - .
bool IsWebAddress(std::string_view path) {
  const std::size_t end = path.find("://");
  if (end == std::string_view::npos || end == 0 || !std::isalpha(static_cast<unsigned char>(path[0]))) return false;
  for (const char c : path.substr(0, end)) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return false;
  }
  return true;
}

// An empty $PATH entry joins as "/" + path: from the root, not from the current folder,
// which the search has already tried.
std::string FindProgram(const std::string& path) {
  if (IsFile(path)) return path;
  const char* search = std::getenv("PATH");
  for (const std::string& folder : SplitText(search != nullptr ? search : "", ":")) {
    if (std::string found = folder + "/" + path; IsFile(found)) return found;
  }
  return {};
}

bool RunProgram(const std::string& path, const std::string& parameters) {
  if (path.empty()) return false;
  ProgramOpener& opener = InEffect<ProgramOpener>();
  if (IsWebAddress(path)) return opener.OpenAddress(path);
  const std::string file = FindProgram(path);
  return !file.empty() && opener.OpenFile(file, parameters, WorkingFolder(path));
}

bool StartProgram(const std::string& path, const std::string& parameters) {
  return !path.empty() && InEffect<ProgramOpener>().StartProgram(path, parameters, WorkingFolder(path));
}

bool OpenAddress(const std::string& address) { return !address.empty() && InEffect<ProgramOpener>().OpenAddress(address); }

std::vector<std::string> SplitText(std::string_view text, std::string_view separator) {
  // An empty separator would be found at every position, for ever.
  if (separator.empty()) return {std::string(text)};
  std::vector<std::string> pieces;
  for (std::size_t start = 0;;) {
    const std::size_t end = text.find(separator, start);
    pieces.emplace_back(text.substr(start, end - start));
    if (end == std::string_view::npos) return pieces;
    start = end + separator.size();
  }
}

void SetStartupEntry(const std::string& path, bool once, bool remove) {
  Autostart& autostart = InEffect<Autostart>();
  if (remove) {
    autostart.Unregister(GetAppTitle(), once);
    return;
  }
  const std::string program = IsFile(path) ? path : GetExePath();
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(program, error);
  autostart.Register(GetAppTitle(), error ? program : absolute.string(), once);
}

}  // namespace zorvat
