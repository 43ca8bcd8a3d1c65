#pragma once
// The embedded Persian family and the substitutes for fonts the machine lacks.

#include <QString>

namespace zorvat {

// The family the windows name for the embedded Persian font, normal and bold.
inline constexpr char kPersianFamily[] = "Nazanin";
// The family the windows' own layouts name.
inline constexpr char kWindowFamily[] = "Tahoma";

// Registers the embedded normal and bold faces once per process, so every window can name
// kPersianFamily while the program runs. Later calls do nothing. A face that cannot be
// registered is left out without a message. Returns whether both faces are registered.
bool RegisterEmbeddedFonts();

// Where the machine has no kWindowFamily, a Persian-capable family stands in for it: a sans
// family of the machine that covers Arabic script, else the embedded one. Returns the family
// that shows text asked for in kWindowFamily.
QString SubstituteMissingFonts();

}  // namespace zorvat
