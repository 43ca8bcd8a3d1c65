// The texts of the standard dialogs and of the base form, as the program shows them.
#pragma once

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

}  // namespace zorvat::texts
