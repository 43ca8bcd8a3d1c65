// The control service on sd-bus. Its bus is served by a thread of its own, which hands each call
// to the UI thread and sends the answer when the UI thread has one: the bus thread never waits
// for the UI thread, so neither can hold the other up at the end. sd-bus objects are not shared
// between threads; only call numbers and their outcomes cross, through a queue.

#include <poll.h>
#include <sys/eventfd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <deque>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>

#include "platform/control_service.h"
#include "platform/linux/sd_bus_handles.h"
#include "platform/linux/unique_fd.h"
#include "platform/utf8.h"

namespace zorvat {
namespace {

using linux_backend::BusError;
using linux_backend::BusPtr;
using linux_backend::MessagePtr;
using linux_backend::SlotPtr;
using linux_backend::UniqueFd;

// A method's result: a text, a number, or nothing; or an error.
struct Outcome {
  enum class Type { None, Text, Number, Error } type = Type::None;
  std::string text;
  std::int32_t number = 0;
  std::string errorName;
};

// What the UI thread and the bus thread share. Handlers are read only on the UI thread;
// `alive` turns false there when the service goes, so calls still queued for the UI thread do
// nothing after that.
struct Shared {
  ControlHandlers handlers;
  bool alive = true;
  std::mutex mutex;
  std::deque<std::pair<std::uint64_t, Outcome>> answers;
  UniqueFd answered{::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)};

  void Answer(std::uint64_t call, Outcome outcome) {
    {
      const std::lock_guard lock(mutex);
      answers.emplace_back(call, std::move(outcome));
    }
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(answered.Get(), &one, sizeof one);
  }
};

using Work = std::function<Outcome(const ControlHandlers&)>;

Outcome Run(const Shared& shared, const Work& work) {
  try {
    return work(shared.handlers);
  } catch (const ControlRefused& e) {
    return {Outcome::Type::Error, e.what(), 0, kControlRefused};
  } catch (const std::bad_function_call&) {
    return {Outcome::Type::Error, "this program does not offer that call", 0, kControlFailed};
  } catch (const std::exception& e) {
    return {Outcome::Type::Error, e.what(), 0, kControlFailed};
  }
}

Outcome Text(std::string text) { return {Outcome::Type::Text, std::move(text), 0, {}}; }
Outcome Number(std::int32_t number) { return {Outcome::Type::Number, {}, number, {}}; }
Outcome Nothing() { return {}; }

int ReadStrings(sd_bus_message* message, std::vector<std::string>& strings) {
  int r = sd_bus_message_enter_container(message, 'a', "s");
  if (r < 0) return r;
  const char* text = nullptr;
  while ((r = sd_bus_message_read(message, "s", &text)) > 0) strings.emplace_back(text);
  if (r < 0) return r;
  return sd_bus_message_exit_container(message);
}

// The work a call asks for, read from its arguments; r < 0 when they cannot be read.
Work ReadCall(sd_bus_message* message, int& r) {
  const std::string_view member = sd_bus_message_get_member(message);
  r = 0;
  std::int32_t id = 0;
  const char* text = nullptr;
  int asJson = 0;
  if (member == "ListTasks" || member == "Next") {
    r = sd_bus_message_read(message, "b", &asJson);
    if (member == "Next") return [asJson](const ControlHandlers& h) { return Text(h.next(asJson != 0)); };
    return [asJson](const ControlHandlers& h) { return Text(h.listTasks(asJson != 0)); };
  }
  if (member == "History") {
    r = sd_bus_message_read(message, "ib", &id, &asJson);
    return [id, asJson](const ControlHandlers& h) { return Text(h.history(id, asJson != 0)); };
  }
  if (member == "Export") return [](const ControlHandlers& h) { return Text(h.exportAll()); };
  if (member == "Quit") return [](const ControlHandlers& h) { return h.quit(), Nothing(); };
  if (member == "AddTask") {
    std::vector<std::string> arguments;
    r = ReadStrings(message, arguments);
    return [arguments](const ControlHandlers& h) { return Number(h.addTask(arguments)); };
  }
  if (member == "ChangeTask") {
    std::vector<std::string> arguments;
    r = sd_bus_message_read(message, "i", &id);
    if (r >= 0) r = ReadStrings(message, arguments);
    return [id, arguments](const ControlHandlers& h) { return h.changeTask(id, arguments), Nothing(); };
  }
  if (member == "RemoveTask" || member == "EnableTask" || member == "DisableTask") {
    r = sd_bus_message_read(message, "i", &id);
    if (member == "RemoveTask") return [id](const ControlHandlers& h) { return h.removeTask(id), Nothing(); };
    const bool active = member == "EnableTask";
    return [id, active](const ControlHandlers& h) { return h.setActive(id, active), Nothing(); };
  }
  if (member == "Import") {
    int settings = 0;
    r = sd_bus_message_read(message, "sb", &text, &settings);
    const std::string json = r >= 0 ? text : "";
    return [json, settings](const ControlHandlers& h) { return Number(h.import(json, settings != 0)); };
  }
  r = sd_bus_message_read(message, "s", &text);
  const std::string word = r >= 0 ? text : "";
  if (member == "PerformNow") return [word](const ControlHandlers& h) { return h.performNow(word), Nothing(); };
  return [word](const ControlHandlers& h) { return h.show(word), Nothing(); };
}

// Answers a call with a text the bus takes (SendAnswers has seen to it). A large one (the list
// of thousands of tasks) is copied into the reply once, not checked again character by
// character.
int ReplyText(sd_bus_message* call, std::string_view text) {
  if (sd_bus_message_get_expect_reply(call) == 0) return 0;
  sd_bus_message* raw = nullptr;
  int r = sd_bus_message_new_method_return(call, &raw);
  const MessagePtr reply(raw);
  char* space = nullptr;
  if (r >= 0) r = sd_bus_message_append_string_space(reply.get(), text.size(), &space);
  if (r < 0) return r;
  std::memcpy(space, text.data(), text.size());
  return sd_bus_send(nullptr, reply.get(), nullptr);
}

// Where a text stops being what the bus takes, escaped so the message can show it: the caller
// can tell which task or line holds it.
std::string NotUtf8(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size() && Utf8CharacterLength(text.substr(at)) != 0) at += Utf8CharacterLength(text.substr(at));
  const std::size_t from = at > 40 ? at - 40 : 0;
  return "the answer cannot be sent on the session bus: its text is not UTF-8 at byte " + std::to_string(at) +
         ", after \"" + EscapedBytes(text.substr(from, at - from)) + "\" comes \"" +
         EscapedBytes(text.substr(at, 4)) + "\"";
}

