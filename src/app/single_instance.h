#pragma once
// The single-instance guard: a lock file named "Only one instance of " + the title, in
// $XDG_RUNTIME_DIR. The first copy holds an exclusive lock on it until the process ends (the
// system releases it, also when the process is killed); a second copy of the same executable
// name finds it taken.

#include <string>

namespace zorvat {

// The folder of the lock: $XDG_RUNTIME_DIR when it is an absolute path, otherwise a folder of
// this user's own in the temporary folder ($TMPDIR, by default /tmp), made owner-only.
std::string SingleInstanceFolder();

enum class Instance { First, Second };

// Takes the lock for the rest of the process. Any failure other than finding the lock taken
// counts as First: the program then runs without protection against a second copy.
Instance ClaimSingleInstance(const std::string& title);

}  // namespace zorvat
