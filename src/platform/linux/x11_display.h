// Owning handles for Xlib objects.
#pragma once

#include <X11/Xlib.h>
#include <cstdlib>
#include <memory>

namespace mochi {

struct DisplayClose {
    void operator()(Display* display) const { XCloseDisplay(display); }
};
using DisplayPtr = std::unique_ptr<Display, DisplayClose>;

struct XFreeDeleter {
    void operator()(void* data) const { XFree(data); }
};
template <class T> using XPtr = std::unique_ptr<T, XFreeDeleter>;

// xcb replies are malloc'd.
struct FreeDeleter {
    void operator()(void* data) const { std::free(data); }
};
template <class T> using ReplyPtr = std::unique_ptr<T, FreeDeleter>;

} // namespace mochi
