/*
 * Switches X11 monitors through the DPMS extension, over a new connection on each call. Off forces
 * the standby level, first enabling DPMS if the server has it disabled. On forces the on level
 * only where DPMS is present and enabled, then always resets the screen saver. XcbReply holds
 * every reply and error, so each one is freed on any return.
 */
#include <xcb/dpms.h>
#include <xcb/xcb.h>

#include "platform/linux/display_backends.h"
#include "platform/linux/xcb_handles.h"

namespace zorvat::linux_backend {
namespace {

bool HasDpms(xcb_connection_t* connection) {
  // Without the extension, no DPMS request is sent at all.
  const xcb_query_extension_reply_t* extension = xcb_get_extension_data(connection, &xcb_dpms_id);
  if (extension == nullptr || extension->present == 0) return false;
  const XcbReply<xcb_dpms_capable_reply_t> capable(
      xcb_dpms_capable_reply(connection, xcb_dpms_capable(connection), nullptr));
  return capable && capable->capable != 0;
}

bool DpmsEnabled(xcb_connection_t* connection) {
  const XcbReply<xcb_dpms_info_reply_t> info(xcb_dpms_info_reply(connection, xcb_dpms_info(connection), nullptr));
  return info && info->state != 0;
}

bool Succeeded(xcb_connection_t* connection, xcb_void_cookie_t cookie) {
  // A checked request gets an error reply only when it failed, so an empty reply means success;
  // this waits for the server's answer.
  const XcbReply<xcb_generic_error_t> error(xcb_request_check(connection, cookie));
  return !error;
}

}  // namespace

namespace {

DisplayAnswer DpmsOff(xcb_connection_t* connection) {
  // A server with DPMS switched off refuses a forced level; switching it on is what the
  // user's request for low power amounts to.
  if (!DpmsEnabled(connection) && !Succeeded(connection, xcb_dpms_enable_checked(connection))) {
    return DisplayAnswer::Failed("The X server refused to enable DPMS");
  }
  if (!Succeeded(connection, xcb_dpms_force_level_checked(connection, XCB_DPMS_DPMS_MODE_STANDBY))) {
    return DisplayAnswer::Failed("The X server refused the DPMS standby level");
  }
  return DisplayAnswer::Done();
}

DisplayAnswer DpmsOn(xcb_connection_t* connection) {
  // With no DPMS or DPMS disabled, the level step is skipped rather than failing, and only the
  // screen saver reset is tried.
  if (HasDpms(connection) && DpmsEnabled(connection) &&
      !Succeeded(connection, xcb_dpms_force_level_checked(connection, XCB_DPMS_DPMS_MODE_ON))) {
    return DisplayAnswer::Failed("The X server refused the DPMS on level");
  }
  if (!Succeeded(connection, xcb_force_screen_saver_checked(connection, XCB_SCREEN_SAVER_RESET))) {
    return DisplayAnswer::Failed("The X server refused to reset its screen saver");
  }
  return DisplayAnswer::Done();
}

}  // namespace

DisplayAnswer X11Dpms(bool off) {
  const XcbConnectionPtr connection = ConnectToX();
  if (!connection) return DisplayAnswer::NotOffered("No X display could be opened");
  // Switching on does not require DPMS, so it never answers NotOffered once connected.
  if (!off) return DpmsOn(connection.get());
  if (!HasDpms(connection.get())) return DisplayAnswer::NotOffered("The X server has no DPMS");
  return DpmsOff(connection.get());
}

}  // namespace zorvat::linux_backend
