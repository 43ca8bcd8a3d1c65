// The texts of the month view and the calendar window, as the program shows them.
#pragma once

namespace zorvat::texts {

// The button that opens the month view beside a date field, and the popup it opens.
inline constexpr char kPickDate[] = "انتخاب از تقويم";
inline constexpr char kPreviousMonth[] = "ماه قبل";
inline constexpr char kNextMonth[] = "ماه بعد";
// Before a holiday's name in a day's spoken name.
inline constexpr char kHolidayOf[] = "تعطيل: ";
inline constexpr char kTodayMark[] = "امروز";
// After the number of runs on a day: "۳ اجرا".
inline constexpr char kRunsUnit[] = "اجرا";
// Between the parts of a day's spoken name.
inline constexpr char kPartSeparator[] = "، ";

// The calendar window.
inline constexpr char kCalendarCaption[] = "تقويم";
inline constexpr char kCalendarRunsOf[] = "برنامه هاي روز ";
inline constexpr char kCalendarNoRuns[] = "در اين روز برنامه اي اجرا نمي شود";
inline constexpr char kCalendarTimeColumn[] = "ساعت";
inline constexpr char kCalendarDescriptionColumn[] = "شرح";
inline constexpr char kCalendarClose[] = "بستن";

}  // namespace zorvat::texts
