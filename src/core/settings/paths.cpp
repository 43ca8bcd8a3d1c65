/*
 * Finds where the program's own files live (the executable, settings, data, cache and delivered
 * files) and holds the process-wide application title and help file name. Most paths start from
 * the executable's path, which is the launcher path when one was given and otherwise
 * /proc/self/exe, and from the title, which defaults to the executable's name. Per-user folders
 * come from the XDG base variables or the home folder, and a missing folder is made owner-only.
 * GetDatabaseFile prefers a database beside the executable, then the user's own copy, and copies
 * the delivered database on first use. One mutex guards the title, the help file and the
 * terminating flag.
 */
#include "core/settings/paths.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <vector>

#include "core/error.h"
#include "core/settings/version.h"
#include "platform/files.h"

namespace zorvat {
namespace {

// The version travels inside the executable behind this tag, so the version of any copy of
// the program can be read from its file.
constexpr std::string_view kVersionTag = "ZorvatFileVersion=";
// gnu::used keeps the marker in the executable even if the compiler finds it unread, so
// GetFileVersion(path) can find the tag in any copy.
[[gnu::used]] constexpr char kVersionMarker[] = "ZorvatFileVersion=" ZORVAT_FILE_VERSION;


// The title stays unset until first read, so DefaultTitle runs only when no title was set before.
struct TitleState {
  std::mutex mutex;
  std::optional<std::string> title;
  std::string helpFile;
  // Once set, GetAppTitle returns an empty string, although SetAppTitle still changes the stored
  // title.
  bool terminating = false;
};

TitleState& Title() {
  static TitleState state;
  return state;
}

// "/opt/bin/Zorvat.exe" gives "Zorvat" and "/opt/bin/ZORVAT" gives "Zorvat", since the first
// character keeps its case. Without a '/', rfind's npos plus one is 0 and the whole name is kept.
std::string DefaultTitle() {
  std::string name = GetExePath();
  name = name.substr(name.rfind('/') + 1);
  if (const std::size_t dot = name.rfind('.'); dot != std::string::npos && dot > 0) name.resize(dot);
  for (std::size_t i = 1; i < name.size(); ++i) {
    name[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(name[i])));
  }
  return name;
}

struct Account {
  std::string name;
  std::string home;
};

// Looks up the effective user. Any failure, including a record too big for the 4096-byte buffer,
// gives nothing.
std::optional<Account> CurrentAccount() {
  std::array<char, 4096> buffer{};
  passwd entry{};
  passwd* found = nullptr;
  if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr) {
    return std::nullopt;
  }
  return Account{found->pw_name ? found->pw_name : "", found->pw_dir ? found->pw_dir : ""};
}

std::optional<std::string> HomeDir() {
  // HOME counts only when it holds an absolute path; otherwise the password database's home is
  // used.
  if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') return std::string(home);
  if (auto account = CurrentAccount(); account && !account->home.empty()) return account->home;
  return std::nullopt;
}

// A base folder as the XDG base directories name it: the variable when it holds an absolute path, else
// the home folder's `fallback`; without trailing slashes. Nothing when there is no home folder.
std::optional<std::string> BaseFolder(const char* variable, const char* fallback) {
  std::string folder;
  if (const char* set = std::getenv(variable); set != nullptr && set[0] == '/') {
    folder = set;
  } else if (const auto home = HomeDir()) {
    folder = *home + fallback;
  } else {
    return std::nullopt;
  }
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

// "1.52.0.0" in any spelling of the four numbers, normalised; empty when malformed.
std::string FormatVersion(std::string_view text, bool longForm) {
  std::vector<unsigned long> numbers;
  std::size_t pos = 0;
  while (numbers.size() < 4 && pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos]))) {
    unsigned long value = 0;
    while (pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos]))) {
      value = value * 10 + static_cast<unsigned long>(text[pos++] - '0');
      if (value > 0xFFFF) return {};
    }
    numbers.push_back(value);
    if (pos < text.size() && text[pos] == '.') ++pos;
  }
  if (numbers.size() != 4) return {};
  std::string out;
  for (std::size_t i = 0; i < (longForm ? 4u : 2u); ++i) out += (i ? "." : "") + std::to_string(numbers[i]);
  return out;
}

// Set once at the start, before any thread.
std::string& LauncherPath() {
  // No lock: only UseLauncherPath writes it, before threads start.
  static std::string path;
  return path;
}

}  // namespace

void UseLauncherPath(const std::string& path) {
  // An empty or relative path is ignored, and /proc/self/exe stays in use.
  if (!path.empty() && path.front() == '/') LauncherPath() = path;
}

std::string GetExePath() {
  if (!LauncherPath().empty()) return LauncherPath();
  std::array<char, PATH_MAX> buffer{};
  // readlink does not add a terminator, so n bytes are taken. On failure the path is empty, and
  // GetExeDir then returns empty too.
  const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
  return n > 0 ? std::string(buffer.data(), static_cast<std::size_t>(n)) : std::string();
}

