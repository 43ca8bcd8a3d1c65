/*
 * Plays the desktop shell's side of a tray icon in tests, each object on its own connection to the
 * private session bus. StatusNotifierWatcherMock starts python-dbusmock as a child process, polls
 * the bus until the watcher name has an owner, and reads registrations back through the mock's
 * GetRegistrations method. StatusNotifierItemClient keeps one ItemAddress and reads properties
 * from it or calls its click methods, each call waiting for its reply. Every call and read passes
 * through CheckCall or CheckRead, so a bus failure becomes an exception rather than an empty
 * value.
 */
#include "support/status_notifier.h"

#include <cstdlib>
#include <stdexcept>
#include <thread>
#include <utility>

#include "support/session_bus.h"

namespace zorvat::test {
namespace {

using linux_backend::BusError;
using linux_backend::MessagePtr;

constexpr const char* kWatcherService = "org.kde.StatusNotifierWatcher";
constexpr const char* kWatcherPath = "/StatusNotifierWatcher";
constexpr const char* kWatcherInterface = "org.kde.StatusNotifierWatcher";
constexpr const char* kMockInterface = "org.freedesktop.DBus.Mock";
constexpr const char* kItemInterface = "org.kde.StatusNotifierItem";

// sd-bus hands back a pointer into the message, so this copies it into a std::string while the
// caller still holds the reply.
std::string ReadText(sd_bus_message* message, char type, const std::string& what) {
  const char* text = nullptr;
  CheckRead(sd_bus_message_read_basic(message, type, &text), "read " + what);
  return text;
}

}  // namespace

// bus_ is set up before Start runs because Start polls the bus for the watcher name.
StatusNotifierWatcherMock::StatusNotifierWatcherMock() : bus_(OpenPrivateSessionBus()) { Start(); }

StatusNotifierWatcherMock::~StatusNotifierWatcherMock() = default;

void StatusNotifierWatcherMock::Start() {
  mock_ = std::make_unique<ChildProcess>(std::vector<std::string>{ZORVAT_TEST_PYTHON, "-m", "dbusmock", "--session",
                                                                  "--template", ZORVAT_TEST_WATCHER_TEMPLATE});
  // Polls every 20 ms. Checking Running first fails at once when the mock dies, instead of waiting
  // out all 20 s of kTrayTimeout.
  for (const auto end = std::chrono::steady_clock::now() + kTrayTimeout; !NameHasOwner(bus_.get(), kWatcherService);) {
    if (!mock_->Running()) throw std::runtime_error("the StatusNotifierWatcher mock ended while starting");
    if (std::chrono::steady_clock::now() >= end) {
      throw std::runtime_error("the StatusNotifierWatcher mock did not come up on the private session bus");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

void StatusNotifierWatcherMock::Restart() {
  // Qt registers again only when the name gets an owner after having none.
  Stop();
  Start();
}

void StatusNotifierWatcherMock::Stop() {
  // Dropping the child process alone does not end Stop; it returns only once the bus reports the
  // name without an owner.
  mock_.reset();
  if (!WaitForOwner(bus_.get(), kWatcherService, false, kTrayTimeout)) {
    throw std::runtime_error(std::string(kWatcherService) + " still has an owner after its mock ended");
  }
}

std::vector<ItemAddress> StatusNotifierWatcherMock::Registrations() {
  BusError error;
  sd_bus_message* reply = nullptr;
  // GetRegistrations belongs to the mock's own interface, not the watcher's, and needs no
  // arguments.
  CheckCall(sd_bus_call_method(bus_.get(), kWatcherService, kWatcherPath, kMockInterface, "GetRegistrations",
                               error.Get(), &reply, ""),
            error, "GetRegistrations");
  // Takes ownership of the reply so it is released on every throw below; the strings read from it
  // stay valid until then.
  const MessagePtr owner(reply);
  std::vector<ItemAddress> found;
  CheckRead(sd_bus_message_enter_container(reply, 'a', "(ssss)"), "read the registrations");
  const char *sender = nullptr, *argument = nullptr, *service = nullptr, *path = nullptr;
  int r = 0;
  // Each element is sender, argument, service, path, while ItemAddress lists busName, objectPath,
  // sender, argument. The read returns 0 at the end of the array and a negative value on error,
  // and only the negative case throws below.
  while ((r = sd_bus_message_read(reply, "(ssss)", &sender, &argument, &service, &path)) > 0) {
    found.push_back({service, path, sender, argument});
  }
  CheckRead(r, "read a registration");
  return found;
}

std::optional<ItemAddress> StatusNotifierWatcherMock::WaitForItem(std::chrono::milliseconds timeout) {
  // Registrations are read at least once, so a zero timeout still makes one check. The first and
  // oldest registration is returned.
  for (const auto end = std::chrono::steady_clock::now() + timeout;;) {
    const std::vector<ItemAddress> found = Registrations();
    if (!found.empty()) return found.front();
    if (std::chrono::steady_clock::now() >= end) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

std::vector<std::string> StatusNotifierWatcherMock::RegisteredItems() {
  return RegisteredStatusNotifierItems(bus_.get());
}

// Works on any bus connection, not only the mock's, so a test can ask whichever process holds the
// watcher name.
std::vector<std::string> RegisteredStatusNotifierItems(sd_bus* bus) {
  BusError error;
  char** items = nullptr;
  CheckCall(sd_bus_get_property_strv(bus, kWatcherService, kWatcherPath, kWatcherInterface,
                                     "RegisteredStatusNotifierItems", error.Get(), &items),
            error, "RegisteredStatusNotifierItems");
  std::vector<std::string> found;
  // The returned array and its strings belong to the caller. Each string is copied and freed, then
  // the array is freed. A null array gives an empty list.
  for (char** item = items; item != nullptr && *item != nullptr; ++item) {
    found.emplace_back(*item);
    std::free(*item);
  }
  std::free(items);
  return found;
}

StatusNotifierItemClient::StatusNotifierItemClient(ItemAddress address)
    : address_(std::move(address)), bus_(OpenPrivateSessionBus()) {}

std::string StatusNotifierItemClient::TextProperty(const char* name, char type) {
  BusError error;
  sd_bus_message* reply = nullptr;
  // One-character signature from the expected type, e.g. 'o' gives "o" for Menu.
  const char signature[] = {type, '\0'};
  CheckCall(sd_bus_get_property(bus_.get(), address_.busName.c_str(), address_.objectPath.c_str(), kItemInterface, name,
                                error.Get(), &reply, signature),
            error, std::string("item property ") + name + " of " + address_.busName);
  const MessagePtr owner(reply);
  return ReadText(reply, type, name);
}

std::string StatusNotifierItemClient::Id() { return TextProperty("Id", 's'); }
std::string StatusNotifierItemClient::Title() { return TextProperty("Title", 's'); }
std::string StatusNotifierItemClient::Category() { return TextProperty("Category", 's'); }
std::string StatusNotifierItemClient::Status() { return TextProperty("Status", 's'); }
std::string StatusNotifierItemClient::IconName() { return TextProperty("IconName", 's'); }
std::string StatusNotifierItemClient::Menu() { return TextProperty("Menu", 'o'); }

bool StatusNotifierItemClient::ItemIsMenu() {
  BusError error;
  int value = 0;
  // The D-Bus boolean is read into an int, so any nonzero value counts as true.
  CheckCall(sd_bus_get_property_trivial(bus_.get(), address_.busName.c_str(), address_.objectPath.c_str(),
                                        kItemInterface, "ItemIsMenu", error.Get(), 'b', &value),
            error, "item property ItemIsMenu of " + address_.busName);
  return value != 0;
}

ItemToolTip StatusNotifierItemClient::ToolTip() {
  BusError error;
  sd_bus_message* reply = nullptr;
  CheckCall(sd_bus_get_property(bus_.get(), address_.busName.c_str(), address_.objectPath.c_str(), kItemInterface,
                                "ToolTip", error.Get(), &reply, "(sa(iiay)ss)"),
            error, "item property ToolTip of " + address_.busName);
  const MessagePtr owner(reply);
  ItemToolTip tip;
  // The property is a single struct of icon name, pictures, title and text. It must be entered
  // before its members can be read, and the pictures are skipped because ItemToolTip has no field
  // for them.
  CheckRead(sd_bus_message_enter_container(reply, 'r', "sa(iiay)ss"), "enter the tool tip");
  tip.iconName = ReadText(reply, 's', "the tool tip's icon name");
  CheckRead(sd_bus_message_skip(reply, "a(iiay)"), "skip the tool tip's pictures");
  tip.title = ReadText(reply, 's', "the tool tip's title");
  tip.text = ReadText(reply, 's', "the tool tip's text");
  return tip;
}

std::vector<IconPixmap> StatusNotifierItemClient::IconPixmaps() {
  BusError error;
  sd_bus_message* reply = nullptr;
  CheckCall(sd_bus_get_property(bus_.get(), address_.busName.c_str(), address_.objectPath.c_str(), kItemInterface,
                                "IconPixmap", error.Get(), &reply, "a(iiay)"),
            error, "item property IconPixmap of " + address_.busName);
  const MessagePtr owner(reply);
  std::vector<IconPixmap> pixmaps;
  CheckRead(sd_bus_message_enter_container(reply, 'a', "(iiay)"), "enter the icon's pictures");
  int r = 0;
  // Each picture is a struct of width, height and pixel bytes. Entering returns 0 at the end of
  // the array, which ends the loop.
  while ((r = sd_bus_message_enter_container(reply, 'r', "iiay")) > 0) {
    IconPixmap pixmap;
    CheckRead(sd_bus_message_read(reply, "ii", &pixmap.width, &pixmap.height), "read a picture's size");
    const void* data = nullptr;
    // Only the byte count is kept, not the pixels. A well-formed 22×22 picture gives 22·22·4 =
    // 1936.
    CheckRead(sd_bus_message_read_array(reply, 'y', &data, &pixmap.bytes), "read a picture's pixels");
    // The struct must be exited before the next one can be entered.
    CheckRead(sd_bus_message_exit_container(reply), "leave a picture");
    pixmaps.push_back(pixmap);
  }
  CheckRead(r, "enter a picture");
  return pixmaps;
}

void StatusNotifierItemClient::Call(const char* method, std::int32_t x, std::int32_t y) {
  BusError error;
  // No reply message is kept, but the call still waits for the reply, so an error raised by the
  // item is thrown here.
  CheckCall(sd_bus_call_method(bus_.get(), address_.busName.c_str(), address_.objectPath.c_str(), kItemInterface,
                               method, error.Get(), nullptr, "ii", x, y),
            error, std::string(method) + " on " + address_.busName);
}

void StatusNotifierItemClient::Activate(std::int32_t x, std::int32_t y) { Call("Activate", x, y); }
void StatusNotifierItemClient::ContextMenu(std::int32_t x, std::int32_t y) { Call("ContextMenu", x, y); }
void StatusNotifierItemClient::SecondaryActivate(std::int32_t x, std::int32_t y) { Call("SecondaryActivate", x, y); }

}  // namespace zorvat::test
