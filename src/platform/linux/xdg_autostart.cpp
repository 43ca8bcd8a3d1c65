#include "platform/linux/xdg_autostart.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/files.h"
#include "platform/linux/desktop_entry.h"

namespace zorvat::linux_backend {
namespace {

std::string AbsoluteEnv(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && value[0] == '/' ? std::string(value) : std::string();
}

std::string MachineFolder() {
  std::string dirs = AbsoluteEnv("XDG_CONFIG_DIRS");
  dirs = dirs.substr(0, dirs.find(':'));
  return (dirs.empty() ? std::string("/etc/xdg") : dirs) + "/autostart";
}

std::string UserFolder() {
  if (std::string config = AbsoluteEnv("XDG_CONFIG_HOME"); !config.empty()) return config + "/autostart";
  if (std::string home = AbsoluteEnv("HOME"); !home.empty()) return home + "/.config/autostart";
  std::array<char, 4096> buffer{};
  passwd entry{};
  passwd* found = nullptr;
  if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr) return {};
  return std::string(found->pw_dir) + "/.config/autostart";
}

std::string FileName(const std::string& name, bool once) { return name + (once ? "-once" : "") + ".desktop"; }

// A start with the session goes to the tray, not in front of whatever the user opens first.
// A run-once entry removes itself before it starts the program, so it runs at the next
// log-in only. The paths travel as arguments of the fixed script, never inside it.
std::string Content(const std::string& name, const std::string& program, bool once, const std::string& entryPath) {
  const std::vector<std::string> argv =
      once ? std::vector<std::string>{"/bin/sh", "-c", "rm -f -- \"$0\"; exec \"$@\"", entryPath, program, "--minimized"}
           : std::vector<std::string>{program, "--minimized"};
  return "[Desktop Entry]\nType=Application\nName=" + EscapeStringValue(name) + "\nExec=" + ExecValue(argv) + "\n";
}

bool HoldsAlready(const std::string& path, const std::string& content) {
  std::ifstream in(path, std::ios::binary);
  const std::string held((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return in && held == content;
}

// A failed write leaves no torn entry (WriteFileAtomically). An entry that says so already is
// left alone: the program registers at every start and exit, and need not write each time.
bool WriteEntry(const std::string& folder, const std::string& fileName, const std::string& content) {
  if (HoldsAlready(folder + "/" + fileName, content)) return true;
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) return false;
  using std::filesystem::perms;
  const perms mode = perms::owner_read | perms::owner_write | perms::group_read | perms::others_read;
  return !WriteFileAtomically(folder + "/" + fileName, content, mode, ExistingFile::Replace);
}

bool RemoveEntry(const std::string& folder, const std::string& fileName) {
  if (folder.empty() || ::access(folder.c_str(), W_OK | X_OK) != 0) return false;
  return ::unlink((folder + "/" + fileName).c_str()) == 0 || errno == ENOENT;
}

bool ValidName(const std::string& name) { return !name.empty() && name.find('/') == std::string::npos; }

}  // namespace

bool XdgAutostart::Register(const std::string& name, const std::string& program, bool once) {
  if (!ValidName(name)) return false;
  const std::string fileName = FileName(name, once);
  for (const std::string& folder : {MachineFolder(), UserFolder()}) {
    if (!folder.empty() && WriteEntry(folder, fileName, Content(name, program, once, folder + "/" + fileName))) {
      return true;
    }
  }
  return false;
}

bool XdgAutostart::Unregister(const std::string& name, bool once) {
  if (!ValidName(name)) return false;
  const std::string fileName = FileName(name, once);
  return RemoveEntry(MachineFolder(), fileName) || RemoveEntry(UserFolder(), fileName);
}

}  // namespace zorvat::linux_backend