std::string GetExeDir() {
  const std::string path = GetExePath();
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {};
  // "/zorvat" gives "/", not an empty folder.
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string GetAppFile(std::string_view extension) {
  return GetExeDir() + "/" + GetAppTitle() + "." + std::string(extension);
}

namespace {

// An XDG base folder (BaseFolder), made when missing, each level owner-only as the base
// directory specification asks; `fail` gets the error code when there is none or it cannot be.
template <typename Fail>
std::string XdgFolder(const char* variable, const char* underHome, bool& created, Fail fail) {
  // Both callers pass a fail that throws; the code after each fail call depends on it never
  // returning.
  created = false;
  const std::optional<std::string> base = BaseFolder(variable, underHome);
  if (!base) fail(ENOENT);
  const std::string& folder = *base;
  std::error_code ignored;
  // An existing folder is used as it is; only a folder made here is made owner-only.
  if (const auto status = std::filesystem::status(folder, ignored); std::filesystem::exists(status)) {
    if (!std::filesystem::is_directory(status)) fail(ENOTDIR);
    return folder;
  }
  if (const std::error_code error = MakePrivateFolder(folder)) fail(error.value());
  created = true;
  return folder;
}

// An error counts as not being a regular file.
bool IsRegularFile(const std::string& path) {
  std::error_code ignored;
  return std::filesystem::is_regular_file(path, ignored);
}

// Copies the delivered database to `to` for the user alone. A half-written copy never stays,
// and a copy another process made meanwhile is kept, not replaced.
void CopyForUser(const std::string& from, const std::string& to) {
  std::ifstream in(from, std::ios::binary);
  if (!in) throw Error("cannot read the delivered database " + from);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A read error other than reaching the end of the file throws, so a partial database is never
  // copied.
  if (!in.good() && !in.eof()) throw Error("cannot read the delivered database " + from);
  using std::filesystem::perms;
  const std::error_code error = WriteFileAtomically(to, bytes, perms::owner_read | perms::owner_write, ExistingFile::Keep);
  // file_exists means another process made the copy first, and that copy is kept.
  if (error && error != std::errc::file_exists) throw Error("cannot write " + to + ": " + error.message());
}

}  // namespace

std::string GetAppDataDir(bool& created) {
  created = false;
  return XdgFolder("XDG_CONFIG_HOME", "/.config", created, [](int code) {
    throw Error("no folder for the user's settings: " + std::string(std::strerror(code)));
  });
}

// A database beside the executable makes every database lookup use that one.
bool KeepsFilesBesideExecutable() { return IsRegularFile(GetAppFile("dat")); }

std::string GetUserDataDir() {
  bool created = false;
  const std::string base = XdgFolder("XDG_DATA_HOME", "/.local/share", created, [](int code) {
    throw Error("no folder for the user's data: " + std::string(std::strerror(code)));
  });
  const std::string folder = base + "/zorvat";
  // The data files sit in a zorvat subfolder of the XDG data folder, which is made owner-only.
  if (const std::error_code error = MakePrivateFolder(folder)) throw Error("cannot create " + folder + ": " + error.message());
  return folder;
}

namespace {

std::string FindDeliveredFile(const std::string& name) {
  // Looks beside the executable first, then in the share folder relative to it; the first regular
  // file wins.
  for (const std::string& folder : {GetExeDir(), GetExeDir() + "/" ZORVAT_SHARE_FROM_BIN}) {
    if (IsRegularFile(folder + "/" + name)) return folder + "/" + name;
  }
  return {};
}

}  // namespace

std::string GetDeliveredFile(std::string_view extension) {
  return FindDeliveredFile(GetAppTitle() + "." + std::string(extension));
}

std::vector<std::string> GetHolidayFiles() {
  std::vector<std::string> files;
  // The delivered file comes first when present; the user's own file is always listed, even if it
  // does not exist.
  if (std::string delivered = FindDeliveredFile("holidays.txt"); !delivered.empty()) files.push_back(std::move(delivered));
  // The settings folder is shared by every program of the user: the file carries our name.
  files.push_back(GetAppDataDir() + "/" + GetAppTitle() + "-holidays.txt");
  return files;
}

std::vector<std::string> GetDesktopProgramFiles(std::string_view name) {
  const std::string dir = GetExeDir();
  // Both candidates are returned without checking whether they exist.
  return {dir + "/" + std::string(name), dir + "/" ZORVAT_LIBEXEC_FROM_BIN "/" + std::string(name)};
}

std::string GetDeliveredDatabase() {
  const std::string path =
      GetExeDir() + "/" ZORVAT_SHARE_FROM_BIN "/" ZORVAT_DELIVERED_FOLDER "/" + GetAppTitle() + ".dat";
  return IsRegularFile(path) ? path : std::string();
}

namespace {

std::string UserDatabase() { return GetUserDataDir() + "/" + GetAppTitle() + ".dat"; }

}  // namespace

std::string GetDatabaseFile() {
  // The order is the file beside the executable, then the user's copy, then a fresh copy of the
  // delivered database.
  if (KeepsFilesBesideExecutable()) return GetAppFile("dat");
  const std::string own = UserDatabase();
  if (IsRegularFile(own)) return own;
  // Without a delivered copy the missing file is reported when it is opened.
  if (const std::string delivered = GetDeliveredDatabase(); !delivered.empty()) CopyForUser(delivered, own);
  return own;
}

// Returns a message for the user, or empty text when nothing changed or there is no data folder.
std::string KeepUserDatabasePrivate() {
  if (KeepsFilesBesideExecutable()) return {};
  namespace fs = std::filesystem;
  std::string own;
  try {
    own = UserDatabase();
  } catch (const Error&) {
    return {};  // no data folder: the start says so when it opens the database
  }
  std::error_code error;
  const fs::perms now = fs::symlink_status(own, error).permissions();
  // symlink_status makes a link count as not regular, so a link and its target are left alone.
  if (error || !fs::is_regular_file(fs::symlink_status(own, error))) return {};
  constexpr fs::perms kOthers = fs::perms::group_all | fs::perms::others_all;
  if ((now & kOthers) == fs::perms::none) return {};
  // Only group and others' rights are removed; the owner's rights stay.
  fs::permissions(own, kOthers, fs::perm_options::remove, error);
  if (error) return own + " can be read by others and cannot be made the user's alone: " + error.message();
  return own + " was open to others: it is the user's alone now";
}

std::vector<std::string> GetProgramIniFiles() {
  std::string beside = GetExePath();
  const std::size_t slash = beside.rfind('/');
  // "/opt/bin/zorvat.exe" gives "/opt/bin/zorvat.ini" and "<config>/zorvat/zorvat.ini". The dot
  // must come after the first character of the file name, so a dot in a folder name or a leading
  // dot is not cut.
  if (const std::size_t dot = beside.rfind('.'); dot != std::string::npos && dot > slash + 1) beside.resize(dot);
  std::vector<std::string> files{beside + ".ini"};
  files.push_back(GetAppDataDir() + "/zorvat/" + beside.substr(slash + 1) + ".ini");
  return files;
}

std::string GetAppDataDir() {
  bool created = false;
  return GetAppDataDir(created);
}

std::string GetSettingsFileName() { return GetAppDataDir() + "/" + GetAppTitle() + ".ini"; }

std::string GetSecretsFileName() { return GetAppDataDir() + "/" + GetAppTitle() + ".secrets"; }

std::string GetAppCacheDir() {
  const std::optional<std::string> base = BaseFolder("XDG_CACHE_HOME", "/.cache");
  if (!base) throw Error("no folder for the cache: $XDG_CACHE_HOME is not set and the user has no home folder");
  // The cache folder is named here but not created.
  return *base + "/" + GetAppTitle();
}

std::string GetUserAccountName() {
  const auto account = CurrentAccount();
  if (!account) return {};
  // Cut to 252 bytes, then control characters and blanks are trimmed from both ends; a name that
  // is all blanks gives empty text.
  const std::string name = account->name.substr(0, 252);
  const auto keep = [](char c) { return static_cast<unsigned char>(c) > ' ' && c != 0x7F; };
  const auto first = std::find_if(name.begin(), name.end(), keep);
  const auto last = std::find_if(name.rbegin(), name.rend(), keep).base();
  return first < last ? std::string(first, last) : std::string();
}

std::string GetAppTitle() {
  TitleState& state = Title();
  const std::lock_guard lock(state.mutex);
  if (state.terminating) return {};
  // The default is computed once and kept.
  if (!state.title) state.title = DefaultTitle();
  return *state.title;
}

void SetAppTitle(std::string title) {
  TitleState& state = Title();
  const std::lock_guard lock(state.mutex);
  state.title = std::move(title);
}

void SetAppTerminating() {
  TitleState& state = Title();
  const std::lock_guard lock(state.mutex);
  state.terminating = true;
}

std::string GetAppHelpFile() {
  TitleState& state = Title();
  const std::lock_guard lock(state.mutex);
  return state.helpFile;
}

void SetAppHelpFile(std::string name) {
  TitleState& state = Title();
  const std::lock_guard lock(state.mutex);
  state.helpFile = std::move(name);
}

std::string GetFileVersion(bool longForm) {
  return FormatVersion(std::string_view(kVersionMarker).substr(kVersionTag.size()), longForm);
}

std::string GetFileVersion(const std::string& path, bool longForm) {
  std::ifstream in(path, std::ios::binary);
  const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Tries every occurrence of the tag, so a bare tag with no valid version after it is skipped.
  // Each version runs to the next NUL, and a file that cannot be read gives empty text.
  for (std::size_t at = content.find(kVersionTag); at != std::string::npos;
       at = content.find(kVersionTag, at + 1)) {
    const std::size_t start = at + kVersionTag.size();
    const std::size_t end = content.find('\0', start);
    std::string version = FormatVersion(std::string_view(content).substr(start, end - start), longForm);
    if (!version.empty()) return version;
  }
  return {};
}

}  // namespace zorvat
