#pragma once
// UpdateChecker: asks the update server for a newer version at start and every two hours, on a
// thread of its own. A newer version is offered to the user; on Yes the release made for the
// way this copy was installed (update_install.h) is downloaded and, once its signature for the
// version offered checks, handed to the desktop's package installer, or unpacked to replace
// the program when it has ended. A release that cannot be had, checked or unpacked is an update
// problem, and the program goes on.
// The server's base address is the program INI file's "Server"/"UP"; without it nothing is
// ever sent.

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include "core/net/update_http_client.h"
#include "core/net/update_install.h"
#include "platform/processes.h"

namespace zorvat {

class MainThread;
class StopSignal;

// What the checker shows; each runs on the UI thread while the checker waits for it.
struct UpdateWindows {
  // "A new version exists." ... Yes: true.
  std::function<bool()> askToUpdate;
  // "There is a problem in getting the new version."
  std::function<void()> showProblem;
  // "A new version exists." and what the user can do about it, when this copy cannot.
  std::function<void(const std::string& whatToDo)> tellNewVersion;
  // ShowUpdateProgress: the percentage downloaded, in the main window's caption.
  std::function<void(int percent)> showProgress;
  // The download ended without an installer to run: the caption is given back.
  std::function<void()> endProgress;
  // QuitForUpdate: the program ends in order, as when the user ends it; the new version takes
  // its place once the notice is closed, which should be at the very end of the process.
  std::function<void(ExitNotice replacement)> quitForUpdate;
  // The proxy's credentials, asked with the login dialog.
  CredentialsPrompt promptCredentials;
};

struct UpdateOptions {
  std::chrono::milliseconds period = std::chrono::hours(2);
  // The running version, "major.minor"; empty: any version the server names is newer.
  std::string localVersion;
  // How this copy was installed, which says what a release is for it; asked only once a newer
  // version is offered (it may ask the package manager). Unset: a build's.
  std::function<InstallPlace()> findPlace;
};

class UpdateChecker {
 public:
  UpdateChecker(MainThread& ui, SecretStore& secrets, UpdateWindows windows, UpdateOptions options);
  // Terminate, then waits for the thread, which ends at once.
  ~UpdateChecker();
  UpdateChecker(const UpdateChecker&) = delete;
  UpdateChecker& operator=(const UpdateChecker&) = delete;

  void Start();
  // From any thread: ends the sleep, the request under way and any wait for the windows.
  void Terminate();
  bool Terminated() const;
  bool Finished() const { return finished_; }

  // One check, on the calling thread.
  void CheckForUpdate();
  std::string GetRemoteVersion();
  std::string GetLocalVersion() const { return options_.localVersion; }
  // The release, or nothing when it could not be had.
  std::string DownloadUpdate();
  int Progress() const { return progress_; }

 private:
  void Execute();
  std::string BaseAddress() const;
  bool Show(const std::function<void()>& call);
  void Tell(const std::function<void()>& window);
  std::string ReleaseAddress() const;
  bool SignatureChecks(const std::string& version, const std::string& release);
  // Hands the checked release on; false when that failed and the user was not told.
  bool InstallRelease(const std::string& version, const std::string& release);
  void OpenPackage(const std::string& version, const std::string& package);
  bool ReplaceFromArchive(const std::string& archive);
  void ProgressChanged();
  // An update that could not be had: the caption back, the problem message, no more checks.
  void GiveUp();

  MainThread& ui_;
  UpdateWindows windows_;
  UpdateOptions options_;
  std::shared_ptr<StopSignal> stop_;
  InstallPlace place_;
  UpdateHttpClient http_;
  std::atomic<int> progress_{0};
  std::atomic<bool> finished_{false};
  std::thread thread_;
};

// Whether `remote` names a later version than `local`: both are dotted whole numbers, compared
// part by part, a missing part counting as 0 (1.100 > 1.52 > 1.6 = 1.6.0). A remote text that
// is no such number is never newer; any such number is newer than an empty local version.
bool IsNewerVersion(std::string_view remote, std::string_view local);

}  // namespace zorvat
