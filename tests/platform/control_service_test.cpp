// The control service and its client on a private session bus: typed arguments and answers of
// every method, refusals as D-Bus errors with the program's text, the caller's user, and one
// owner of the name.

#include "platform/control_service.h"

#include <gtest/gtest.h>

#include <memory>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <filesystem>

#include "fakes/queued_main_thread.h"
#include "support/private_bus.h"
#include "support/session_bus.h"
#include "support/temp_dir.h"

namespace zorvat {
namespace {

using namespace std::chrono_literals;
using Kind = ControlAnswer::Kind;

// The "UI thread": runs what the service hands it until the test ends.
class UiThread {
 public:
  explicit UiThread(QueuedMainThread& queue)
      : thread_([this, &queue](std::stop_token stop) {
          while (!stop.stop_requested()) {
            queue.RunPending();
            std::this_thread::sleep_for(5ms);
          }
        }) {}

 private:
  std::jthread thread_;
};

// A text answer of every width of UTF-8 character, between runs of ASCII long and short.
const std::string kMixedText = "12\ton\tlock\t1403/05/10 11:00\tخاموش كردن سيستم ä € 🙂 \xEF\xBF\xBD a\n"
                               "13\toff\tshutdown\t-\tدر ساعت ۲۲:۳۰ هر روز, once more and then some\n";

// The database file the service says it works on; no such file needs to be there.
const std::string kServed = "/var/lib/zorvat-test/Zorvat.dat";

// Handlers that write down what they were given, as one line a call.
struct Recorder {
  std::vector<std::string> calls;

  ControlHandlers Handlers() {
    ControlHandlers h;
    h.listTasks = [this](bool json) { return Note("list " + Flag(json)), std::string(json ? "[]" : "1\ton"); };
    h.next = [this](bool json) { return Note("next " + Flag(json)), std::string("null"); };
    h.addTask = [this](const std::vector<std::string>& arguments) {
      std::string line = "add";
      for (const std::string& argument : arguments) line += " " + argument;
      Note(line);
      return 7;
    };
    h.changeTask = [this](std::int32_t id, const std::vector<std::string>& arguments) {
      Note("change " + std::to_string(id) + " " + arguments.front());
    };
    h.removeTask = [](std::int32_t id) {
      if (id == 99) throw ControlRefused("ID \"99\": برنامه اي با اين شماره وجود ندارد");
      throw std::runtime_error("the table is closed");
    };
    h.setActive = [this](std::int32_t id, bool active) { Note("active " + std::to_string(id) + " " + Flag(active)); };
    h.performNow = [this](const std::string& action) { Note("now " + action); };
    h.history = [this](std::int32_t limit, bool json) {
      return Note("history " + std::to_string(limit) + " " + Flag(json)), json ? std::string("[]") : kMixedText;
    };
    h.import = [this](const std::string& json, bool settings) {
      return Note("import " + json + " " + Flag(settings)), 3;
    };
    h.show = [this](const std::string& page) { Note("show " + page); };
    h.quit = [this] { Note("quit"); };
    // exportAll is left out: a call the program does not offer.
    return h;
  }

