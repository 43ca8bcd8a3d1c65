#pragma once
// How a release replaces this copy, which depends on how the copy came onto the machine:
// - the system's package manager installed it: the release's package goes to the desktop's
//   installer of packages, which asks for the rights it needs;
// - it was installed into a prefix of its own (`cmake --install --prefix ~/.local`, a portable
//   copy unpacked anywhere): the release's archive is unpacked beside it while the program runs
//   and moved over it once the program has ended, and the program is started again;
// - anything else (a build, say) is only told that a new version exists.

#include <string>

#include "platform/processes.h"

namespace zorvat {

enum class InstallKind { Package, Archive, Build };

struct InstallPlace {
  InstallKind kind = InstallKind::Build;
  // Archive: the prefix the release's archive holds the files of (bin/, libexec/, share/).
  std::string root;
  // The program started again once the new version is in place; empty: none.
  std::string launcher;
};

// The place of the copy whose launcher (`zorvat`) is `launcher`: a package's when the package
// manager lists the file; an archive's when the desktop program lies where an install puts it
// from the launcher's folder; else a build's.
InstallPlace FindInstallPlace(const std::string& launcher);

// Whether the system's package manager lists `path` as a file of an installed package.
bool PackageOwns(const std::string& path);

// The release's file name on the update server for a kind ("Zorvat.deb", "Zorvat.tar.gz");
// empty for a build.
std::string ReleaseFileName(InstallKind kind);

// Why the new version cannot replace this copy by itself, as the user is told after "A new
// version exists."; empty when it can.
std::string WhyNotReplaceable(const InstallPlace& place);

// Unpacks `archive` into a new folder inside `root` (so that putting it in place is a rename on
// the same disk) and returns that folder. Throws Error saying what failed; nothing is left
// behind then.
std::string UnpackRelease(const std::string& archive, const std::string& root);

// Removes `folder` and all in it; what cannot be removed is left to the system's cleaning.
void RemoveUpdateFolder(const std::string& folder);

// Starts the helper that, once this process has ended, moves everything in `unpacked` over
// `root`, removes `unpacked` and starts `launcher` (when not empty). An invalid notice, with
// `unpacked` removed, when the helper could not start.
ExitNotice StartReplacement(const std::string& unpacked, const std::string& root, const std::string& launcher);

// Hands `package` to the desktop's installer of packages. False when the desktop names none.
bool OpenPackageInstaller(const std::string& package);

}  // namespace zorvat
