#pragma once
// The month names the user reads, Iranian or Dari, put into the program's texts where they are
// shown. What is stored (a task's description, the history) and written for programs (JSON, an
// export) keeps the Iranian names it was written with.

#include <cstdint>
#include <string>
#include <string_view>

#include "core/calendar/date_strings.h"

namespace zorvat {

// The naming whose code Config.MonthNames stores; a code of none is the Iranian names.
MonthNaming MonthNamingOfCode(std::int64_t code);

// A text of the program's own, written with the Iranian month names (a task's description, a
// notice), with its months named as `naming` names them. A name changes only where it stands as
// a word of its own, bounded by the text's ends, blanks, punctuation or digits: never inside
// another word ("دي" in "روزهاي" or "ميلادي"), and never inside double quotes, where a
// description holds a program's path (OutsideQuotes).
std::string WithMonthNames(std::string_view text, MonthNaming naming);

}  // namespace zorvat
