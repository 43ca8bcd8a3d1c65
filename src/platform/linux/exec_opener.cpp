#include "platform/linux/exec_opener.h"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>

#include "platform/linux/detached_process.h"
#include "platform/shell_words.h"

namespace zorvat::linux_backend {
namespace {

// The child changes folder before it executes anything, so a relative name would then
// point elsewhere.
std::string Absolute(const std::string& path) {
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(path, error);
  return error ? path : absolute.string();
}

bool StartOpener(const std::string& target, const std::string& folder) {
  const std::string opener = FindExecutable("xdg-open");
  return !opener.empty() && StartDetached(Absolute(opener), {target}, folder);
}

// By its mode, not by access(): on a folder mounted without execution access() denies X_OK for
// a file that is a program all the same.
bool MarkedExecutable(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) && (status.st_mode & 0111) != 0;
}

}  // namespace

bool ExecOpener::OpenAddress(const std::string& address) { return StartOpener(address, {}); }

bool ExecOpener::OpenFile(const std::string& file, const std::string& parameters, const std::string& folder) {
  const std::string path = Absolute(file);
  if (!MarkedExecutable(path)) return StartOpener(path, folder);
  return StartProgram(path, parameters, folder);
}

bool ExecOpener::StartProgram(const std::string& file, const std::string& parameters, const std::string& folder) {
  const auto words = SplitShellWords(parameters);
  return words && StartDetached(Absolute(file), *words, folder);
}

}  // namespace zorvat::linux_backend
