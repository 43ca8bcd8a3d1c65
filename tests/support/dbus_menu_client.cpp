/*
 * Reads a menu exported over com.canonical.dbusmenu and drives it the way a desktop shell does.
 * Layout calls GetLayout and passes the reply to ReadLayoutItem. ReadLayoutItem walks the nested
 * (ia{sv}av) structure recursively and hands each property entry to ReadProperty, which fills the
 * matching MenuItem field. MenuItem::Find and Labels then query the resulting tree. ClickPath
 * combines these: it opens each menu on the way with AboutToShow and an "opened" event, rereads
 * the layout when asked to, clicks the target, then sends "closed" in reverse order. Failed reads
 * and calls go through CheckRead or CheckCall with a description of the step.
 */
#include "support/dbus_menu_client.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <ctime>
#include <stdexcept>
#include <utility>

#include "support/session_bus.h"

namespace zorvat::test {
namespace {

using linux_backend::BusError;
using linux_backend::MessagePtr;

constexpr const char* kMenuInterface = "com.canonical.dbusmenu";

// Builds the label path used in error messages: {"File", "Quit"} gives "File > Quit". The
// separator is left out before the first label, so an empty list gives an empty string.
std::string JoinPath(const std::vector<std::string>& labels) {
  std::string joined;
  for (const std::string& label : labels) joined += (joined.empty() ? "" : " > ") + label;
  return joined;
}

// One property of a layout item, from inside its dictionary entry: the value is a variant
// whose type is only known by looking.
void ReadProperty(sd_bus_message* message, const std::string& name, MenuItem& item) {
  char type = 0;
  const char* contents = nullptr;
  CheckRead(sd_bus_message_peek_type(message, &type, &contents), "peek at menu property " + name);
  // The variant's inner signature decides how the value is read below; only "s", "b" and "i" are
  // read, and a name they do not match is read and dropped.
  const std::string signature = contents;
  CheckRead(sd_bus_message_enter_container(message, 'v', contents), "enter menu property " + name);
  if (signature == "s") {
    const char* text = nullptr;
    CheckRead(sd_bus_message_read_basic(message, 's', &text), "read menu property " + name);
    if (name == "label") item.label = text;
    if (name == "type") item.type = text;
    if (name == "children-display") item.childrenDisplay = text;
    if (name == "toggle-type") item.toggleType = text;
  } else if (signature == "b") {
    // sd-bus reads a D-Bus boolean into an int, so any nonzero value counts as true.
    int value = 0;
    CheckRead(sd_bus_message_read_basic(message, 'b', &value), "read menu property " + name);
    if (name == "visible") item.visible = value != 0;
    if (name == "enabled") item.enabled = value != 0;
  } else if (signature == "i") {
    std::int32_t value = 0;
    CheckRead(sd_bus_message_read_basic(message, 'i', &value), "read menu property " + name);
    if (name == "toggle-state") item.toggleState = value;
  } else {
    // Skipping by signature leaves the cursor at the variant's end, so the exit_container below
    // still closes the right container.
    CheckRead(sd_bus_message_skip(message, contents), "skip menu property " + name);
  }
  CheckRead(sd_bus_message_exit_container(message), "leave menu property " + name);
}

// (ia{sv}av): the item, its properties, and its children, each a variant holding the same
// structure again.
MenuItem ReadLayoutItem(sd_bus_message* message) {
  MenuItem item;
  CheckRead(sd_bus_message_enter_container(message, 'r', "ia{sv}av"), "enter a menu item");
  CheckRead(sd_bus_message_read_basic(message, 'i', &item.id), "read a menu item's id");
  const std::string where = "menu item " + std::to_string(item.id);
  CheckRead(sd_bus_message_enter_container(message, 'a', "{sv}"), "enter the properties of " + where);
  int r = 0;
  // The loop ends when entering returns 0 at the end of the array; a negative result also ends it
  // and is reported by the CheckRead after the loop.
  while ((r = sd_bus_message_enter_container(message, 'e', "sv")) > 0) {
    const char* name = nullptr;
    CheckRead(sd_bus_message_read_basic(message, 's', &name), "read a property name of " + where);
    ReadProperty(message, name, item);
    CheckRead(sd_bus_message_exit_container(message), "leave a property of " + where);
  }
  CheckRead(r, "enter a property of " + where);
  CheckRead(sd_bus_message_exit_container(message), "leave the properties of " + where);
  CheckRead(sd_bus_message_enter_container(message, 'a', "v"), "enter the children of " + where);
  // Each child is a variant that wraps the same structure, so the recursion goes as deep as the
  // menu nests.
  while ((r = sd_bus_message_enter_container(message, 'v', "(ia{sv}av)")) > 0) {
    item.children.push_back(ReadLayoutItem(message));
    CheckRead(sd_bus_message_exit_container(message), "leave a child of " + where);
  }
  CheckRead(r, "enter a child of " + where);
  CheckRead(sd_bus_message_exit_container(message), "leave the children of " + where);
  // Closes the outer structure so the caller's cursor stands after this item, ready for its next
  // sibling.
  CheckRead(sd_bus_message_exit_container(message), "leave " + where);
  return item;
}

}  // namespace

std::vector<std::string> MenuItem::Labels() const {
  std::vector<std::string> labels;
  // A separator has no label, so it is shown as "-": children Open, separator, Quit give {"Open",
  // "-", "Quit"}.
  for (const MenuItem& child : children) labels.push_back(child.IsSeparator() ? "-" : child.label);
  return labels;
}

const MenuItem* MenuItem::Find(const std::vector<std::string>& labels) const {
  // Each step searches only the current item's direct children for the first non-separator with
  // exactly that label. An empty list returns this item itself.
  const MenuItem* at = this;
  for (const std::string& wanted : labels) {
    const auto next = std::find_if(at->children.begin(), at->children.end(), [&](const MenuItem& child) {
      return !child.IsSeparator() && child.label == wanted;
    });
    if (next == at->children.end()) return nullptr;
    at = &*next;
  }
  return at;
}

DbusMenuClient::DbusMenuClient(std::string busName, std::string menuPath)
    : busName_(std::move(busName)), path_(std::move(menuPath)), bus_(OpenPrivateSessionBus()) {}

MenuItem DbusMenuClient::Layout(std::int32_t parentId) {
  BusError error;
  sd_bus_message* reply = nullptr;
  // Recursion depth -1 asks for every level, and the empty property-name array (count 0) asks for
  // all properties.
  CheckCall(sd_bus_call_method(bus_.get(), busName_.c_str(), path_.c_str(), kMenuInterface, "GetLayout", error.Get(),
                               &reply, "iias", parentId, -1, 0),
            error, "GetLayout " + std::to_string(parentId) + " on " + busName_ + path_);
  // Owning the reply releases it on every way out of this function.
  const MessagePtr owner(reply);
  std::uint32_t revision = 0;
  // The reply begins with the layout's revision; it is read only to move the cursor onto the root
  // item.
  CheckRead(sd_bus_message_read_basic(reply, 'u', &revision), "read the menu's revision");
  return ReadLayoutItem(reply);
}

std::string DbusMenuClient::TextDirection() {
  BusError error;
  char* text = nullptr;
  CheckCall(sd_bus_get_property_string(bus_.get(), busName_.c_str(), path_.c_str(), kMenuInterface, "TextDirection",
                                       error.Get(), &text),
            error, "menu property TextDirection of " + busName_ + path_);
  // sd-bus allocates the string for the caller, so it is copied and then freed.
  std::string direction = text;
  std::free(text);
  return direction;
}

bool DbusMenuClient::AboutToShow(std::int32_t id) {
  BusError error;
  sd_bus_message* reply = nullptr;
  CheckCall(sd_bus_call_method(bus_.get(), busName_.c_str(), path_.c_str(), kMenuInterface, "AboutToShow", error.Get(),
                               &reply, "i", id),
            error, "AboutToShow " + std::to_string(id) + " on " + busName_ + path_);
  const MessagePtr owner(reply);
  int needUpdate = 0;
  CheckRead(sd_bus_message_read_basic(reply, 'b', &needUpdate), "read AboutToShow's answer");
  return needUpdate != 0;
}

void DbusMenuClient::SendEvent(std::int32_t id, const std::string& eventId) {
  BusError error;
  // The time a shell sends is its X server's; Qt ignores it, as it ignores the data.
  const auto timestamp = static_cast<std::uint32_t>(std::time(nullptr));
  // The Event arguments are the item id, the event name, a variant holding the int 0 as data, and
  // the timestamp. The reply is not read.
  CheckCall(sd_bus_call_method(bus_.get(), busName_.c_str(), path_.c_str(), kMenuInterface, "Event", error.Get(),
                               nullptr, "isvu", id, eventId.c_str(), "i", 0, timestamp),
            error, "Event " + eventId + " for " + std::to_string(id) + " on " + busName_ + path_);
}

void DbusMenuClient::ClickPath(const std::vector<std::string>& labels) {
  if (labels.empty()) throw std::invalid_argument("ClickPath needs the labels leading to an item");
  // For {"Tools", "Quit"}: the root (0) is opened, then the item reached by {"Tools"}, then the
  // item at {"Tools", "Quit"} is clicked, and "closed" goes to Tools and then to 0.
  MenuItem root = Layout();
  // A shell offers no click on an item the user cannot see or use, nor opens such a submenu.
  const auto reach = [&](const std::vector<std::string>& way) {
    const MenuItem* item = root.Find(way);
    if (item == nullptr) throw std::runtime_error("no menu item " + JoinPath(way) + " in " + busName_ + path_);
    if (!item->visible || !item->enabled) {
      throw std::runtime_error("menu item " + JoinPath(way) + " is " + (item->visible ? "disabled" : "hidden"));
    }
    return item->id;
  };
  // Ids are kept in opening order so that closing can run from the innermost menu outward.
  std::vector<std::int32_t> opened;
  const auto open = [&](std::int32_t id) {
    // Replacing root here makes later reach calls look up ids in the updated layout.
    if (AboutToShow(id)) root = Layout();
    SendEvent(id, "opened");
    opened.push_back(id);
  };
  open(0);
  for (std::size_t depth = 1; depth < labels.size(); ++depth) {
    open(reach({labels.begin(), labels.begin() + static_cast<std::ptrdiff_t>(depth)}));
  }
  Click(reach(labels));
  for (auto id = opened.rbegin(); id != opened.rend(); ++id) SendEvent(*id, "closed");
}

}  // namespace zorvat::test
