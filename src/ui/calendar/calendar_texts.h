// The texts of the calendar window, as the program shows them.
#pragma once

namespace zorvat::texts {

inline constexpr char kCalendarCaption[] = "تقويم";
inline constexpr char kCalendarRunsOf[] = "برنامه هاي روز ";
inline constexpr char kCalendarNoRuns[] = "در اين روز برنامه اي اجرا نمي شود";
inline constexpr char kCalendarTimeColumn[] = "ساعت";
inline constexpr char kCalendarDescriptionColumn[] = "شرح";
inline constexpr char kCalendarClose[] = "بستن";

}  // namespace zorvat::texts
