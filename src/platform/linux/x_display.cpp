// The cursor reading and the key-event check, each on its own X connection so that background
// threads never touch GDK's.
#include "platform/cursor_source.h"

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <memory>
#include <poll.h>

namespace mochi {

namespace {

struct DisplayClose {
    void operator()(Display* d) const {
        if (d) XCloseDisplay(d);
    }
};
using DisplayPtr = std::unique_ptr<Display, DisplayClose>;

// Raw motion events from the root window tell that the pointer moved, whoever grabs it.
bool select_raw_motion(Display* display) {
    int opcode = 0, event_base = 0, error_base = 0;
    if (!XQueryExtension(display, "XInputExtension", &opcode, &event_base, &error_base)) return false;
    // Before 2.1 raw events come only from the physical devices, never from the master pointer.
    int major = 2, minor = 2;
    if (XIQueryVersion(display, &major, &minor) != Success || major < 2 || (major == 2 && minor < 1))
        return false;
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(bits, XI_RawMotion);
    XIEventMask mask{XIAllMasterDevices, int(sizeof bits), bits};
    if (XISelectEvents(display, DefaultRootWindow(display), &mask, 1) != Success) return false;
    XFlush(display);
    return true;
}

class XCursorSource final : public CursorSource {
  public:
    Result<Point> read() override {
        if (!m_display) {
            m_display.reset(XOpenDisplay(nullptr));
            if (m_display) m_motion = select_raw_motion(m_display.get());
        }
        if (!m_display) return failure("cannot open the display");
        drain();
        Window root = DefaultRootWindow(m_display.get()), child = 0, root_back = 0;
        int root_x = 0, root_y = 0, win_x = 0, win_y = 0;
        unsigned mask = 0;
        // Root coordinates are physical pixels.
        if (!XQueryPointer(m_display.get(), root, &root_back, &child, &root_x, &root_y, &win_x, &win_y,
                           &mask))
            return failure("the pointer is on another screen");
        return Point{double(root_x), double(root_y)};
    }

    void wait_for_motion(std::chrono::milliseconds limit) override {
        if (!m_display || !m_motion) return;
        if (drain()) return;
        pollfd ready{ConnectionNumber(m_display.get()), POLLIN, 0};
        ::poll(&ready, 1, int(limit.count()));
        drain();
    }

  private:
    // Drops the queued motion events; true when there were any.
    bool drain() {
        bool any = false;
        while (XPending(m_display.get()) > 0) {
            XEvent event;
            XNextEvent(m_display.get(), &event);
            any = true;
        }
        return any;
    }

    DisplayPtr m_display;
    bool m_motion = false;
};

} // namespace

std::unique_ptr<CursorSource> make_cursor_source() {
    return std::make_unique<XCursorSource>();
}

} // namespace mochi
