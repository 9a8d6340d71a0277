// Test windows of known geometry on the test's own X connection, and waiting for the window
// manager to catch up.
#pragma once

// clang-format off
// gtest before Xlib: Xlib defines macros (None, Bool) that gtest uses as names.
#include <gtest/gtest.h>
// clang-format on
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace mochi::test {

enum class Frame { Decorated, Bare };

struct XRect {
    int x, y, w, h;
};

class TestWindows {
  public:
    TestWindows() : m_display(XOpenDisplay(nullptr)) {
        if (!m_display) throw std::runtime_error("no X display");
        wait_for_window_manager();
    }
    ~TestWindows() {
        for (Window w : m_windows)
            XDestroyWindow(m_display, w);
        XCloseDisplay(m_display);
    }

    // A normal top-level window at a fixed place; `pid` is the owner it claims (none: no claim).
    Window create(XRect at, Frame frame = Frame::Decorated, std::optional<long> pid = 1, bool typed = true) {
        Window w =
            XCreateSimpleWindow(m_display, DefaultRootWindow(m_display), at.x, at.y,
                                static_cast<unsigned>(at.w), static_cast<unsigned>(at.h), 0, 0, 0xffffff);
        XSizeHints hints{};
        hints.flags = USPosition | USSize;
        hints.x = at.x, hints.y = at.y, hints.width = at.w, hints.height = at.h;
        XSetWMNormalHints(m_display, w, &hints);
        if (pid) set_cardinal(w, "_NET_WM_PID", *pid);
        if (typed) set_atom(w, "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NORMAL");
        if (frame == Frame::Bare) {
            long motif[5] = {2, 0, 0, 0, 0}; // flags: decorations; decorations: none
            XChangeProperty(m_display, w, atom("_MOTIF_WM_HINTS"), atom("_MOTIF_WM_HINTS"), 32,
                            PropModeReplace, reinterpret_cast<unsigned char*>(motif), 5);
        }
        XMapWindow(m_display, w);
        XSync(m_display, False);
        m_windows.push_back(w);
        return w;
    }

    // A dock along the bottom edge that reserves `height` pixels, as desktop panels do.
    Window dock(int screen_w, int screen_h, int height) {
        Window w =
            XCreateSimpleWindow(m_display, DefaultRootWindow(m_display), 0, screen_h - height,
                                static_cast<unsigned>(screen_w), static_cast<unsigned>(height), 0, 0, 0);
        set_atom(w, "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_DOCK");
        long strut[12] = {0, 0, 0, height, 0, 0, 0, 0, 0, 0, 0, screen_w - 1};
        XChangeProperty(m_display, w, atom("_NET_WM_STRUT_PARTIAL"), XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(strut), 12);
        XChangeProperty(m_display, w, atom("_NET_WM_STRUT"), XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(strut), 4);
        XMapWindow(m_display, w);
        XSync(m_display, False);
        m_windows.push_back(w);
        return w;
    }

    void destroy(Window w) {
        XDestroyWindow(m_display, w);
        XSync(m_display, False);
        std::erase(m_windows, w);
    }

    void transient_for(Window w, Window owner) {
        XSetTransientForHint(m_display, w, owner);
        XSync(m_display, False);
    }

    void iconify(Window w) {
        XIconifyWindow(m_display, w, DefaultScreen(m_display));
        XSync(m_display, False);
    }

    // The outer bounds the window manager gave the window: its frame, or itself when bare.
    XRect outer(Window w) {
        Window root = DefaultRootWindow(m_display), top = w;
        for (;;) {
            Window r, parent, *children = nullptr;
            unsigned count = 0;
            if (!XQueryTree(m_display, top, &r, &parent, &children, &count)) break;
            if (children) XFree(children);
            if (parent == root) break;
            top = parent;
        }
        Window r;
        int x, y;
        unsigned width, height, border, depth;
        XGetGeometry(m_display, top, &r, &x, &y, &width, &height, &border, &depth);
        return {x, y, static_cast<int>(width + 2 * border), static_cast<int>(height + 2 * border)};
    }

    Display* display() { return m_display; }

  private:
    bool client_listed(Window w) {
        Atom type;
        int format;
        unsigned long count = 0, after;
        unsigned char* data = nullptr;
        bool found = false;
        if (XGetWindowProperty(m_display, DefaultRootWindow(m_display), atom("_NET_CLIENT_LIST"), 0, 4096,
                               False, XA_WINDOW, &type, &format, &count, &after, &data) == Success &&
            data) {
            auto* windows = reinterpret_cast<Window*>(data);
            for (unsigned long i = 0; i < count; ++i)
                found = found || windows[i] == w;
            XFree(data);
        }
        return found;
    }

    // A window manager that is still starting (a loaded machine) takes windows late: the tests
    // begin once it has managed a window of ours and let it go again.
    void wait_for_window_manager() {
        Window w = XCreateSimpleWindow(m_display, DefaultRootWindow(m_display), 0, 0, 10, 10, 0, 0, 0);
        XMapWindow(m_display, w);
        XSync(m_display, False);
        for (int i = 0; i < 500 && !client_listed(w); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        XDestroyWindow(m_display, w);
        XSync(m_display, False);
        for (int i = 0; i < 500 && client_listed(w); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }

    Atom atom(const char* name) { return XInternAtom(m_display, name, False); }
    void set_cardinal(Window w, const char* name, long value) {
        XChangeProperty(m_display, w, atom(name), XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(&value), 1);
    }
    void set_atom(Window w, const char* name, const char* value) {
        Atom a = atom(value);
        XChangeProperty(m_display, w, atom(name), XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(&a), 1);
    }

    Display* m_display;
    std::vector<Window> m_windows;
};

// Runs a command line through the shell; its status.
inline int run(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str());
}

inline std::string hex(Window w) {
    char text[32];
    std::snprintf(text, sizeof text, "0x%lx", w);
    return text;
}

// Polls until `done` holds, for at most `limit`: window managers answer asynchronously.
inline bool eventually(const std::function<bool()>& done,
                       std::chrono::milliseconds limit = std::chrono::milliseconds(5000)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return done();
}

} // namespace mochi::test