 private:
  static std::string Flag(bool value) { return value ? "true" : "false"; }
  void Note(const std::string& line) { calls.push_back(line); }
};

class ControlServiceTest : public ::testing::Test {
 protected:
  test::PrivateSessionBus bus;
  QueuedMainThread queue;
  Recorder recorder;
};

TEST_F(ControlServiceTest, EveryMethodTakesItsTypedArgumentsToTheUiThreadAndAnswers) {
  std::string why;
  const std::unique_ptr<ControlService> service = OfferControlService(recorder.Handlers(), kServed, queue, why);
  ASSERT_TRUE(service) << why;
  auto ui = std::make_unique<UiThread>(queue);
  EXPECT_EQ(FindControlService(), ControlPresence::Owned);

  struct Case {
    std::string method;
    std::vector<ControlArgument> arguments;
    Kind kind;
    std::string text;  // the answer's text, or what the call wrote down
    std::int32_t number;
  };
  const std::vector<Case> cases{
      {"ListTasks", {true}, Kind::Done, "[]", 0},
      {"ListTasks", {false}, Kind::Done, "1\ton", 0},
      {"Next", {true}, Kind::Done, "null", 0},
      {"AddTask", {std::vector<std::string>{"lock", "--time", "۱۰:۳۰"}}, Kind::Done, "", 7},
      {"ChangeTask", {std::int32_t{4}, std::vector<std::string>{"shutdown"}}, Kind::Done, "", 0},
      {"EnableTask", {std::int32_t{5}}, Kind::Done, "", 0},
      {"DisableTask", {std::int32_t{6}}, Kind::Done, "", 0},
      {"PerformNow", {std::string("lock")}, Kind::Done, "", 0},
      {"History", {std::int32_t{20}, true}, Kind::Done, "[]", 0},
      {"History", {std::int32_t{5}, false}, Kind::Done, kMixedText, 0},
      {"Import", {std::string("{}"), true}, Kind::Done, "", 3},
      {"Show", {std::string("settings")}, Kind::Done, "", 0},
      {"Show", {std::string()}, Kind::Done, "", 0},
      {"RemoveTask", {std::int32_t{99}}, Kind::Refused, "ID \"99\": برنامه اي با اين شماره وجود ندارد", 0},
      {"RemoveTask", {std::int32_t{1}}, Kind::Failed, "the table is closed", 0},
      {"Export", {}, Kind::Failed, "this program does not offer that call", 0},
      {"Quit", {}, Kind::Done, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.method);
    const ControlAnswer answer = CallControl(c.method, c.arguments);
    EXPECT_EQ(answer.kind, c.kind) << answer.text;
    EXPECT_EQ(answer.text, c.text);
    EXPECT_EQ(answer.number, c.number);
  }
  ui.reset();  // what the handlers wrote is read after their thread
  EXPECT_EQ(recorder.calls, (std::vector<std::string>{
                                "list true", "list false", "next true", "add lock --time ۱۰:۳۰", "change 4 shutdown",
                                "active 5 true", "active 6 false", "now lock", "history 20 true", "history 5 false",
                                "import {} true",
                                "show settings", "show ", "quit"}));
}

// Every call is answered, also when its result cannot travel as it is: a text that is not
// UTF-8 becomes a failure that says where, an error's message is quoted byte by byte.
TEST_F(ControlServiceTest, AnAnswerTheBusCannotCarryStillEndsTheCallWithCleanText) {
  ControlHandlers handlers = recorder.Handlers();
  handlers.listTasks = [](bool) { return std::string("1\ton\tlock\t1403/05/10 11:00\tt\xFFol\n"); };
  handlers.next = [](bool) { return std::string("ok \xEF\xBF\xBE"); };  // U+FFFE, which the bus refuses
  handlers.removeTask = [](std::int32_t) -> void { throw ControlRefused("ID \"\xC0\": \xE2\x80"); };
  handlers.import = [](const std::string&, bool) -> std::int32_t {
    throw std::runtime_error("line 1, column 1: a value cannot start with '\xEF'");
  };
  std::string why;
  const std::unique_ptr<ControlService> service = OfferControlService(handlers, kServed, queue, why);
  ASSERT_TRUE(service) << why;
  const UiThread ui(queue);
  struct Case {
    std::string method;
    std::vector<ControlArgument> arguments;
    Kind kind;
    std::string text;
  };
  const std::vector<Case> cases{
      {"ListTasks", {false}, Kind::Failed,
       "the answer cannot be sent on the session bus: its text is not UTF-8 at byte 28, after "
       "\"1\\x09on\\x09lock\\x091403/05/10 11:00\\x09t\" comes \"\\xFFol\\x0A\""},
      {"Next", {false}, Kind::Failed,
       "the answer cannot be sent on the session bus: its text is not UTF-8 at byte 3, after \"ok \" comes "
       "\"\\xEF\\xBF\\xBE\""},
      {"RemoveTask", {std::int32_t{1}}, Kind::Refused, "ID \"\\xC0\": \\xE2\\x80"},
      {"Import", {std::string("{}"), false}, Kind::Failed,
       "line 1, column 1: a value cannot start with '\\xEF'"},
      // and the service goes on answering
      {"ListTasks", {true}, Kind::Failed, ""},
      {"Show", {std::string()}, Kind::Done, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.method);
    const ControlAnswer answer = CallControl(c.method, c.arguments, 10);
    EXPECT_EQ(answer.kind, c.kind) << answer.text;
    if (!c.text.empty()) {
      EXPECT_EQ(answer.text, c.text);
    }
  }
}

// The service names the database it works on, and a command meant for another database is not
// carried out by it.
TEST_F(ControlServiceTest, ACallNamingAnotherDatabaseIsNotMadeAndTheSameFileUnderAnyNameIs) {
  const test::TempDir dir;
  test::WriteFile(dir / "Zorvat.dat", "");
  test::WriteFile(dir / "Other.dat", "");
  std::filesystem::create_symlink(dir / "Zorvat.dat", dir / "link.dat");
  const std::string served = (dir / "Zorvat.dat").string();
  std::string why;
  const std::unique_ptr<ControlService> service = OfferControlService(recorder.Handlers(), served, queue, why);
  ASSERT_TRUE(service) << why;
  auto ui = std::make_unique<UiThread>(queue);

  const ControlAnswer other = CallControl("EnableTask", {std::int32_t{1}}, 10, {}, (dir / "Other.dat").string());
  EXPECT_EQ(other.kind, Kind::OtherDatabase);
  EXPECT_EQ(other.text, served);
  const ControlAnswer missing = CallControl("EnableTask", {std::int32_t{2}}, 10, {}, (dir / "none" / "Zorvat.dat").string());
  EXPECT_EQ(missing.kind, Kind::OtherDatabase);
  for (const std::filesystem::path& same : {dir / "link.dat", dir / "." / "Zorvat.dat"}) {
    SCOPED_TRACE(same.string());
    EXPECT_EQ(CallControl("EnableTask", {std::int32_t{3}}, 10, {}, same.string()).kind, Kind::Done);
  }
  ui.reset();
  EXPECT_EQ(recorder.calls, (std::vector<std::string>{"active 3 true", "active 3 true"}));
}

// A caller that logged in anonymously has no user the bus daemon vouches for; its process id,
// which the daemon still knows, says nothing that can be trusted.
TEST(ControlServiceAnonymous, ACallerWithoutAUserTheBusVouchesForIsRefused) {
  const test::PrivateSessionBus bus({}, true);
  QueuedMainThread queue;
  Recorder recorder;
  std::string why;
  const std::unique_ptr<ControlService> service = OfferControlService(recorder.Handlers(), kServed, queue, why);
  ASSERT_TRUE(service) << why;
  auto ui = std::make_unique<UiThread>(queue);

  sd_bus* raw = nullptr;
  ASSERT_GE(sd_bus_new(&raw), 0);
  const linux_backend::BusPtr anonymous(raw);
  ASSERT_GE(sd_bus_set_address(raw, bus.Address().c_str()), 0);
  ASSERT_GE(sd_bus_set_bus_client(raw, 1), 0);
  ASSERT_GE(sd_bus_set_anonymous(raw, 1), 0);
  ASSERT_GE(sd_bus_start(raw), 0);
  linux_backend::BusError error;
  sd_bus_message* reply = nullptr;
  const int r = sd_bus_call_method(raw, kControlService, kControlPath, kControlInterface, "Show", error.Get(), &reply,
                                   "s", "");
  const linux_backend::MessagePtr owner(reply);
  EXPECT_LT(r, 0);
  EXPECT_TRUE(error.Is(SD_BUS_ERROR_ACCESS_DENIED)) << error.Message(r);
  // The same call from the user's own login is carried out.
  EXPECT_EQ(CallControl("Show", {std::string("settings")}, 10).kind, Kind::Done);
  ui.reset();
  EXPECT_EQ(recorder.calls, std::vector<std::string>{"show settings"});
}

TEST_F(ControlServiceTest, ACallerOfAnotherUserIsRefusedAndNothingRuns) {
  std::string why;
  const std::unique_ptr<ControlService> service = OfferControlService(recorder.Handlers(), kServed, queue, why, ::getuid() + 1);
  ASSERT_TRUE(service) << why;
  auto ui = std::make_unique<UiThread>(queue);
  const ControlAnswer answer = CallControl("Quit", {});
  EXPECT_EQ(answer.kind, Kind::Failed);
  EXPECT_NE(answer.text.find("only the user running the program"), std::string::npos) << answer.text;
  ui.reset();
  EXPECT_TRUE(recorder.calls.empty());
}

TEST_F(ControlServiceTest, TheNameHasOneOwnerAndIsFreeAgainWhenTheServiceGoes) {
  std::string why;
  std::unique_ptr<ControlService> first = OfferControlService(recorder.Handlers(), kServed, queue, why);
  ASSERT_TRUE(first) << why;
  EXPECT_FALSE(OfferControlService(recorder.Handlers(), kServed, queue, why));
  EXPECT_NE(why.find(kControlService), std::string::npos) << why;

  first.reset();
  const linux_backend::BusPtr peer = test::OpenPrivateSessionBus();
  ASSERT_TRUE(test::WaitForOwner(peer.get(), kControlService, false, 10s));
  EXPECT_EQ(CallControl("Quit", {}).kind, Kind::Unreachable);
  EXPECT_TRUE(OfferControlService(recorder.Handlers(), kServed, queue, why)) << why;
}

TEST(ControlServiceWithoutBus, NoSessionBusMeansNoServiceAndAnUnreachableProgram) {
  const test::ScopedEnv noBus("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
  QueuedMainThread queue;
  std::string why;
  EXPECT_FALSE(OfferControlService({}, kServed, queue, why));
  EXPECT_FALSE(why.empty());
  EXPECT_EQ(FindControlService(), ControlPresence::NoBus);
  EXPECT_EQ(CallControl("Show", {std::string()}).kind, Kind::Unreachable);
}

}  // namespace
}  // namespace zorvat
