// The texts of the task editor and of the warning window, as the program shows them.
#pragma once

#include <array>

namespace zorvat::texts {

// The warning window.
inline constexpr char kSnoozeCaption[] = "تعويق";
inline constexpr char kSnoozeContinue[] = "ادامه";
inline constexpr char kSnoozeEdit[] = "ويرايش";
inline constexpr char kSnoozeCancel[] = "لغو";
// "description" in double quotes, then the seconds.
inline constexpr char kSnoozeMessage[] = "\"%s\" بعد از %d ثانيه اجرا خواهد شد";
// The warning as a desktop notification: the description in double quotes, the solar date and
// the clock of the action; and the button that brings the window forward.
inline constexpr char kSnoozeNotice[] = "\"%1\" در تاريخ %2 ساعت %3 اجرا خواهد شد";
inline constexpr char kSnoozeShow[] = "نمايش";
// The button that puts the action off, and its menu: how much later it comes. The numbers
// are shown in the digits the windows use.
inline constexpr char kSnoozeLater[] = "بعدا";
inline constexpr char kSnoozeLater10[] = "10 دقيقه ديگر";
inline constexpr char kSnoozeLater30[] = "30 دقيقه ديگر";
inline constexpr char kSnoozeLaterHour[] = "يك ساعت ديگر";

// Messages of the runners: an action that did not take place (in a plain box captioned with
// the program's title), a wake timer the system refuses, one-time tasks whose moment went by.
inline constexpr char kActionFailed[] = "فعاليت مورد نظر انجام نشد";
inline constexpr char kWakeRefused[] =
    "سيستم اجازه تنظيم زمان روشن شدن را به اين نرم افزار نمي دهد؛ برنامه هاي \"روشن\" سيستم را روشن نخواهند كرد.";
inline constexpr char kMissedTasks[] = "زمان اين برنامه ها در حالي كه نرم افزار بسته يا سيستم خاموش بود گذشت و اجرا نشدند:";
// Repeating tasks past the end their rule sets (a last date, a number of runs): their rows go.
inline constexpr char kEndedTasks[] = "اين برنامه ها به پايان تكرار خود رسيدند و حذف شدند:";

// The task editor.
inline constexpr char kNewTaskCaption[] = "برنامه زمان بندي جديد";
inline constexpr char kDesLabel[] = "عنوان";
inline constexpr char kSchTypeCaption[] = " تکرار ";
// Items in the order of the repeat codes 1 to 4.
inline constexpr std::array<const char*, 4> kSchTypeItems{"يك بار", "هر روز", "هر ماه", "هر سال"};
inline constexpr char kDateLabel[] = "تاريخ";
inline constexpr char kTimeLabel[] = "ساعت";
inline constexpr char kTaskTypeCaption[] = " نوع برنامه ";
// Items in the order of the action codes 1 to 10.
inline constexpr std::array<const char*, 10> kTaskTypeItems{"روشن", "ريستارت", "خاموش", "قفل", "استند باي", "هايبرنيت", "لاگ آف", "مانيتور خاموش", "اجراي برنامه", "ريبوت مودم"};
inline constexpr char kProgPathLabel[] = "مسير برنامه";
inline constexpr char kBrowse[] = "...";
inline constexpr char kProgParamLabel[] = "پارامتر ها";
inline constexpr char kEditorOK[] = "تائيد";
inline constexpr char kEditorApply[] = "اعمال";
inline constexpr char kEditorCancel[] = "انصراف";
inline constexpr char kPowerOnHint[] = "گزينه \"روشن\"، سيستم را از حالت استند باي و يا هايبرنيت روشن ميكند";
inline constexpr char kBrowseTitle[] = "فايل مورد نظر را انتخاب كنيد";
inline constexpr char kBrowseFilterName[] = "فايلهاي اجرايي";

}  // namespace zorvat::texts
