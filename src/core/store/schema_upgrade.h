#pragma once
// The schema's version, kept in the file's PRAGMA user_version. A file of an older version is
// brought to ours when it is opened; a later one belongs to a newer program and is refused.

#include "core/store/sqlite.h"

namespace zorvat {

// Version 0: the first delivered schema. Version 1: Tasks holds the repeat rule's columns and
// SchType takes the codes 1 to 7. Version 2: the History table. Version 3: Config.PersianDigits,
// Tasks.CatchUp and Tasks.PostponedTo. Version 4: Tasks.RuleSince and Config.LastTaskID. Version 5:
// SchType takes 8 (a cycle of days) with Tasks.CycleLength and Tasks.CycleDays, and
// Config.MonthNames.
inline constexpr int kSchemaVersion = 5;

// Brings the file to kSchemaVersion in one write transaction: either every step is in the
// file or none is. Throws InvalidDatabaseError, the file as it was, when its version is later
// than ours (or no version at all) or when a step fails; the detail names the file, the
// versions and the failure.
void UpgradeSchema(const Connection& connection);
// The file is of an earlier version than ours: UpgradeSchema would change it.
bool SchemaIsOlder(const Connection& connection);

}  // namespace zorvat