// An outcome as the bus can carry it: a text it would refuse becomes the failure that says so,
// and an error's message is quoted byte by byte where it has to be.
Outcome Sendable(Outcome outcome) {
  if (outcome.type == Outcome::Type::Text) {
    const std::string_view whole(outcome.text.c_str());  // up to a NUL, as the bus takes a C string
    if (!IsBusUtf8(whole)) return {Outcome::Type::Error, NotUtf8(whole), 0, kControlFailed};
  }
  if (outcome.type == Outcome::Type::Error && !IsBusUtf8(outcome.text.c_str())) {
    outcome.text = EscapedBytes(outcome.text.c_str());
  }
  return outcome;
}

int Reply(sd_bus_message* m, const Outcome& outcome) {
  switch (outcome.type) {
    case Outcome::Type::None: return sd_bus_reply_method_return(m, "");
    case Outcome::Type::Text: return ReplyText(m, outcome.text.c_str());
    case Outcome::Type::Number: return sd_bus_reply_method_return(m, "i", outcome.number);
    case Outcome::Type::Error:
      return sd_bus_reply_method_errorf(m, outcome.errorName.c_str(), "%s", outcome.text.c_str());
  }
  return -EINVAL;
}

// Every call gets an answer: one that cannot be sent as it is still ends the caller's wait.
void Answer(sd_bus_message* m, const Outcome& outcome) {
  const int r = Reply(m, Sendable(outcome));
  if (r >= 0) return;
  sd_bus_reply_method_errorf(m, kControlFailed, "the answer could not be sent: %s", std::strerror(-r));
}

// The user behind the caller's connection, as the bus daemon vouches for it: its effective user
// id, and nothing filled in from /proc (a process id read there may belong to another process
// by then). A caller the daemon knows no user of (an anonymous login) is refused.
bool CallerIs(sd_bus_message* message, uid_t allowed) {
  sd_bus_creds* raw = nullptr;
  if (sd_bus_query_sender_creds(message, SD_BUS_CREDS_EUID, &raw) < 0) return false;
  const std::unique_ptr<sd_bus_creds, decltype(&sd_bus_creds_unref)> creds(raw, &sd_bus_creds_unref);
  if ((sd_bus_creds_get_augmented_mask(creds.get()) & SD_BUS_CREDS_EUID) != 0) return false;
  uid_t uid = 0;
  if (sd_bus_creds_get_euid(creds.get(), &uid) < 0) return false;
  return uid == allowed;
}

