#include "core/net/update_checker.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

#include "core/error.h"
#include "core/net/stop_signal.h"
#include "core/net/update_signature.h"
#include "core/settings/paths.h"
#include "core/settings/program_ini.h"
#include "core/text.h"
#include "platform/files.h"

namespace zorvat {
namespace {

bool Accepted(int status) { return status >= 200 && status <= 204; }

// The most each answer may hold: a version is a few characters, a signature 64 bytes, and a
// release larger than this is no release of ours. A server that sends more is stopped
// before it can fill the memory.
constexpr std::int64_t kVersionLimit = 4 * 1024;
constexpr std::int64_t kSignatureLimit = 1024;
constexpr std::int64_t kReleaseLimit = 512 * 1024 * 1024;

// The dotted parts without leading zeros; nothing when the text is no dotted whole number.
std::optional<std::vector<std::string_view>> VersionParts(std::string_view text) {
  std::vector<std::string_view> parts;
  while (true) {
    const std::size_t dot = text.find('.');
    std::string_view part = text.substr(0, dot);
    if (part.empty()) return std::nullopt;
    for (const char c : part) {
      if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
    }
    while (part.size() > 1 && part.front() == '0') part.remove_prefix(1);
    parts.push_back(part);
    if (dot == std::string_view::npos) return parts;
    text.remove_prefix(dot + 1);
  }
}

int ComparePart(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  return a.compare(b);
}

// A new folder only this user may enter, in the system's temporary folder.
std::string MakePrivateFolder() {
  const char* const temp = std::getenv("TMPDIR");
  const std::string parent = temp != nullptr && *temp != '\0' ? temp : "/tmp";
  std::error_code error;
  const std::filesystem::path folder = MakeUniquePrivateFolder(parent, "zorvat-update-", error);
  if (error) throw Error("no folder for the update in " + parent + ": " + error.message());
  return folder.string();
}

void SaveRelease(const std::string& path, const std::string& bytes) {
  const std::error_code error = WriteFileAtomically(
      path, bytes, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write, ExistingFile::Keep);
  if (error) throw Error("the update " + path + " could not be written: " + error.message());
}

// The folder a download waits in, gone with this object whatever became of the download.
class DownloadFolder {
 public:
  DownloadFolder() : path_(MakePrivateFolder()) {}
  ~DownloadFolder() { RemoveUpdateFolder(path_); }
  DownloadFolder(const DownloadFolder&) = delete;
  DownloadFolder& operator=(const DownloadFolder&) = delete;
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace

bool IsNewerVersion(std::string_view remote, std::string_view local) {
  const auto theirs = VersionParts(remote);
  if (!theirs) return false;
  const auto ours = VersionParts(local);
  if (!ours) return true;
  for (std::size_t i = 0; i < std::max(theirs->size(), ours->size()); ++i) {
    const std::string_view a = i < theirs->size() ? (*theirs)[i] : "0";
    const std::string_view b = i < ours->size() ? (*ours)[i] : "0";
    if (const int order = ComparePart(a, b); order != 0) return order > 0;
  }
  return false;
}

UpdateChecker::UpdateChecker(MainThread& ui, SecretStore& secrets, UpdateWindows windows, UpdateOptions options)
    : ui_(ui),
      windows_(std::move(windows)),
      options_(std::move(options)),
      stop_(StopSignal::Make()),
      http_(secrets, [this](const std::string& caption, std::string& user, std::string& password) {
        bool accepted = false;
        Show([&] { accepted = windows_.promptCredentials && windows_.promptCredentials(caption, user, password); });
        return accepted;
      }) {
  http_.Timeout = 10000;
  http_.KeepAlive = true;
  http_.KeepAliveTimeout = 120;
}

UpdateChecker::~UpdateChecker() {
  Terminate();
  if (thread_.joinable()) thread_.join();
}

void UpdateChecker::Start() {
  thread_ = std::thread([this] { Execute(); });
}

void UpdateChecker::Terminate() {
  stop_->Request();
  http_.Abort();
}

bool UpdateChecker::Terminated() const { return stop_->Requested(); }

void UpdateChecker::Execute() {
  while (!stop_->Requested()) {
    bool failed = false;
    try {
      CheckForUpdate();
    } catch (...) {
      // A check that failed (the settings could not be written, say) ends the checker quietly.
      failed = true;
    }
    if (stop_->WaitFor(options_.period) || failed) break;
  }
  finished_ = true;
}

bool UpdateChecker::Show(const std::function<void()>& call) { return stop_->Invoke(ui_, call); }

void UpdateChecker::Tell(const std::function<void()>& window) {
  Show([&window] {
    if (window) window();
  });
}

std::string UpdateChecker::BaseAddress() const {
  std::string base(TrimControls(ReadProgramIni("Server", "UP", "")));
  while (!base.empty() && base.back() == '/') base.pop_back();
  return base;
}

std::string UpdateChecker::GetRemoteVersion() {
  const std::string base = BaseAddress();
  if (base.empty()) return {};
  http_.Clear();
  http_.MaxDocumentSize = kVersionLimit;
  if (!http_.GetUrl(base + "/version/" + GetAppTitle())) return {};
  const std::string_view text = TrimControls(http_.DocumentText());
  if (text.size() > 10 || !Accepted(http_.ResultCode)) return {};
  return std::string(text);
}

std::string UpdateChecker::ReleaseAddress() const { return BaseAddress() + "/update/" + ReleaseFileName(place_.kind); }

std::string UpdateChecker::DownloadUpdate() {
  http_.Clear();
  http_.MaxDocumentSize = kReleaseLimit;
  const bool answered = http_.GetUrl(ReleaseAddress());
  if ((!answered || http_.Document.empty()) && !http_.DocumentTooLarge) return {};
  if (answered && Accepted(http_.ResultCode) && http_.Document.size() > 1000) return std::move(http_.Document);
  GiveUp();
  return {};
}

// The caption given back before the problem is told: once the checker stops, no window is shown.
void UpdateChecker::GiveUp() {
  Tell(windows_.endProgress);
  Tell(windows_.showProblem);
  stop_->Request();
}

void UpdateChecker::ProgressChanged() {
  if (http_.DownloadSize < 1) return;
  const auto percent = static_cast<int>(
      std::min<std::int64_t>(100, static_cast<std::int64_t>(http_.Document.size()) * 100 / http_.DownloadSize));
  if (percent == progress_.exchange(percent)) return;
  Show([this, percent] {
    if (windows_.showProgress) windows_.showProgress(percent);
  });
}

// The release's detached signature lies beside it (its address + ".sig", 64 bytes) and covers
// the version the server named as well; the public key is the program INI file's
// "Server"/"Key" in Base64.
bool UpdateChecker::SignatureChecks(const std::string& version, const std::string& release) {
  const std::string key(TrimControls(ReadProgramIni("Server", "Key", "")));
  if (key.empty()) return false;
  http_.Clear();
  http_.MaxDocumentSize = kSignatureLimit;
  if (!http_.GetUrl(ReleaseAddress() + ".sig") || !Accepted(http_.ResultCode)) return false;
  return ReleaseSignatureChecks(key, version, release, http_.Document);
}

// The package is kept where the user can find it again: the installer may be closed unused.
void UpdateChecker::OpenPackage(const std::string& version, const std::string& package) {
  const std::string path = MakePrivateFolder() + "/" + GetAppTitle() + "-" + version + ".deb";
  SaveRelease(path, package);
  Tell(windows_.endProgress);
  if (!OpenPackageInstaller(path)) {
    Show([&] {
      if (windows_.tellNewVersion) {
        windows_.tellNewVersion("Its package is checked and saved as " + path +
                                ": install it with your package manager.");
      }
    });
  }
}

// The archive is unpacked beside the program now, so that anything wrong with it is told while
// the program still runs; only the moves into place wait for its end.
bool UpdateChecker::ReplaceFromArchive(const std::string& archive) {
  std::string unpacked;
  {
    const DownloadFolder folder;
    const std::string path = folder.Path() + "/" + ReleaseFileName(InstallKind::Archive);
    SaveRelease(path, archive);
    unpacked = UnpackRelease(path, place_.root);
  }
  ExitNotice replacement = StartReplacement(unpacked, place_.root, place_.launcher);
  if (!replacement.Valid()) return false;
  const bool shown = Show([&] {
    if (windows_.quitForUpdate) windows_.quitForUpdate(std::move(replacement));
  });
  // Only the program's end stops the checker before that: the new version goes in place then.
  if (!shown) replacement.KeepUntilExit();
  return true;
}

bool UpdateChecker::InstallRelease(const std::string& version, const std::string& release) {
  try {
    if (place_.kind == InstallKind::Package) {
      OpenPackage(version, release);
      return true;
    }
    return ReplaceFromArchive(release);
  } catch (const Error& error) {
    std::fprintf(stderr, "zorvat: the update could not be installed: %s\n", error.what());
    return false;
  }
}

void UpdateChecker::CheckForUpdate() {
  if (BaseAddress().empty()) return;
  const std::string version = GetRemoteVersion();
  if (!IsNewerVersion(version, GetLocalVersion())) return;
  place_ = options_.findPlace ? options_.findPlace() : InstallPlace{};
  if (const std::string why = WhyNotReplaceable(place_); !why.empty()) {
    // The user hears of the version once a run.
    Show([&] {
      if (windows_.tellNewVersion) windows_.tellNewVersion(why);
    });
    stop_->Request();
    return;
  }
  bool yes = false;
  if (!Show([&] { yes = windows_.askToUpdate && windows_.askToUpdate(); }) || !yes) {
    stop_->Request();
    return;
  }
  progress_ = 0;
  http_.OnStatus = [this] { ProgressChanged(); };
  std::string release;
  try {
    release = DownloadUpdate();
  } catch (...) {
    http_.OnStatus = nullptr;
    throw;
  }
  http_.OnStatus = nullptr;
  if (release.empty()) {
    Tell(windows_.endProgress);
    return;
  }
  // The release is used only as the version it was signed for, which is the later one the user
  // was offered; one that cannot be used leaves the program as it was.
  if (!SignatureChecks(version, release) || !InstallRelease(version, release)) {
    GiveUp();
    return;
  }
  stop_->Request();
}

}  // namespace zorvat
