#include "platform/linux/dpms_display.h"

#include <xcb/dpms.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace zorvat::linux_backend {
namespace {

struct ConnectionCloser {
  void operator()(xcb_connection_t* connection) const { xcb_disconnect(connection); }
};
using ConnectionPtr = std::unique_ptr<xcb_connection_t, ConnectionCloser>;

// xcb hands out replies and errors allocated with malloc.
struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};
template <class T>
using Reply = std::unique_ptr<T, FreeDeleter>;

// The connection to $DISPLAY; null when there is none.
ConnectionPtr Connect() {
  ConnectionPtr connection(xcb_connect(nullptr, nullptr));
  if (!connection || xcb_connection_has_error(connection.get()) != 0) return nullptr;
  return connection;
}

bool HasDpms(xcb_connection_t* connection) {
  const xcb_query_extension_reply_t* extension = xcb_get_extension_data(connection, &xcb_dpms_id);
  if (extension == nullptr || extension->present == 0) return false;
  const Reply<xcb_dpms_capable_reply_t> capable(
      xcb_dpms_capable_reply(connection, xcb_dpms_capable(connection), nullptr));
  return capable && capable->capable != 0;
}

bool DpmsEnabled(xcb_connection_t* connection) {
  const Reply<xcb_dpms_info_reply_t> info(xcb_dpms_info_reply(connection, xcb_dpms_info(connection), nullptr));
  return info && info->state != 0;
}

bool Succeeded(xcb_connection_t* connection, xcb_void_cookie_t cookie) {
  const Reply<xcb_generic_error_t> error(xcb_request_check(connection, cookie));
  return !error;
}

}  // namespace

bool DpmsDisplay::LowPower() {
  const ConnectionPtr connection = Connect();
  if (!connection || !HasDpms(connection.get())) return false;
  // A server with DPMS switched off refuses a forced level; switching it on is what the
  // user's request for low power amounts to.
  if (!DpmsEnabled(connection.get()) && !Succeeded(connection.get(), xcb_dpms_enable_checked(connection.get()))) {
    return false;
  }
  return Succeeded(connection.get(), xcb_dpms_force_level_checked(connection.get(), XCB_DPMS_DPMS_MODE_STANDBY));
}

bool DpmsDisplay::On() {
  const ConnectionPtr connection = Connect();
  if (!connection) return false;
  if (HasDpms(connection.get()) && DpmsEnabled(connection.get()) &&
      !Succeeded(connection.get(), xcb_dpms_force_level_checked(connection.get(), XCB_DPMS_DPMS_MODE_ON))) {
    return false;
  }
  return Succeeded(connection.get(), xcb_force_screen_saver_checked(connection.get(), XCB_SCREEN_SAVER_RESET));
}

}  // namespace zorvat::linux_backend
