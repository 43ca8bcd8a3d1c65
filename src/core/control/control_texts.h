#pragma once
// What the command line says when it refuses a command, as the user reads it. Each message
// follows the argument it is about ("--time \"25:00\": ..."), so it names no argument itself.

namespace zorvat::texts {

inline constexpr char kUnknownCommand[] = "فرمان شناخته نشد";
inline constexpr char kUnknownOption[] = "گزينه براي اين فرمان شناخته نشد";
inline constexpr char kMissingArgument[] = "مقداري براي آن داده نشده است";
inline constexpr char kExtraArgument[] = "بيش از آنچه فرمان مي خواهد داده شده است";
inline constexpr char kUnknownAction[] = "نوع برنامه شناخته نشد";
inline constexpr char kNotANumber[] = "بايد عددي صحيح و بزرگتر از صفر باشد";
inline constexpr char kUnknownWeekday[] = "روز هفته شناخته نشد";
inline constexpr char kUnknownUnit[] = "واحد تكرار بايد days، weeks، months يا years باشد";
inline constexpr char kConflictingRepeat[] = "با نوع تكرار ديگري كه داده شده است نمي خواند";
inline constexpr char kRepeatOfOnce[] = "براي برنامه يك بار معنا ندارد";
inline constexpr char kProgramNotRun[] = "فقط براي اجراي برنامه است";
inline constexpr char kNoProgram[] = "براي اجراي برنامه مسير برنامه لازم است";
// The days of a cycle (--on): numbers and ranges.
inline constexpr char kInvalidCycleDays[] = "روزهاي چرخه بايد شماره روز يا بازه اي مانند 1-4 باشند، جدا شده با ويرگول";
inline constexpr char kOnlyWithCycle[] = "فقط همراه با --cycle معنا دارد";
inline constexpr char kUnknownWorkWeek[] = "روزهاي كاري بايد sat-wed يا sat-thu باشد";
inline constexpr char kUnknownPage[] = "صفحه بايد settings، schedule يا support باشد";
inline constexpr char kNotUtf8[] = "متن آن UTF-8 معتبر نمي باشد";
inline constexpr char kUnclosedQuote[] = "علامت نقل قولي در آن باز مانده و بسته نشده است";
inline constexpr char kProgramNotFound[] = "برنامه يا فايلي با اين نام پيدا نشد";
inline constexpr char kNoSuchTask[] = "برنامه اي با اين شماره وجود ندارد";
// Reading an export back.
inline constexpr char kNotAnExport[] = "اين فايل، فايل خروجي برنامه نمي باشد";
inline constexpr char kLaterExportFormat[] = "اين فايل با نسخه جديدتر برنامه ساخته شده است و خوانده نمي شود";
inline constexpr char kMalformedExport[] = "محتواي فايل معتبر نمي باشد";
inline constexpr char kUnknownRepeat[] = "نوع تكرار شناخته نشد";
inline constexpr char kUnknownWorkDays[] = "روزهاي كاري بايد all، sat-wed يا sat-thu باشد";
inline constexpr char kUnknownMonthNames[] = "نام ماه ها بايد iranian يا dari باشد";
// A text of the file with a character that is no text (a line break, a tab, an escape).
inline constexpr char kControlCharacterInText[] = "نويسه كنترلي در اين متن پذيرفته نمي شود";
// The modem's host would change, but the password kept for the old host could not be removed.
inline constexpr char kModemPasswordKept[] = "ميزبان مودم تغيير نكرد، زيرا گذرواژه ذخيره شده براي ميزبان پيشين پاك نشد";
inline constexpr char kFileNotRead[] = "فايل خوانده نشد";
inline constexpr char kFileNotWritten[] = "فايل نوشته نشد";
inline constexpr char kFileExists[] = "اين فايل وجود دارد؛ براي جايگزيني آن گزينه --force را هم بدهيد";
inline constexpr char kExportOverDatabase[] = "اين فايل، فايل اطلاعات برنامه است و خروجي جاي آن نوشته نمي شود";
// Commands that need the running program when none runs.
inline constexpr char kNeedsRunningCopy[] = "اين فرمان فقط با برنامه در حال اجرا ممكن است";
// A copy holds the data but does not answer on the session bus; what the bus said follows.
inline constexpr char kProgramNotAnswering[] = "برنامه در حال اجراست ولي به فرمان پاسخ نمي دهد: ";
// The copy that answers on the session bus works on another database than the command's; the
// file it works on follows.
inline constexpr char kAnotherDatabase[] = "برنامه در حال اجرا با فايل اطلاعات ديگري كار مي كند و فرمان به آن داده نشد: ";
// The running program refuses a change while its own window is changing the tasks.
inline constexpr char kTasksBeingEdited[] = "برنامه ها در پنجره برنامه در حال ويرايش است؛ ابتدا آن را ذخيره يا لغو كنيد";
inline constexpr char kSettingsBeingEdited[] = "تنظيمات در پنجره برنامه در حال ويرايش است؛ ابتدا آن را ذخيره يا لغو كنيد";
// `now` does what the tray's actions do, and the tray has no such action.
inline constexpr char kNotATrayAction[] = "اين نوع برنامه را نمي توان بي درنگ انجام داد";

}  // namespace zorvat::texts
