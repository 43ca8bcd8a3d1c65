#include "core/scheduler/task_description.h"

#include <array>
#include <string_view>

#include "core/calendar/date_strings.h"

namespace zorvat {
namespace {

// Indexed by task type 1 to 10. Each phrase keeps its own blanks at both ends.
constexpr std::array<std::string_view, 11> kActionPhrases{
    "",
    " روشن كردن سيستم ",
    " راه اندازي مجدد سيستم ",
    " خاموش كردن سيستم ",
    " قفل كردن سيستم ",
    " استند باي كردن سيستم ",
    " هايبرنيت كردن سيستم ",
    " لاگ آف كردن سيستم ",
    " خاموش كردن مانيتور ",
    " اجراي برنامه ",
    " ريبوت مودم "};

constexpr std::string_view kOnDate = " در تاريخ ";
constexpr std::string_view kDaily = " هرروز ";
// " روز %s هرماه " and " روز %s %s هر سال ", around the day (and the month's name).
constexpr std::string_view kDayOf = " روز ";
constexpr std::string_view kMonthlyAfter = " هرماه ";
constexpr std::string_view kYearlyAfter = " هر سال ";
constexpr std::string_view kAtTime = " در ساعت ";

constexpr std::string_view kNoRestart = "شما مجوز راه اندازي مجدد سيستم را نداريد";
constexpr std::string_view kNoShutdown = "شما مجوز خاموش کردن سيستم را نداريد";
constexpr std::string_view kNoStandby = "شما مجوز استند باي کردن سيستم را نداريد";
constexpr std::string_view kNoHibernate = "شما مجوز هايبرنيت کردن سيستم را نداريد";

constexpr std::uint8_t kRunProgram = 9;

std::string ActionPhrase(const TaskDescriptionInput& task) {
  if (task.taskType < 1 || task.taskType >= kActionPhrases.size()) return {};
  std::string phrase(kActionPhrases[task.taskType]);
  if (task.taskType == kRunProgram) phrase += "\"" + task.progPath + "\" ";
  return phrase;
}

std::string Last(const std::string& text, std::size_t n) { return text.size() < n ? text : text.substr(text.size() - n); }

std::string RepeatPhrase(const TaskDescriptionInput& task) {
  switch (task.schType) {
    case 1:
      return std::string(kOnDate) + task.dueDate;
    case 2:
      return std::string(kDaily);
    case 3:
      return std::string(kDayOf) + Last(task.dueDate, 2) + std::string(kMonthlyAfter);
    case 4: {
      const std::string month = task.dueDate.size() >= 7 ? task.dueDate.substr(5, 2) : std::string();
      const bool digits = month.size() == 2 && month[0] >= '0' && month[0] <= '9' && month[1] >= '0' && month[1] <= '9';
      const int number = digits ? (month[0] - '0') * 10 + (month[1] - '0') : 0;
      const std::string_view name = number >= 1 && number <= 12 ? SolarMonthNames[static_cast<std::size_t>(number)] : "";
      return std::string(kDayOf) + Last(task.dueDate, 2) + " " + std::string(name) + std::string(kYearlyAfter);
    }
    default:
      return {};
  }
}

// The text that replaces the description when the session may not perform the action.
std::string_view RefusedText(const TaskDescriptionInput& task, const PowerPermissions& permissions) {
  switch (task.taskType) {
    case 2:
      return permissions.shutdown ? "" : kNoRestart;
    case 3:
      return permissions.shutdown ? "" : kNoShutdown;
    case 5:
      return permissions.suspend ? "" : kNoStandby;
    case 6:
      return permissions.hibernate ? "" : kNoHibernate;
    default:
      return "";
  }
}

}  // namespace

std::string DescribeTask(const TaskDescriptionInput& task, const PowerPermissions& permissions) {
  if (const std::string_view refused = RefusedText(task, permissions); !refused.empty()) return std::string(refused);
  return ActionPhrase(task) + RepeatPhrase(task) + std::string(kAtTime) + task.dueTime;
}

}  // namespace zorvat
