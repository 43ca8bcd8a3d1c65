#pragma once
// Why an action did not take place, where the system itself gave no reason.

namespace zorvat::texts {

inline constexpr char kActionNotPermitted[] = "سيستم اجازه اين كار را نمي دهد";
inline constexpr char kActionFailed[] = "سيستم اين كار را انجام نداد";
inline constexpr char kNoDisplayPower[] = "خاموش كردن صفحه نمايش در اين سيستم ممكن نيست";
inline constexpr char kProgramNotStarted[] = "برنامه اجرا نشد: ";
inline constexpr char kModemNoAnswer[] = "مودم به فرمان راه اندازي مجدد پاسخ نداد";

}  // namespace zorvat::texts
