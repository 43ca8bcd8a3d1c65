#pragma once
// Owners for xcb's connection and the replies it hands out, shared by the X11 backends.

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace zorvat::linux_backend {

struct XcbConnectionCloser {
  void operator()(xcb_connection_t* connection) const { xcb_disconnect(connection); }
};
using XcbConnectionPtr = std::unique_ptr<xcb_connection_t, XcbConnectionCloser>;

// xcb hands out replies and errors allocated with malloc.
struct XcbFreeDeleter {
  void operator()(void* p) const { std::free(p); }
};
template <class T>
using XcbReply = std::unique_ptr<T, XcbFreeDeleter>;

// The connection to $DISPLAY; null when there is none. `screen` gets the default screen's number.
inline XcbConnectionPtr ConnectToX(int* screen = nullptr) {
  XcbConnectionPtr connection(xcb_connect(nullptr, screen));
  if (!connection || xcb_connection_has_error(connection.get()) != 0) return nullptr;
  return connection;
}

}  // namespace zorvat::linux_backend
