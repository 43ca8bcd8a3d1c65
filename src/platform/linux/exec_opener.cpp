#include "platform/linux/exec_opener.h"

#include <unistd.h>

#include <filesystem>
#include <system_error>

#include "platform/linux/detached_process.h"
#include "platform/linux/shell_words.h"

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

}  // namespace

bool ExecOpener::OpenAddress(const std::string& address) { return StartOpener(address, {}); }

bool ExecOpener::OpenFile(const std::string& file, const std::string& parameters, const std::string& folder) {
  const std::string program = Absolute(file);
  if (::access(program.c_str(), X_OK) != 0) return StartOpener(program, folder);
  const auto words = SplitShellWords(parameters);
  return words && StartDetached(program, *words, folder);
}

}  // namespace zorvat::linux_backend