// The file as the bus carries a path: bytes, whatever they are.
int ReplyDatabase(sd_bus_message* call, const std::string& database) {
  sd_bus_message* raw = nullptr;
  int r = sd_bus_message_new_method_return(call, &raw);
  const MessagePtr reply(raw);
  if (r >= 0) r = sd_bus_message_append_array(reply.get(), 'y', database.data(), database.size());
  if (r < 0) return r;
  return sd_bus_send(nullptr, reply.get(), nullptr);
}

class SessionControlService final : public ControlService {
 public:
  SessionControlService(BusPtr bus, ControlHandlers handlers, std::string database, MainThread& mainThread,
                        uid_t allowedUid)
      : bus_(std::move(bus)),
        database_(std::move(database)),
        mainThread_(mainThread),
        allowedUid_(allowedUid),
        shared_(std::make_shared<Shared>()),
        stop_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    shared_->handlers = std::move(handlers);
    if (!stop_.Valid() || !shared_->answered.Valid()) {
      throw std::runtime_error(std::string("Cannot create an event descriptor: ") + std::strerror(errno));
    }
  }

  ~SessionControlService() override {
    {
      const std::lock_guard lock(shared_->mutex);
      shared_->alive = false;
    }
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(stop_.Get(), &one, sizeof one);
    if (thread_.joinable()) thread_.join();
  }

  // Before the thread starts: the object and the name. Empty when both are there, else why not.
  std::string Offer() {
    sd_bus_slot* slot = nullptr;
    int r = sd_bus_add_object_vtable(bus_.get(), &slot, kControlPath, kControlInterface, kVtable, this);
    slot_.reset(slot);
    if (r < 0) return std::string("Cannot offer ") + kControlPath + ": " + std::strerror(-r);
    // Without queueing: a name another copy owns stays its, and this copy offers nothing.
    r = sd_bus_request_name(bus_.get(), kControlService, 0);
    if (r < 0) return std::string("Cannot own ") + kControlService + ": " + std::strerror(-r);
    thread_ = std::thread([this] { Serve(); });
    return {};
  }

 private:
  static int Method(sd_bus_message* message, void* self, sd_bus_error* error) {
    return static_cast<SessionControlService*>(self)->Receive(message, error);
  }

  int Receive(sd_bus_message* message, sd_bus_error* error) {
    if (!CallerIs(message, allowedUid_)) {
      return sd_bus_error_set(error, SD_BUS_ERROR_ACCESS_DENIED, "only the user running the program may call it");
    }
    // Answered here: it needs nothing of the UI thread, and comes before every command.
    if (std::string_view(sd_bus_message_get_member(message)) == "Database") return ReplyDatabase(message, database_);
    int r = 0;
    Work work = ReadCall(message, r);
    if (r < 0) return r;
    const std::uint64_t call = ++lastCall_;
    pending_.emplace(call, MessagePtr(sd_bus_message_ref(message)));
    mainThread_.Post([shared = shared_, call, work = std::move(work)] {
      {
        const std::lock_guard lock(shared->mutex);
        if (!shared->alive) return;
      }
      shared->Answer(call, Run(*shared, work));
    });
    return 1;
  }

  void SendAnswers() {
    std::uint64_t count = 0;
    [[maybe_unused]] const ssize_t n = ::read(shared_->answered.Get(), &count, sizeof count);
    std::deque<std::pair<std::uint64_t, Outcome>> answers;
    {
      const std::lock_guard lock(shared_->mutex);
      answers.swap(shared_->answers);
    }
    for (auto& [call, outcome] : answers) {
      const auto pending = pending_.find(call);
      if (pending == pending_.end()) continue;
      Answer(pending->second.get(), outcome);
      pending_.erase(pending);
    }
  }

  void Serve() {
    for (;;) {
      int r = 0;
      while ((r = sd_bus_process(bus_.get(), nullptr)) > 0) {
      }
      if (r < 0) break;
      pollfd fds[3] = {{sd_bus_get_fd(bus_.get()), static_cast<short>(sd_bus_get_events(bus_.get())), 0},
                       {stop_.Get(), POLLIN, 0},
                       {shared_->answered.Get(), POLLIN, 0}};
      if (::poll(fds, 3, -1) < 0 && errno != EINTR) break;
      if (fds[2].revents != 0) SendAnswers();
      // Answers given before the end (Quit's own) still leave.
      if (fds[1].revents != 0) {
        SendAnswers();
        sd_bus_flush(bus_.get());
        break;
      }
    }
    pending_.clear();
  }

  static const sd_bus_vtable kVtable[];

  BusPtr bus_;
  const std::string database_;
  MainThread& mainThread_;
  uid_t allowedUid_;
  std::shared_ptr<Shared> shared_;
  UniqueFd stop_;
  SlotPtr slot_;
  // Calls handed to the UI thread, by number; touched only on the bus thread.
  std::map<std::uint64_t, MessagePtr> pending_;
  std::uint64_t lastCall_ = 0;
  std::thread thread_;
};

