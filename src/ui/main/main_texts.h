// The texts of the main window, its tray menu and its pages, as the program shows them.
#pragma once

namespace zorvat::texts {

// The main window.
inline constexpr char kMainCaption[] = " زروات - نسخه ";
inline constexpr char kPageConfig[] = "تنظيمات";
inline constexpr char kPageSchedule[] = "زمان بندي";
inline constexpr char kPageOffer[] = "پشتيباني/ نظر سنجي/ درباره";

// The tray icon's tip and its menu.
inline constexpr char kTrayTip[] = "Zorvat";
inline constexpr char kMenuSettings[] = "تنظیمات";
inline constexpr char kMenuNewTask[] = "زمان بندی جدید";
inline constexpr char kMenuTaskList[] = "لیست زمان بندیها";
inline constexpr char kMenuActions[] = "اجرای عملیات";
inline constexpr char kMenuAbout[] = "درباره ...";
inline constexpr char kMenuExit[] = "خروج";
inline constexpr char kMenuShutdown[] = "خاموش";
inline constexpr char kMenuRestart[] = "راه اندازی مجدد";
inline constexpr char kMenuLock[] = "قفل";
inline constexpr char kMenuStandby[] = "انتظار";
inline constexpr char kMenuHibernate[] = "هایبرنیت";
inline constexpr char kMenuLogOff[] = "خروج کاربر";
inline constexpr char kMenuMonitorOff[] = "مانیتور خاموش";
inline constexpr char kMenuModemReboot[] = "ريبوت مودم";
inline constexpr char kMenuHistory[] = "تاريخچه";
inline constexpr char kMenuCalendar[] = "تقويم";

// The support page.
inline constexpr char kOfferName[] = "نام";
inline constexpr char kOfferEmail[] = "ايميل";
inline constexpr char kOfferTel[] = "تلفن";
inline constexpr char kOfferSubject[] = "موضوع";
inline constexpr char kOfferBody[] = "نظر / پيشنهاد";
inline constexpr char kOfferPost[] = "ارسال";
inline constexpr char kOfferAbout[] = "درباره";
inline constexpr char kOfferHelp[] = "راهنما";

// The Schedule tab: the buttons' hints and its questions.
inline constexpr char kTaskNewHint[] = "جديد";
inline constexpr char kTaskDelHint[] = "حذف";
inline constexpr char kTaskEditHint[] = "ويرايش";
inline constexpr char kTaskActiveHint[] = "فعال/غيرفعال";
inline constexpr char kTaskClearHint[] = "حذف همه";
inline constexpr char kDeleteQuestion[] = "آيا مايل به حذف برنامه زمان بندي هستيد؟";
inline constexpr char kDeleteAllQuestion[] = "آيا مايل به حذف همه برنامه هاي زمان بندي هستيد؟";
inline constexpr char kEditInactive[] = "براي تغيير دادن برنامه جاري، ابتدا آن را فعال كنيد";
inline constexpr char kTaskHistoryHint[] = "تاريخچه";
inline constexpr char kTaskCalendarHint[] = "تقويم";
// The list's column titles.
inline constexpr char kListDescription[] = "شرح";
inline constexpr char kListNextRun[] = "اجراي بعدي";
inline constexpr char kListLastResult[] = "آخرين نتيجه";

// The Settings tab.
inline constexpr char kModemGroup[] = " تنظيمات مودم ";
inline constexpr char kModemModel[] = "مدل مودم";
inline constexpr char kModemUser[] = "نام كاربر";
inline constexpr char kModemDefine[] = "تعريف";
inline constexpr char kModemHost[] = "آدرس مودم";
inline constexpr char kModemTest[] = "تست";
inline constexpr char kModemPass[] = "كلمه عبور";
inline constexpr char kModemReboot[] = "ريبوت";
inline constexpr char kProxyGroup[] = " تنظيمات پراكسي براي آپديت نرم افزار ";
inline constexpr char kProxyServer[] = "سرور";
inline constexpr char kProxyServerHint[] = "مثال: 127.0.0.1:3128";
inline constexpr char kProxyUser[] = "نام کاربري";
inline constexpr char kProxyPass[] = "کلمه عبور";
// Shown in a password field whose stored password could not be read (a locked keyring);
// the reason is its tool tip.
inline constexpr char kSecretUnreadable[] = "كلمه عبور ذخيره شده خوانده نشد";
inline constexpr char kOtherGroup[] = " ساير تنظيمات ";
inline constexpr char kShowAbout[] = "نمايش \"درباره\" هنگام اجراي برنامه";
inline constexpr char kWarningLeadBefore[] = "نمايش پيغام";
inline constexpr char kWarningLeadAfter[] = "ثانيه قبل از خاموش كردن سيستم";
inline constexpr char kWarningLeadHint[] = "براي عدم نمايش پيغام مقدار صفر وارد كنيد";

// The start-with-session box; the original's text names another operating system.
inline constexpr char kLoadAtStartup[] = "اجراي همزمان با ورود به سيستم";
inline constexpr char kRunMinimized[] = "اجرا بصورت مينيمايز";
inline constexpr char kPersianDigits[] = "نمايش اعداد با ارقام فارسي";
// The month names of the same calendar, as Iran and as Afghanistan name them. The official
// holidays stay Iran's whichever names are shown.
inline constexpr char kMonthNames[] = "نام ماه ها";
inline constexpr char kMonthNamesIranian[] = "ايراني";
inline constexpr char kMonthNamesDari[] = "دري";
inline constexpr char kMonthNamesHolidays[] = "تعطيلات رسمي همان تعطيلات ايران است";
inline constexpr char kSettingsOK[] = "تائيد";
inline constexpr char kSettingsCancel[] = "انصراف";
inline constexpr char kSettingsApply[] = "اعمال";

// Sending from the support page, and the update's progress in the caption.
inline constexpr char kUpdateProgress[] = "بروز آوري نرم افزار ";
inline constexpr char kNoInternet[] = "اتصال به اينترنت برقرار نيست";
inline constexpr char kConfirmSend[] = "آيا مايل به ارسال هستيد؟";
inline constexpr char kOfferSending[] = "در حال ارسال ...";
inline constexpr char kOfferSent[] = "ارسال شد";

// The start, where it cannot go on as it should; each is followed by what failed and why.
inline constexpr char kStartCaption[] = "هشدار";
inline constexpr char kDataLockFailed[] =
    "قفل اطلاعات برنامه گرفته نشد و ممكن است نسخه ديگري از برنامه با همين اطلاعات در حال اجرا باشد. برنامه بسته مي شود: ";
inline constexpr char kConfigFolderUnusable[] = "پوشه تنظيمات كاربر قابل استفاده نيست. برنامه بسته مي شود: ";
inline constexpr char kSettingsNotWritable[] =
    "فايل تنظيمات قابل نوشتن نيست؛ برنامه اجرا مي شود اما تغيير تنظيمات ذخيره نمي شود: ";
inline constexpr char kStartFailed[] = "اجراي برنامه ممكن نشد: ";

}  // namespace zorvat::texts
