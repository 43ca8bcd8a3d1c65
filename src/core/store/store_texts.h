#pragma once
// The store's texts as the user reads them: the messages the data module refuses a file or a
// post with, and the words of the history.

namespace zorvat::texts {

inline constexpr char kInvalidDatabase[] = "فايل اطلاعات نا معتبر است";
// The file is whole, but its folder (or the file itself) cannot be written.
inline constexpr char kDatabaseNotWritable[] = "پوشه فايل اطلاعات قابل نوشتن نيست";
// A post the disk had no room for; nothing of it was written.
inline constexpr char kDiskFull[] = "فضاي ديسك پر است و اطلاعات ذخيره نشد";
inline constexpr char kInvalidDateTime[] = "تاريخ يا ساعت وارد شده معتبر نمي باشد";
inline constexpr char kInvalidWarningLead[] = "تعداد ثانيه ها بايد عددي صحيح و برابر يا بزرگتر از صفر باشد";
// A one-time task whose moment has already come when it is saved.
inline constexpr char kPastOnceMoment[] = "زمان اين برنامه يك بار گذشته است؛ تاريخ و ساعتي پس از اكنون وارد كنيد";

// A task's repeat rule that cannot run as saved: each names the field the user must change.
inline constexpr char kRepeatEveryTooSmall[] = "فاصله تكرار بايد عددي صحيح و برابر يا بزرگتر از يك باشد";
inline constexpr char kNoWeekDay[] = "براي تكرار هفتگي دست كم يك روز هفته را انتخاب كنيد";
inline constexpr char kInvalidNthWeek[] = "هفته چندم ماه بايد اول، دوم، سوم، چهارم يا آخر باشد";
inline constexpr char kInvalidNthWeekday[] = "روز هفته انتخاب شده براي تكرار ماهانه معتبر نمي باشد";
inline constexpr char kInvalidCycleLength[] = "طول چرخه بايد عددي صحيح از 2 تا 60 روز باشد";
inline constexpr char kNoCycleDay[] = "براي تكرار چرخه اي دست كم يك روز از چرخه را انتخاب كنيد";
inline constexpr char kCycleDayBeyondLength[] = "روزهاي چرخه بايد از 1 تا طول چرخه باشند";
inline constexpr char kInvalidEndDate[] = "تاريخ پايان تكرار معتبر نمي باشد";
inline constexpr char kEndBeforeStart[] = "تاريخ پايان تكرار نبايد پيش از تاريخ برنامه باشد";
inline constexpr char kInvalidCatchUp[] = "مدت جبران اجراي از دست رفته بايد عددي صحيح از صفر تا 1440 دقيقه باشد";
// A program path or its parameters with a character that is no text (a line break, a tab, an escape).
inline constexpr char kControlCharacterInProgram[] = "مسير برنامه و پارامتر ها نبايد نويسه كنترلي داشته باشند";
// A page of the main window to open at start that it does not have.
inline constexpr char kInvalidDefaultTab[] = "شماره صفحه شروع برنامه معتبر نمي باشد";
inline constexpr char kNegativeEndTimes[] = "تعداد دفعات اجرا بايد عددي صحيح و برابر يا بزرگتر از صفر باشد";

// The history's results and the header of its exported file, as the user reads them.
inline constexpr char kHistoryPerformed[] = "انجام شد";
inline constexpr char kHistoryFailed[] = "ناموفق";
inline constexpr char kHistoryMissed[] = "از دست رفت";
inline constexpr char kHistoryCancelled[] = "لغو شد";
inline constexpr char kHistoryContinued[] = "ادامه يافت";
inline constexpr char kHistoryEdited[] = "ويرايش شد";
inline constexpr char kHistoryPostponed[] = "به تعويق افتاد";
inline constexpr char kHistoryDateColumn[] = "تاريخ";
inline constexpr char kHistoryTimeColumn[] = "ساعت";
inline constexpr char kHistoryTaskColumn[] = "شماره برنامه";
inline constexpr char kHistoryDescriptionColumn[] = "شرح";
inline constexpr char kHistoryActionColumn[] = "عمل";
inline constexpr char kHistoryResultColumn[] = "نتيجه";
inline constexpr char kHistoryReasonColumn[] = "علت";

}  // namespace zorvat::texts
