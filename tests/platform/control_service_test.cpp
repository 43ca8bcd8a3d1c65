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

#include "platform/fake/queued_main_thread.h"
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
      : FThread([this, &queue](std::stop_token stop) {
          while (!stop.stop_requested()) {
            queue.RunPending();
            std::this_thread::sleep_for(5ms);
          }
        }) {}

 private:
  std::jthread FThread;
};

// A text answer of every width of UTF-8 character, between runs of ASCII long and short.
const std::string kMixedText = "12\ton\tlock\t1403/05/10 11:00\tخاموش كردن سيستم ä € 🙂 \xEF\xBF\xBD a\n"
                               "13\toff\tshutdown\t-\tدر ساعت ۲۲:۳۰ هر روز, once more and then some\n";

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
  const std::unique_ptr<ControlService> service = OfferControlService(recorder.Handlers(), queue, why);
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

TEST_F(ControlServiceTest, ACallerOfAnotherUserIsRefusedAndNothingRuns) {
  std::string why;
  const std::unique_ptr<ControlService> service = OfferControlService(recorder.Handlers(), queue, why, ::getuid() + 1);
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
  std::unique_ptr<ControlService> first = OfferControlService(recorder.Handlers(), queue, why);
  ASSERT_TRUE(first) << why;
  EXPECT_FALSE(OfferControlService(recorder.Handlers(), queue, why));
  EXPECT_NE(why.find(kControlService), std::string::npos) << why;

  first.reset();
  const linux_backend::BusPtr peer = test::OpenPrivateSessionBus();
  ASSERT_TRUE(test::WaitForOwner(peer.get(), kControlService, false, 10s));
  EXPECT_EQ(CallControl("Quit", {}).kind, Kind::Unreachable);
  EXPECT_TRUE(OfferControlService(recorder.Handlers(), queue, why)) << why;
}

TEST(ControlServiceWithoutBus, NoSessionBusMeansNoServiceAndAnUnreachableProgram) {
  const test::ScopedEnv noBus("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
  QueuedMainThread queue;
  std::string why;
  EXPECT_FALSE(OfferControlService({}, queue, why));
  EXPECT_FALSE(why.empty());
  EXPECT_EQ(FindControlService(), ControlPresence::NoBus);
  EXPECT_EQ(CallControl("Show", {std::string()}).kind, Kind::Unreachable);
}

}  // namespace
}  // namespace zorvat
