#pragma once
// The running program's control service on the user's session bus, and the way a command of the
// command line calls it. The service is `org.zorvat.Zorvat`, object `/org/zorvat/Zorvat`,
// interface `org.zorvat.Zorvat1`; its methods run on the UI thread, one after another, as the
// windows' own handlers do. Its method Database (no arguments, answer `ay`) names the database
// file the program works on: every copy offers the same name, and a command asks first whether
// the copy that owns it works on the command's database.

#include <sys/types.h>
#include <unistd.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/main_thread.h"

namespace zorvat {

inline constexpr const char* kControlService = "org.zorvat.Zorvat";
inline constexpr const char* kControlPath = "/org/zorvat/Zorvat";
inline constexpr const char* kControlInterface = "org.zorvat.Zorvat1";
// A change the program's rules refused; the message is the program's own text.
inline constexpr const char* kControlRefused = "org.zorvat.Zorvat1.Error.Refused";
// Anything else that went wrong while the program carried a call out.
inline constexpr const char* kControlFailed = "org.zorvat.Zorvat1.Error.Failed";

// Thrown by a handler for a call the program's rules refuse; the caller gets kControlRefused
// with what() as the message.
class ControlRefused : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// What the service's methods do, each run on the UI thread. A handler left empty answers
// kControlFailed. `arguments` of AddTask and ChangeTask are those of the `add` command after
// its name, as typed ("lock", "--time", "22:30", "--daily").
struct ControlHandlers {
  // The text `list` and `next` print, with --json when `json` is true.
  std::function<std::string(bool json)> listTasks;
  std::function<std::string(bool json)> next;
  std::function<std::int32_t(const std::vector<std::string>& arguments)> addTask;  // the new task's id
  std::function<void(std::int32_t id, const std::vector<std::string>& arguments)> changeTask;
  std::function<void(std::int32_t id)> removeTask;
  std::function<void(std::int32_t id, bool active)> setActive;
  std::function<void(const std::string& action)> performNow;  // an ACTION word, as the tray does it
  std::function<std::string(std::int32_t limit, bool json)> history;  // limit 0: every entry
  std::function<std::string()> exportAll;                     // JSON
  std::function<std::int32_t(const std::string& json, bool settings)> import;  // tasks added
  std::function<void(const std::string& page)> show;  // "", "settings", "schedule", "support"
  std::function<void()> quit;
};

class ControlService {
 public:
  virtual ~ControlService() = default;
};

// Owns kControlService on the session bus and answers its calls through `handlers`, run on
// `mainThread`, until the object goes; `database` is the file Database names. Callers whose
// effective user id, as the bus daemon knows it, is not `allowedUid` are refused, and so are
// callers it knows no user of. Every call is answered: a result the bus cannot carry (a text
// that is not UTF-8) becomes kControlFailed saying so.
// Null, with `why` telling, when there is no session bus or the name has an owner already.
// Destroy it on the UI thread: a call whose handler has not run yet is then never answered
// by it.
std::unique_ptr<ControlService> OfferControlService(ControlHandlers handlers, const std::string& database,
                                                    MainThread& mainThread, std::string& why,
                                                    uid_t allowedUid = ::getuid());

// A call to the running program.
using ControlArgument = std::variant<std::int32_t, bool, std::string, std::vector<std::string>>;

struct ControlAnswer {
  enum class Kind {
    Done,         // `text` or `number` holds the method's result, where it has one
    Refused,      // the program's rules refused; `text` says why in its words
    Failed,       // the program could not carry the call out; `text` says why
    Unreachable,  // nobody owns the service, or the bus is not there; `text` says why
    OtherDatabase,  // the program that owns it works on another database; `text` names that file
  };
  Kind kind = Kind::Unreachable;
  std::string text;
  std::int32_t number = 0;
};

enum class ControlPresence {
  Owned,     // the service has an owner
  NotOwned,  // not yet, or no more
  NoBus,     // there is no session bus: the service cannot appear
};
ControlPresence FindControlService();
// Calls `method` of the running program with `arguments` and waits for its answer (at most
// `timeoutSeconds`). A text result goes to `text` where one is given, straight from the reply
// (a list of thousands of tasks is megabytes), and `text` of the answer stays empty. With a
// `database`, the call is made only where the program works on that file (the same file, under
// any name); a program on another answers Kind::OtherDatabase and is not called.
using ControlText = std::function<void(std::string_view)>;
ControlAnswer CallControl(const std::string& method, const std::vector<ControlArgument>& arguments,
                          unsigned timeoutSeconds = 120, const ControlText& text = {},
                          const std::string& database = {});

}  // namespace zorvat
