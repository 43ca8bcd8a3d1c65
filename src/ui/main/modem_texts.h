// The texts of the modem group's buttons, as the program shows them.
#pragma once

namespace zorvat::texts {

// The Test and Reboot buttons without an address.
inline constexpr char kModemHostMissing[] = "لطفا آدرس مودم را وارد كنيد";
inline constexpr char kModemAddressInvalid[] = "آدرس معتبر نمي باشد";
inline constexpr char kModemAddressValid[] = "آدرس معتبر است";
inline constexpr char kModemRebooted[] = "مودم ريبوت شد";
// The Define button's second question; the first is the model list's label.
inline constexpr char kModemCommandPrompt[] = "دستور";

}  // namespace zorvat::texts
