#pragma once
// TAutoUpdate: asks the update server for a newer version at start and every two hours, on a
// thread of its own. A newer version is offered to the user; on Yes the installer is
// downloaded, run once its signature for the version offered checks, and the program ends so
// that it can be replaced; an installer that cannot be run is an update problem, and the
// program goes on.
// The server's base address is the program INI file's "Server"/"UP"; without it nothing is
// ever sent.

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include "core/net/my_http.h"

namespace zorvat {

class MainThread;
class StopSignal;

// What the checker shows; each runs on the UI thread while the checker waits for it.
struct UpdateWindows {
  // "A new version exists." ... Yes: true.
  std::function<bool()> askToUpdate;
  // "There is a problem in getting the new version."
  std::function<void()> showProblem;
  // A copy the package manager installed: the user is told to update it there.
  std::function<void()> tellPackageManager;
  // ShowUpdateProgress: the percentage downloaded, in the main window's caption.
  std::function<void(int percent)> showProgress;
  // The download ended without an installer to run: the caption is given back.
  std::function<void()> endProgress;
  // QuitForUpdate: the program ends in order, as when the user ends it.
  std::function<void()> quitForUpdate;
  // The proxy's credentials, asked with the login dialog.
  CredentialsPrompt promptCredentials;
};

struct UpdateOptions {
  std::chrono::milliseconds period = std::chrono::hours(2);
  // The running version, "major.minor"; empty: any version the server names is newer.
  std::string localVersion;
  // Whether this copy may replace itself: a build or a portable copy, not one that the system's
  // package manager installed.
  bool replaceable = true;
};

class TAutoUpdate {
 public:
  TAutoUpdate(MainThread& ui, SecretStore& secrets, UpdateWindows windows, UpdateOptions options);
  // Terminate, then waits for the thread, which ends at once.
  ~TAutoUpdate();
  TAutoUpdate(const TAutoUpdate&) = delete;
  TAutoUpdate& operator=(const TAutoUpdate&) = delete;

  void Start();
  // From any thread: ends the sleep, the request under way and any wait for the windows.
  void Terminate();
  bool Terminated() const;
  bool Finished() const { return FFinished; }

  // One check, on the calling thread.
  void CheckForUpdate();
  std::string GetRemoteVersion();
  std::string GetLocalVersion() const { return FOptions.localVersion; }
  // The installer, or nothing when it could not be had.
  std::string DownloadUpdate();
  int Progress() const { return FProgress; }

 private:
  void Execute();
  std::string BaseAddress() const;
  bool Show(const std::function<void()>& call);
  void Tell(const std::function<void()>& window);
  bool SignatureChecks(const std::string& version, const std::string& installer);
  bool RunInstaller(const std::string& installer);
  void ProgressChanged();
  // An update that could not be had: the caption back, the problem message, no more checks.
  void GiveUp();

  MainThread& FUI;
  UpdateWindows FWindows;
  UpdateOptions FOptions;
  std::shared_ptr<StopSignal> FStop;
  TMyHTTP FHTTP;
  std::atomic<int> FProgress{0};
  std::atomic<bool> FFinished{false};
  std::thread FThread;
};

// Whether `remote` names a later version than `local`: both are dotted whole numbers, compared
// part by part, a missing part counting as 0 (1.100 > 1.52 > 1.6 = 1.6.0). A remote text that
// is no such number is never newer; any such number is newer than an empty local version.
bool IsNewerVersion(std::string_view remote, std::string_view local);

}  // namespace zorvat
