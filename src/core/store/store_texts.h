#pragma once
// The messages the data module refuses a file or a post with, as the user reads them.

namespace zorvat::texts {

inline constexpr char kInvalidDatabase[] = "فايل اطلاعات نا معتبر است";
inline constexpr char kInvalidDateTime[] = "تاريخ يا ساعت وارد شده معتبر نمي باشد";
inline constexpr char kInvalidSnooze[] = "تعداد ثانيه ها بايد عددي صحيح و برابر يا بزرگتر از صفر باشد";

// A task's repeat rule that cannot run as saved: each names the field the user must change.
inline constexpr char kRepeatEveryTooSmall[] = "فاصله تكرار بايد عددي صحيح و برابر يا بزرگتر از يك باشد";
inline constexpr char kNoWeekDay[] = "براي تكرار هفتگي دست كم يك روز هفته را انتخاب كنيد";
inline constexpr char kInvalidNthWeek[] = "هفته چندم ماه بايد اول، دوم، سوم، چهارم يا آخر باشد";
inline constexpr char kInvalidNthWeekday[] = "روز هفته انتخاب شده براي تكرار ماهانه معتبر نمي باشد";
inline constexpr char kInvalidEndDate[] = "تاريخ پايان تكرار معتبر نمي باشد";
inline constexpr char kEndBeforeStart[] = "تاريخ پايان تكرار نبايد پيش از تاريخ برنامه باشد";
inline constexpr char kNegativeEndTimes[] = "تعداد دفعات اجرا بايد عددي صحيح و برابر يا بزرگتر از صفر باشد";

}  // namespace zorvat::texts
