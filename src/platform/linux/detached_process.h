#pragma once

#include <string>
#include <vector>

namespace zorvat::linux_backend {

// Starts `program` (a path containing "/") with `arguments` (argv[1] onwards) in `folder`
// (empty: the current one), detached in a session of its own. The child is not our child
// for long: an intermediate process starts it and ends at once, so nothing is left to reap
// and it outlives us. True when the program's image was executed; false, with errno set,
// when it could not be, including a folder that cannot be entered. `standardInput`, where one
// is given, becomes the program's standard input.
bool StartDetached(const std::string& program, const std::vector<std::string>& arguments, const std::string& folder,
                   int standardInput = -1);

// The first executable regular file named `name` in the folders of $PATH; empty when none.
std::string FindExecutable(const std::string& name);

}  // namespace zorvat::linux_backend
