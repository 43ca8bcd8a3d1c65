#include "app/single_instance.h"

#include <exception>

#include "core/settings/paths.h"
#include "platform/files.h"

namespace zorvat {
namespace {

// Held, and so locked, until the process ends, like the mutex it stands for.
FileLock& HeldLock() {
  static FileLock lock;
  return lock;
}

}  // namespace

InstanceClaim ClaimSingleInstance() {
  std::string database;
  try {
    // The first start of an installed copy makes the user's database here; copies starting
    // together each try, and the first copy made stands.
    database = GetDatabaseFile();
  } catch (const std::exception&) {
    return {Instance::First, {}};
  }
  std::error_code error;
  switch (HeldLock().Acquire(database, error)) {
    case FileLock::Result::Held:
      return {Instance::First, {}};
    case FileLock::Result::Busy:
      return {Instance::Second, {}};
    case FileLock::Result::Failed:
      break;
  }
  if (error == std::errc::no_such_file_or_directory) return {Instance::First, {}};
  return {Instance::Unguarded, "cannot lock " + database + ": " + error.message()};
}

}  // namespace zorvat
