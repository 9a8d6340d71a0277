// The cursor reading and the key-event check, each on its own X connection so that background
// threads never touch GDK's.
#include "platform/cursor_source.h"

#include <X11/Xlib.h>
#include <memory>

namespace mochi {

namespace {

struct DisplayClose {
    void operator()(Display* d) const {
        if (d) XCloseDisplay(d);
    }
};
using DisplayPtr = std::unique_ptr<Display, DisplayClose>;

class XCursorSource final : public CursorSource {
  public:
    Result<Point> read() override {
        if (!m_display) m_display.reset(XOpenDisplay(nullptr));
        if (!m_display) return failure("cannot open the display");
        Window root = DefaultRootWindow(m_display.get()), child = 0, root_back = 0;
        int root_x = 0, root_y = 0, win_x = 0, win_y = 0;
        unsigned mask = 0;
        // Root coordinates are physical pixels.
        if (!XQueryPointer(m_display.get(), root, &root_back, &child, &root_x, &root_y, &win_x, &win_y,
                           &mask))
            return failure("the pointer is on another screen");
        return Point{double(root_x), double(root_y)};
    }

  private:
    DisplayPtr m_display;
};

} // namespace

std::unique_ptr<CursorSource> make_cursor_source() {
    return std::make_unique<XCursorSource>();
}

} // namespace mochi
