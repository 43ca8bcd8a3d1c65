/*
 * Finds how this copy was installed and carries out the replacement that fits it. A launcher
 * listed by dpkg-query marks a package, whose file goes to the opener once xdg-mime names a
 * handler for it. A prefix copy has its archive unpacked by tar into a private folder inside the
 * prefix, then a /bin/sh helper started to run after exit moves the files over. FindInstallPlace
 * feeds WhyNotReplaceable and ReleaseFileName, and UnpackRelease comes before StartReplacement,
 * which removes its folder when the helper cannot start.
 */
#include "core/net/update_install.h"

#include <filesystem>
#include <system_error>
#include <vector>

#include "core/error.h"
#include "core/settings/paths.h"
#include "core/settings/version.h"
#include "core/text.h"
#include "platform/backends.h"
#include "platform/files.h"
#include "platform/program_opener.h"

namespace zorvat {
namespace {

namespace fs = std::filesystem;

// The helper's whole work, run by /bin/sh with the unpacked folder, the prefix and the program
// to start again as $1, $2 and $3 (never spliced into the text). It waits for the end of its
// input, which comes when the program has ended; each file then takes its place by a rename,
// so a program still running from an old file keeps it whole.
constexpr char kReplaceScript[] = R"(cat >/dev/null
cd "$1" || exit 1
if find . -mindepth 1 -type d -exec mkdir -p "$2/{}" \; && find . ! -type d -exec mv -f {} "$2/{}" \;
then echo "zorvat: the new version is in place in $2" >&2
else echo "zorvat: the new version could not be put in place in $2 entirely" >&2
fi
cd / && rm -rf "$1"
[ -z "$3" ] || exec "$3" </dev/null
)";

std::string DesktopProgramOfPrefix(const std::string& launcher) {
  return (fs::path(launcher).parent_path() / ZORVAT_LIBEXEC_FROM_BIN / kDesktopProgram).string();
}

}  // namespace

bool PackageOwns(const std::string& path) {
  std::vector<std::string> candidates{path};
  // With /bin a link to /usr/bin the package database may list either spelling.
  if (path.starts_with("/usr/")) candidates.push_back(path.substr(4));
  // For "/usr/bin/zorvat" the candidates are that path and "/bin/zorvat", since substr(4) keeps
  // the slash; the first candidate that dpkg-query exits 0 for decides.
  for (const std::string& candidate : candidates) {
    if (RunAndWait("dpkg-query", {"--search", "--", candidate}).status == 0) return true;
  }
  return false;
}

InstallPlace FindInstallPlace(const std::string& launcher) {
  InstallPlace place;
  place.launcher = launcher;
  // No launcher gives a Build place: the build message from WhyNotReplaceable and an empty release
  // name.
  if (launcher.empty()) return place;
  std::error_code error;
  // Ownership is tested first, so a packaged copy with the desktop program beside it still counts
  // as a Package.
  if (PackageOwns(launcher)) {
    place.kind = InstallKind::Package;
  } else if (fs::is_regular_file(DesktopProgramOfPrefix(launcher), error)) {
    place.kind = InstallKind::Archive;
    // A path ending in ".." normalizes with a trailing slash, which the loop below strips; a bare
    // "/" is kept.
    place.root = (fs::path(launcher).parent_path() / ZORVAT_PREFIX_FROM_BIN).lexically_normal().string();
    while (place.root.size() > 1 && place.root.back() == '/') place.root.pop_back();
  }
  return place;
}

std::string ReleaseFileName(InstallKind kind) {
  switch (kind) {
    case InstallKind::Package:
      return GetAppTitle() + ".deb";
    case InstallKind::Archive:
      return GetAppTitle() + ".tar.gz";
    case InstallKind::Build:
      break;
  }
  // A Build, or any value outside the three, ends with the empty name.
  return {};
}

std::string WhyNotReplaceable(const InstallPlace& place) {
  switch (place.kind) {
    case InstallKind::Package:
      return {};
    case InstallKind::Archive:
      if (!CheckWritable(place.launcher) && !CheckWritable(DesktopProgramOfPrefix(place.launcher))) return {};
      return "This user cannot write to " + place.root + ": install it there as the user who installed this copy.";
    case InstallKind::Build:
      break;
  }
  return "This copy is a build: build the new version from its sources.";
}

std::string UnpackRelease(const std::string& archive, const std::string& root) {
  std::error_code error;
  const fs::path folder = MakeUniquePrivateFolder(root, ".zorvat-update-", error);
  if (error) throw Error("no folder for the new version in " + root + ": " + error.message());
  // --no-same-owner gives the files to the current user, and --no-overwrite-dir leaves the
  // metadata of existing folders alone.
  const ProgramRun tar = RunAndWait("tar", {"--extract", "--gzip", "--no-same-owner", "--no-overwrite-dir", "--file",
                                            archive, "--directory", folder.string()});
  if (tar.status != 0) {
    // Removed before throwing, so a failed unpack leaves nothing in the prefix; tar's error
    // output, or a fixed text when it is empty, goes into the message.
    RemoveUpdateFolder(folder.string());
    throw Error("the new version could not be unpacked from " + archive + ": " +
                std::string(TrimControls(tar.errors.empty() ? "tar did not run" : tar.errors)));
  }
  return folder.string();
}

void RemoveUpdateFolder(const std::string& folder) {
  std::error_code ignored;
  fs::remove_all(folder, ignored);
}

ExitNotice StartReplacement(const std::string& unpacked, const std::string& root, const std::string& launcher) {
  // The words after the script become $0 ("zorvat-update") and $1 to $3, so paths with spaces or
  // quotes reach the script whole.
  ExitNotice notice = StartAfterExit("/bin/sh", {"-c", kReplaceScript, "zorvat-update", unpacked, root, launcher});
  // No helper will run to remove the unpacked folder, so it goes here.
  if (!notice.Valid()) RemoveUpdateFolder(unpacked);
  return notice;
}

bool OpenPackageInstaller(const std::string& package) {
  const ProgramRun query = RunAndWait("xdg-mime", {"query", "default", "application/vnd.debian.binary-package"});
  // A failed query or an empty answer means no handler, and the checker then tells the user where
  // the package was saved.
  if (query.status != 0 || TrimControls(query.output).empty()) return false;
  return InEffect<ProgramOpener>().OpenFile(package, "", fs::path(package).parent_path().string());
}

}  // namespace zorvat