// Typed and named, so introspection documents the interface.
const sd_bus_vtable SessionControlService::kVtable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD_WITH_NAMES("Database", "", "", "ay", SD_BUS_PARAM(path), Method, 0),
    SD_BUS_METHOD_WITH_NAMES("ListTasks", "b", SD_BUS_PARAM(json), "s", SD_BUS_PARAM(text), Method, 0),
    SD_BUS_METHOD_WITH_NAMES("Next", "b", SD_BUS_PARAM(json), "s", SD_BUS_PARAM(text), Method, 0),
    SD_BUS_METHOD_WITH_NAMES("AddTask", "as", SD_BUS_PARAM(arguments), "i", SD_BUS_PARAM(id), Method, 0),
    SD_BUS_METHOD_WITH_NAMES("ChangeTask", "ias", SD_BUS_PARAM(id) SD_BUS_PARAM(arguments), "", "", Method, 0),
    SD_BUS_METHOD_WITH_NAMES("RemoveTask", "i", SD_BUS_PARAM(id), "", "", Method, 0),
    SD_BUS_METHOD_WITH_NAMES("EnableTask", "i", SD_BUS_PARAM(id), "", "", Method, 0),
    SD_BUS_METHOD_WITH_NAMES("DisableTask", "i", SD_BUS_PARAM(id), "", "", Method, 0),
    SD_BUS_METHOD_WITH_NAMES("PerformNow", "s", SD_BUS_PARAM(action), "", "", Method, 0),
    SD_BUS_METHOD_WITH_NAMES("History", "ib", SD_BUS_PARAM(limit) SD_BUS_PARAM(json), "s", SD_BUS_PARAM(text), Method,
                             0),
    SD_BUS_METHOD_WITH_NAMES("Export", "", "", "s", SD_BUS_PARAM(json), Method, 0),
    SD_BUS_METHOD_WITH_NAMES("Import", "sb", SD_BUS_PARAM(json) SD_BUS_PARAM(settings), "i", SD_BUS_PARAM(count),
                             Method, 0),
    SD_BUS_METHOD_WITH_NAMES("Show", "s", SD_BUS_PARAM(page), "", "", Method, 0),
    SD_BUS_METHOD_WITH_NAMES("Quit", "", "", "", "", Method, 0),
    SD_BUS_VTABLE_END,
};

}  // namespace

std::unique_ptr<ControlService> OfferControlService(ControlHandlers handlers, const std::string& database,
                                                    MainThread& mainThread, std::string& why, uid_t allowedUid) {
  BusPtr bus = linux_backend::OpenSessionBus(why);
  if (!bus) return nullptr;
  if (linux_backend::HasOwner(bus.get(), kControlService)) {
    why = std::string(kControlService) + " has an owner on the session bus already";
    return nullptr;
  }
  auto service = std::make_unique<SessionControlService>(std::move(bus), std::move(handlers), database, mainThread,
                                                         allowedUid);
  why = service->Offer();
  if (!why.empty()) return nullptr;
  return service;
}

ControlPresence FindControlService() {
  std::string why;
  const BusPtr bus = linux_backend::OpenSessionBus(why);
  if (!bus) return ControlPresence::NoBus;
  return linux_backend::HasOwner(bus.get(), kControlService) ? ControlPresence::Owned : ControlPresence::NotOwned;
}

namespace {

int AppendArgument(sd_bus_message* call, const ControlArgument& argument) {
  if (const auto* number = std::get_if<std::int32_t>(&argument)) return sd_bus_message_append(call, "i", *number);
  if (const auto* flag = std::get_if<bool>(&argument)) return sd_bus_message_append(call, "b", static_cast<int>(*flag));
  if (const auto* text = std::get_if<std::string>(&argument)) return sd_bus_message_append(call, "s", text->c_str());
  int r = sd_bus_message_open_container(call, 'a', "s");
  for (const std::string& text : std::get<std::vector<std::string>>(argument)) {
    if (r >= 0) r = sd_bus_message_append(call, "s", text.c_str());
  }
  return r < 0 ? r : sd_bus_message_close_container(call);
}

ControlAnswer Unreachable(const std::string& why) { return {ControlAnswer::Kind::Unreachable, why, 0}; }

}  // namespace

