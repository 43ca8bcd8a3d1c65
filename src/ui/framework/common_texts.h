// The texts of the standard dialogs and of the base window, as the program shows them.
#pragma once

#include <QString>
#include <string_view>

namespace zorvat {

// A text of the program (UTF-8 in the sources, or made from them in the core) as the windows
// show it.
inline QString Text(const char* utf8) { return QString::fromUtf8(utf8); }
inline QString Text(std::string_view utf8) {
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

}  // namespace zorvat

namespace zorvat::texts {

// Captions of the standard dialogs.
inline constexpr char kWarningTitle[] = "هشدار";
inline constexpr char kErrorTitle[] = "خطا";
inline constexpr char kInformationTitle[] = "اطلاع";
inline constexpr char kConfirmationTitle[] = "تائيد";
// Their buttons.
inline constexpr char kYes[] = "بله";
inline constexpr char kNo[] = "خير";
inline constexpr char kOK[] = "تائيد";
inline constexpr char kCancel[] = "انصراف";
inline constexpr char kAbort[] = "خروج";
inline constexpr char kRetry[] = "سعي مجدد";
inline constexpr char kIgnore[] = "ادامه";
inline constexpr char kAll[] = "همه";
inline constexpr char kNoToAll[] = "خير به همه";
inline constexpr char kYesToAll[] = "بله به همه";
inline constexpr char kHelp[] = "راهنما";
// The question when a window with unsaved edits closes: two sentences, one carriage return between.
inline constexpr char kUnsavedData[] = "اطلاعات ذخيره نشده است.";
inline constexpr char kSaveQuestion[] = "آيا مايل به ذخيره اطلاعات هستيد؟";
inline constexpr char kHelpFileMissing[] = "فايل راهنما پيدا نشد. لطفا نرم افزار را دوباره نصب كنيد";
// Said once at start when the help engine cannot be set up; help then opens nothing.
inline constexpr char kHelpUnavailableCaption[] = "Warning!";
inline constexpr char kHelpUnavailable[] = "Unable to view help (*.qch). The help engine could not be set up: ";

// The help window.
inline constexpr char kHelpTitle[] = "راهنمای زروات";
inline constexpr char kHelpContents[] = "فهرست";
inline constexpr char kHelpIndex[] = "نمایه";
inline constexpr char kHelpSearch[] = "جست‌وجو";
inline constexpr char kHelpBack[] = "بازگشت";
inline constexpr char kHelpForward[] = "جلو";
inline constexpr char kHelpHome[] = "صفحهٔ نخست";
inline constexpr char kHelpNoResults[] = "چیزی پیدا نشد.";

// The about window.
inline constexpr char kAboutCaption[] = "درباره ...";
inline constexpr char kAboutDescription[] = "نرم افزار زمان بندي زروات";
inline constexpr char kAboutContact[] = " تماس: ";
inline constexpr char kAboutEmail[] = "ايميل";
inline constexpr char kAboutWebsite[] = "وبسايت ناردیس";
inline constexpr char kAboutPartner[] = "با همكاري";
inline constexpr char kAboutOk[] = "ادامه";
inline constexpr char kAboutHelp[] = "راهنما";

// The lookup dialog.
inline constexpr char kExploreSearch[] = "جستجو";

}  // namespace zorvat::texts
