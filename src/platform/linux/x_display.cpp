// The cursor reading on its own X connection, so that the watcher thread never touches GDK's.
// It sleeps until XInput2 reports raw pointer motion: a still mouse costs no X round trips.
#include "platform/cursor_source.h"
#include "platform/linux/x11_display.h"

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <memory>
#include <poll.h>
#include <thread>

namespace mochi {

namespace {

class XCursorSource final : public CursorSource {
  public:
    Result<Point> read() override {
        if (!open()) return failure("cannot open the display");
        Window root = DefaultRootWindow(m_display.get()), child = 0, root_back = 0;
        int root_x = 0, root_y = 0, win_x = 0, win_y = 0;
        unsigned mask = 0;
        // Root coordinates are physical pixels.
        if (!XQueryPointer(m_display.get(), root, &root_back, &child, &root_x, &root_y, &win_x, &win_y,
                           &mask))
            return failure("the pointer is on another screen");
        return Point{double(root_x), double(root_y)};
    }

    void wait_for_motion(std::chrono::milliseconds longest, std::chrono::milliseconds poll_period) override {
        if (!open() || !m_raw_motion) {
            std::this_thread::sleep_for(poll_period);
            return;
        }
        Display* display = m_display.get();
        if (drain()) return;
        pollfd fd{ConnectionNumber(display), POLLIN, 0};
        ::poll(&fd, 1, int(longest.count()));
        drain();
    }

  private:
    bool open() {
        if (m_display) return true;
        m_display.reset(XOpenDisplay(nullptr));
        if (!m_display) return false;
        Display* display = m_display.get();
        int opcode = 0, event_base = 0, error_base = 0, major = 2, minor = 2;
        if (XQueryExtension(display, "XInputExtension", &opcode, &event_base, &error_base) &&
            XIQueryVersion(display, &major, &minor) == Success && (major > 2 || (major == 2 && minor >= 2))) {
            unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
            XISetMask(bits, XI_RawMotion);
            XIEventMask mask{XIAllMasterDevices, int(sizeof bits), bits};
            m_raw_motion = XISelectEvents(display, DefaultRootWindow(display), &mask, 1) == Success;
            XFlush(display);
        }
        return true;
    }

    // Reads every queued event; true when there was any (the pointer moved).
    bool drain() {
        Display* display = m_display.get();
        bool moved = false;
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            moved = true;
        }
        return moved;
    }

    DisplayPtr m_display;
    bool m_raw_motion = false;
};

} // namespace

std::unique_ptr<CursorSource> make_cursor_source() {
    return std::make_unique<XCursorSource>();
}

} // namespace mochi
