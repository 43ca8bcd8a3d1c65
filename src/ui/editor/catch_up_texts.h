// The task editor's choice for a run missed while the computer was off or asleep.
#pragma once

namespace zorvat::texts {

// "اجرا پس از روشن شدن دوباره كامپيوتر، اگر دير شده تا" N "دقيقه": the run comes when the computer is back, unless it
// is later than that.
inline constexpr char kCatchUpLabel[] = "اجرا پس از روشن شدن دوباره كامپيوتر، اگر دير شده تا";
inline constexpr char kCatchUpUnit[] = "دقيقه";

}  // namespace zorvat::texts
