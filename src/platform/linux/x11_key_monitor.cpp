// Key presses on X11: XInput2 raw key events from the root window, on the monitor thread's own X
// connection. Raw events arrive whichever client has the focus or grabs the keyboard.
#include "platform/key_access.h"
#include "platform/key_monitor.h"
#include "platform/linux/x11_display.h"

#include <X11/XKBlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XInput2.h>
#include <atomic>
#include <bitset>
#include <future>
#include <mutex>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <thread>
#include <unistd.h>

namespace mochi {

namespace {

// The connection answers only when the server speaks XInput 2.2 or later; `opcode` is the
// extension's major opcode, which tags its events.
DisplayPtr open_with_xinput(int& opcode) {
    DisplayPtr display(XOpenDisplay(nullptr));
    if (!display) return nullptr;
    int event_base = 0, error_base = 0;
    if (!XQueryExtension(display.get(), "XInputExtension", &opcode, &event_base, &error_base)) return nullptr;
    int major = 2, minor = 2;
    if (XIQueryVersion(display.get(), &major, &minor) != Success || major < 2 || (major == 2 && minor < 2))
        return nullptr;
    return display;
}

class X11KeyMonitor final : public KeyMonitor {
  public:
    explicit X11KeyMonitor(std::function<void()> on_key)
        : m_on_key(std::move(on_key)), m_wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

    ~X11KeyMonitor() override {
        m_quit = true;
        wake();
        if (m_thread.joinable()) m_thread.join();
        if (m_wake >= 0) ::close(m_wake);
    }

    bool permission() override {
        return m_running || key_events_available();
    }

    bool start() override {
        std::lock_guard lock(m_mutex);
        if (m_running) {
            m_enabled = true;
            wake();
            return true;
        }
        if (m_wake < 0) return false;
        std::promise<bool> ready;
        auto answer = ready.get_future();
        try {
            m_thread = std::thread([this, ready = std::move(ready)]() mutable { run(ready); });
        } catch (const std::system_error&) {
            return false;
        }
        const bool listening = answer.get();
        if (!listening) m_thread.join(); // it ends right after saying so; leave nothing behind
        return listening;
    }

    void stop() override {
        m_enabled = false;
        wake();
    }

  private:
    void wake() {
        std::uint64_t one = 1;
        if (m_wake >= 0) (void)!::write(m_wake, &one, sizeof one);
    }

    void run(std::promise<bool>& ready) {
        ::pthread_setname_np(::pthread_self(), "key-monitor");
        int opcode = 0;
        DisplayPtr display = open_with_xinput(opcode);
        if (!display) {
            ready.set_value(false);
            return;
        }
        m_display = display.get();
        load_modifiers();
        m_enabled = true;
        select(true);
        m_running = true;
        ready.set_value(true);

        pollfd fds[2] = {{ConnectionNumber(m_display), POLLIN, 0}, {m_wake, POLLIN, 0}};
        while (!m_quit) {
            if (bool want = m_enabled; want != m_selected) select(want);
            while (XPending(m_display)) {
                XEvent event;
                XNextEvent(m_display, &event);
                handle(event, opcode);
            }
            if (::poll(fds, 2, -1) > 0 && fds[1].revents) {
                std::uint64_t count = 0;
                (void)!::read(m_wake, &count, sizeof count);
            }
        }
        m_display = nullptr;
    }

    // While stopped the server sends nothing at all; the held keys are forgotten, since their
    // releases will not be seen.
    void select(bool on) {
        unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
        if (on) {
            XISetMask(bits, XI_RawKeyPress);
            XISetMask(bits, XI_RawKeyRelease);
        }
        XIEventMask mask{XIAllMasterDevices, static_cast<int>(sizeof bits), bits};
        XISelectEvents(m_display, DefaultRootWindow(m_display), &mask, 1);
        XFlush(m_display);
        m_selected = on;
        if (!on) m_down.reset();
    }

    void load_modifiers() {
        m_modifier.reset();
        int low = 0, high = 0;
        XDisplayKeycodes(m_display, &low, &high);
        for (int code = std::max(low, 0); code <= std::min(high, 255); ++code) {
            KeySym symbol = XkbKeycodeToKeysym(m_display, static_cast<KeyCode>(code), 0, 0);
            if (symbol != NoSymbol && IsModifierKey(symbol)) m_modifier.set(static_cast<std::size_t>(code));
        }
    }

    void handle(XEvent& event, int opcode) {
        if (event.type == MappingNotify) {
            XRefreshKeyboardMapping(&event.xmapping);
            load_modifiers();
            return;
        }
        XGenericEventCookie* cookie = &event.xcookie;
        if (cookie->type != GenericEvent || cookie->extension != opcode || !XGetEventData(m_display, cookie))
            return;
        const auto* raw = static_cast<const XIRawEvent*>(cookie->data);
        const int code = raw->detail;
        if (code >= 0 && code < 256 && !m_modifier.test(static_cast<std::size_t>(code))) {
            if (cookie->evtype == XI_RawKeyRelease) {
                m_down.reset(static_cast<std::size_t>(code));
            } else if (cookie->evtype == XI_RawKeyPress && !m_down.test(static_cast<std::size_t>(code))) {
                m_down.set(static_cast<std::size_t>(code)); // later presses until the release are auto-repeat
                if (m_enabled) m_on_key();
            }
        }
        XFreeEventData(m_display, cookie);
    }

    std::function<void()> m_on_key;
    int m_wake;
    std::mutex m_mutex; // start() against start()
    std::thread m_thread;
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_enabled{false};
    std::atomic<bool> m_quit{false};
    // Owned by the monitor thread.
    Display* m_display = nullptr;
    bool m_selected = false;
    std::bitset<256> m_down;
    std::bitset<256> m_modifier;
};

} // namespace

bool key_events_available() {
    int opcode = 0;
    return open_with_xinput(opcode) != nullptr;
}

std::unique_ptr<KeyMonitor> make_system_key_monitor(std::function<void()> on_key) {
    return std::make_unique<X11KeyMonitor>(std::move(on_key));
}

} // namespace mochi