namespace {

// The unique name of the service's owner, so that every call of a command reaches the same
// program even if another takes the name meanwhile; empty, with `why`, where there is none.
std::string OwnerOf(sd_bus* bus, std::string& why) {
  sd_bus_creds* raw = nullptr;
  const int r = sd_bus_get_name_creds(bus, kControlService, SD_BUS_CREDS_UNIQUE_NAME, &raw);
  const std::unique_ptr<sd_bus_creds, decltype(&sd_bus_creds_unref)> creds(raw, &sd_bus_creds_unref);
  const char* unique = nullptr;
  if (r < 0 || sd_bus_creds_get_unique_name(creds.get(), &unique) < 0 || unique == nullptr) {
    why = std::string(kControlService) + " has no owner on the session bus";
    return {};
  }
  return unique;
}

ControlAnswer Failure(BusError& error, int r) {
  if (error.Is(kControlRefused)) return {ControlAnswer::Kind::Refused, error.Message(r), 0};
  if (error.Is(SD_BUS_ERROR_SERVICE_UNKNOWN) || error.Is(SD_BUS_ERROR_NAME_HAS_NO_OWNER)) {
    return Unreachable(error.Message(r));
  }
  return {ControlAnswer::Kind::Failed, error.Message(r), 0};
}

// Whether `a` and `b` name one file: the same file, through any link or other name; two names
// of which one is missing, when they are the same name.
bool SameFile(const std::filesystem::path& a, const std::filesystem::path& b) {
  std::error_code error;
  const bool same = std::filesystem::equivalent(a, b, error);
  if (!error) return same;
  const std::filesystem::path absoluteA = std::filesystem::weakly_canonical(a, error);
  if (error) return false;
  const std::filesystem::path absoluteB = std::filesystem::weakly_canonical(b, error);
  return !error && absoluteA == absoluteB;
}

// Whether `owner` works on `database`; an answer for the command where it does not, or cannot
// say.
std::optional<ControlAnswer> CheckDatabase(sd_bus* bus, const std::string& owner, const std::string& database) {
  BusError error;
  sd_bus_message* raw = nullptr;
  const int r = sd_bus_call_method(bus, owner.c_str(), kControlPath, kControlInterface, "Database", error.Get(), &raw, nullptr);
  const MessagePtr reply(raw);
  if (r < 0) return Failure(error, r);
  const void* bytes = nullptr;
  std::size_t size = 0;
  if (sd_bus_message_read_array(reply.get(), 'y', &bytes, &size) < 0) {
    return ControlAnswer{ControlAnswer::Kind::Failed, "the program's answer to Database cannot be read", 0};
  }
  const std::string served(static_cast<const char*>(bytes), size);
  if (SameFile(served, database)) return std::nullopt;
  return ControlAnswer{ControlAnswer::Kind::OtherDatabase, served, 0};
}

}  // namespace

ControlAnswer CallControl(const std::string& method, const std::vector<ControlArgument>& arguments,
                          unsigned timeoutSeconds, const ControlText& textSink, const std::string& database) {
  std::string why;
  const BusPtr bus = linux_backend::OpenSessionBusWith(kControlService, why);
  if (!bus) return Unreachable(why);
  const std::string owner = OwnerOf(bus.get(), why);
  if (owner.empty()) return Unreachable(why);
  if (!database.empty()) {
    if (std::optional<ControlAnswer> refused = CheckDatabase(bus.get(), owner, database)) return *refused;
  }
  sd_bus_message* raw = nullptr;
  int r = sd_bus_message_new_method_call(bus.get(), &raw, owner.c_str(), kControlPath, kControlInterface,
                                         method.c_str());
  const MessagePtr call(raw);
  for (const ControlArgument& argument : arguments) {
    if (r >= 0) r = AppendArgument(call.get(), argument);
  }
  if (r < 0) return Unreachable("Cannot make the call " + method + ": " + std::strerror(-r));
  BusError error;
  raw = nullptr;
  r = sd_bus_call(bus.get(), call.get(), std::uint64_t{timeoutSeconds} * 1000000u, error.Get(), &raw);
  const MessagePtr reply(raw);
  if (r < 0) return Failure(error, r);
  ControlAnswer answer{ControlAnswer::Kind::Done, {}, 0};
  const char* signature = sd_bus_message_get_signature(reply.get(), 1);
  const char* text = nullptr;
  if (std::string_view(signature) == "s" && sd_bus_message_read(reply.get(), "s", &text) > 0) {
    textSink ? textSink(text) : void(answer.text = text);
  }
  if (std::string_view(signature) == "i") sd_bus_message_read(reply.get(), "i", &answer.number);
  return answer;
}

}  // namespace zorvat
