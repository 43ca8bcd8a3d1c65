#include "platform/linux/secret_service_store.h"

#include <libsecret/secret.h>
#include <systemd/sd-bus.h>

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "platform/linux/sd_bus_handles.h"

namespace zorvat::linux_backend {
namespace {

constexpr const char* kService = "org.freedesktop.secrets";
constexpr const char* kServicePath = "/org/freedesktop/secrets";
constexpr const char* kServiceInterface = "org.freedesktop.Secret.Service";

struct ErrorFree {
  void operator()(GError* error) const { g_error_free(error); }
};
struct ValueUnref {
  void operator()(SecretValue* value) const { secret_value_unref(value); }
};
struct VariantUnref {
  void operator()(GVariant* variant) const { g_variant_unref(variant); }
};
struct ObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};
struct HashUnref {
  void operator()(GHashTable* table) const { g_hash_table_unref(table); }
};
struct ItemsFree {
  void operator()(GList* items) const { g_list_free_full(items, g_object_unref); }
};
using ErrorPtr = std::unique_ptr<GError, ErrorFree>;
using HashPtr = std::unique_ptr<GHashTable, HashUnref>;
using ItemList = std::unique_ptr<GList, ItemsFree>;
using ValuePtr = std::unique_ptr<SecretValue, ValueUnref>;
using ConnectionPtr = std::unique_ptr<GDBusConnection, ObjectUnref>;
using VariantPtr = std::unique_ptr<GVariant, VariantUnref>;
using ServicePtr = std::unique_ptr<SecretService, ObjectUnref>;

// Closes without flushing: sd_bus_flush waits for a mute bus to finish authenticating.
struct BusCloseUnref {
  void operator()(sd_bus* bus) const { sd_bus_close_unref(bus); }
};

const SecretSchema& Schema() {
  static const SecretSchema schema = [] {
    SecretSchema made{};
    made.name = "org.zorvat.Password";
    made.flags = SECRET_SCHEMA_NONE;
    made.attributes[0] = {"name", SECRET_SCHEMA_ATTRIBUTE_STRING};
    return made;
  }();
  return schema;
}

SecretStoreError Failure(const std::string& action, const std::string& name, const std::string& why) {
  return SecretStoreError("cannot " + action + " the secret \"" + name + "\" in the Secret Service: " + why);
}

void CheckName(const std::string& action, const std::string& name) {
  if (!ValidSecretName(name)) throw Failure(action, name, "the name is not a plain word");
}

// One call at a time in the process: libsecret's proxy of the service is the process's.
std::mutex& ServiceMutex() {
  static std::mutex mutex;
  return mutex;
}

// The owner of the service's name when libsecret's proxy was made; guarded by ServiceMutex.
std::string& ServiceOwner() {
  static std::string owner;
  return owner;
}

std::string Why(const ErrorPtr& error) { return error ? error->message : "no reason given"; }

class SecretServiceStore final : public SecretStore {
 public:
  SecretServiceStore() {
    GError* raw = nullptr;
    bus_.reset(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &raw));
    const ErrorPtr error(raw);
    if (!bus_) throw SecretStoreError("cannot reach the Secret Service on the session bus: " + Why(error));
    // GLib would end the whole process when the session bus goes away under this connection.
    // It is the one GLib shares within the process, and libsecret keeps it to the end.
    g_dbus_connection_set_exit_on_close(bus_.get(), FALSE);
  }

