// The texts of the warning window and of the notices of runs, as the program shows them.
#pragma once

namespace zorvat::texts {

// The warning window.
inline constexpr char kWarningWindowCaption[] = "تعويق";
inline constexpr char kWarningContinue[] = "ادامه";
inline constexpr char kWarningEdit[] = "ويرايش";
inline constexpr char kWarningCancel[] = "لغو";
// "description" in double quotes, then the seconds.
inline constexpr char kWarningMessage[] = "\"%s\" بعد از %d ثانيه اجرا خواهد شد";
// The warning as a desktop notification: the description in double quotes, the solar date and
// the clock of the action; and the button that brings the window forward.
inline constexpr char kWarningNotice[] = "\"%1\" در تاريخ %2 ساعت %3 اجرا خواهد شد";
inline constexpr char kWarningShow[] = "نمايش";
// The button that puts the action off, and its menu: how much later it comes. The numbers
// are shown in the digits the windows use.
inline constexpr char kWarningLater[] = "بعدا";
inline constexpr char kWarningLater10[] = "10 دقيقه ديگر";
inline constexpr char kWarningLater30[] = "30 دقيقه ديگر";
inline constexpr char kWarningLaterHour[] = "يك ساعت ديگر";

// Messages of the runners: an action that did not take place (in a plain box captioned with
// the program's title), a wake timer the system refuses, one-time tasks whose moment went by.
inline constexpr char kActionFailed[] = "فعاليت مورد نظر انجام نشد";
inline constexpr char kWakeRefused[] =
    "سيستم اجازه تنظيم زمان روشن شدن را به اين نرم افزار نمي دهد؛ برنامه هاي \"روشن\" سيستم را روشن نخواهند كرد.";
inline constexpr char kMissedTasks[] =
    "زمان اين برنامه ها در حالي كه نرم افزار بسته يا سيستم خاموش بود گذشت و اجرا نشدند:";
// Repeating tasks past the end their rule sets (a last date, a number of runs): their rows go.
inline constexpr char kEndedTasks[] = "اين برنامه ها به پايان تكرار خود رسيدند و حذف شدند:";

}  // namespace zorvat::texts
