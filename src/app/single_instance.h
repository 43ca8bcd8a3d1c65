#pragma once
// The single-instance guard: an exclusive lock on the database the program would open
// (GetDatabaseFile), so every copy that would work on the same data meets the same lock,
// whatever its environment (a shell without the session's variables, su, a cron job) and
// whatever the executable is called. The first copy holds it until the process ends (the system
// lets go of it also when the process is killed).

#include <string>

namespace zorvat {

enum class Instance { First, Second, Unguarded };

struct InstanceClaim {
  Instance instance;
  std::string failure;  // why the database could not be locked (Unguarded)
};

// Takes the lock for the rest of the process. Without a database there is nothing to guard and
// the copy is First: opening it ends the start with the database's message. Unguarded: the
// database is there but could not be locked; the caller must not go on, or two copies could
// run on the same data.
InstanceClaim ClaimSingleInstance();

}  // namespace zorvat