  SecretLookup Lookup(const std::string& name) override {
    CheckName("look up", name);
    const std::lock_guard lock(ServiceMutex());
    Reconnect();
    GError* raw = nullptr;
    const ServicePtr service(secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &raw));
    ErrorPtr error(raw);
    if (!service) return SecretLookup::Unreadable(Failure("look up", name, Why(error)).what());
    const HashPtr attributes(g_hash_table_new(g_str_hash, g_str_equal));
    g_hash_table_insert(attributes.get(), const_cast<char*>("name"), const_cast<char*>(name.c_str()));
    // The service is asked to unlock what it finds; a keyring that stays locked (no prompt,
    // a prompt dismissed) leaves its items locked, and they are no answer about the secret.
    raw = nullptr;
    const ItemList items(secret_service_search_sync(
        service.get(), &Schema(), attributes.get(),
        static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL | SECRET_SEARCH_UNLOCK | SECRET_SEARCH_LOAD_SECRETS), nullptr,
        &raw));
    error.reset(raw);
    if (error) return SecretLookup::Unreadable(Failure("look up", name, Why(error)).what());
    bool locked = false;
    for (GList* node = items.get(); node != nullptr; node = node->next) {
      SecretItem* item = static_cast<SecretItem*>(node->data);
      if (secret_item_get_locked(item)) {
        locked = true;
        continue;
      }
      const ValuePtr value(secret_item_get_secret(item));
      if (!value) continue;
      gsize length = 0;
      const gchar* bytes = secret_value_get(value.get(), &length);
      return SecretLookup::Found(std::string(bytes, length));
    }
    if (locked) return SecretLookup::Unreadable(Failure("look up", name, "its keyring is locked").what());
    return SecretLookup::Absent();
  }

  void Store(const std::string& name, const std::string& secret) override {
    CheckName("store", name);
    const std::lock_guard lock(ServiceMutex());
    Reconnect();
    const ValuePtr value(secret_value_new(secret.data(), static_cast<gssize>(secret.size()), "text/plain"));
    const std::string label = "Zorvat " + name + " password";
    GError* raw = nullptr;
    // The "default" alias: the collection the desktop keeps on disk (usually "login"), not
    // the session one that ends with the daemon. Where it does not exist or is locked, this
    // fails and the caller keeps the secret elsewhere.
    const gboolean stored = secret_password_store_binary_sync(
        &Schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), value.get(), nullptr, &raw, "name", name.c_str(), nullptr);
    const ErrorPtr error(raw);
    if (!stored) throw Failure("store", name, Why(error));
  }

  void Remove(const std::string& name) override {
    CheckName("remove", name);
    const std::lock_guard lock(ServiceMutex());
    Reconnect();
    GError* raw = nullptr;
    // False without an error when there was nothing to remove.
    secret_password_clear_sync(&Schema(), nullptr, &raw, "name", name.c_str(), nullptr);
    const ErrorPtr error(raw);
    if (error) throw Failure("remove", name, Why(error));
  }

 private:
  // libsecret keeps its proxy of the service, and the session it opened with it, for the whole
  // process, but a service restarted since (another owner of its name) knows that session no
  // more: a new proxy then opens a new one. Not on every call: each proxy dropped leaves a few
  // bytes behind in libsecret.
  void Reconnect() {
    std::string& owner = ServiceOwner();
    const std::string now = NameOwner();
    if (now == owner) return;
    secret_service_disconnect();
    owner = now;
  }
  // Empty when nobody owns the name; the next call then starts the service.
  std::string NameOwner() const {
    GError* raw = nullptr;
    const VariantPtr reply(g_dbus_connection_call_sync(
        bus_.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "GetNameOwner",
        g_variant_new("(s)", kService), G_VARIANT_TYPE("(s)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &raw));
    const ErrorPtr error(raw);
    if (!reply) return {};
    const gchar* name = nullptr;
    g_variant_get(reply.get(), "(&s)", &name);
    return name;
  }

  ConnectionPtr bus_;
};

struct Answer {
  bool done = false;
  bool answered = false;
};

int OnAnswer(sd_bus_message* reply, void* userdata, sd_bus_error*) {
  Answer& answer = *static_cast<Answer*>(userdata);
  answer.done = true;
  // Errors of the bus itself (no such name, a start that failed) and errors sd-bus makes up
  // (time-out, disconnection) come from no unique name: nobody answered. Any reply of the
  // service, even an error, shows that it is there.
  const char* sender = sd_bus_message_get_sender(reply);
  answer.answered = !sd_bus_message_is_method_error(reply, nullptr) || (sender != nullptr && sender[0] == ':');
  return 0;
}

std::uint64_t Microseconds(std::chrono::steady_clock::duration duration) {
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(duration).count());
}

}  // namespace

bool SecretServiceAnswers(std::chrono::milliseconds patience) {
  const auto deadline = std::chrono::steady_clock::now() + patience;
  sd_bus* raw = nullptr;
  if (sd_bus_open_user(&raw) < 0) return false;
  const std::unique_ptr<sd_bus, BusCloseUnref> bus(raw);
  // A real call rather than a look at the name's owner: the bus starts a service that is
  // installed but not running, and a hung owner gives no answer.
  Answer answer;
  sd_bus_slot* slot = nullptr;
  if (sd_bus_call_method_async(bus.get(), &slot, kService, kServicePath, "org.freedesktop.DBus.Properties", "Get",
                               &OnAnswer, &answer, "ss", kServiceInterface, "Collections") < 0) {
    return false;
  }
  const SlotPtr call(slot);
  // sd-bus's own waits (the handshake, the call) know no deadline of ours: drive it by hand.
  while (!answer.done) {
    const auto left = deadline - std::chrono::steady_clock::now();
    if (left <= std::chrono::steady_clock::duration::zero()) return false;
    const int processed = sd_bus_process(bus.get(), nullptr);
    if (processed < 0) return false;
    if (processed > 0) continue;
    if (sd_bus_wait(bus.get(), Microseconds(left)) < 0) return false;
  }
  return answer.answered;
}

std::unique_ptr<SecretStore> OpenSecretService() { return std::make_unique<SecretServiceStore>(); }

}  // namespace zorvat::linux_backend
