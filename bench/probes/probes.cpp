// The probes' cost per call against a trivial X round trip (XSync) measured in the same run.
// Run under an X server with a window manager: scripts/with-x build/ci/bench/probes
// front_windows must stay within 5 round trips per window with 30 windows open; the exit status
// says whether it did.
#include "platform/probes.h"

#include "platform/key_monitor.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Median microseconds of `rounds` calls.
double median_us(int rounds, const std::function<void()>& call) {
    std::vector<double> samples;
    for (int i = 0; i < rounds; ++i) {
        auto start = Clock::now();
        call();
        samples.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    std::nth_element(samples.begin(), samples.begin() + rounds / 2, samples.end());
    return samples[static_cast<std::size_t>(rounds / 2)];
}

std::vector<Window> open_windows(Display* display, int count) {
    std::vector<Window> windows;
    for (int i = 0; i < count; ++i) {
        Window w =
            XCreateSimpleWindow(display, DefaultRootWindow(display), 10 * i, 8 * i, 300, 200, 0, 0, 0xffffff);
        long pid = 1;
        XChangeProperty(display, w, XInternAtom(display, "_NET_WM_PID", False), XA_CARDINAL, 32,
                        PropModeReplace, reinterpret_cast<unsigned char*>(&pid), 1);
        XMapWindow(display, w);
        windows.push_back(w);
    }
    XSync(display, False);
    return windows;
}

} // namespace

int main() {
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "probes bench: no X display (run it under scripts/with-x)\n");
        return 2;
    }
    constexpr int kRounds = 300;
    constexpr int kWindows = 30;
    auto probes = mochi::make_system_probes({});
    auto keys = mochi::make_system_key_monitor([] {});
    (void)probes->idle_seconds(); // connect once, outside the measurement

    auto windows = open_windows(display, kWindows);
    for (int i = 0; i < 200 && probes->front_windows().size() < 8; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));

    const double sync = median_us(kRounds, [&] { XSync(display, False); });
    struct Row {
        const char* name;
        double us;
    };
    std::vector<Row> rows = {
        {"idle_seconds", median_us(kRounds, [&] { (void)probes->idle_seconds(); })},
        {"fullscreen_active", median_us(kRounds, [&] { (void)probes->fullscreen_active(); })},
        {"front_windows (30 open)", median_us(kRounds, [&] { (void)probes->front_windows(); })},
        {"screen_off", median_us(kRounds, [&] { (void)probes->screen_off(); })},
        {"key_permission", median_us(50, [&] { (void)keys->permission(); })},
    };

    // The whole list walked: every window but the bottom one minimised.
    for (int i = 1; i < kWindows; ++i)
        XIconifyWindow(display, windows[static_cast<std::size_t>(i)], DefaultScreen(display));
    XSync(display, False);
    for (int i = 0; i < 300 && probes->front_windows().size() != 1; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const double full_scan = median_us(kRounds, [&] { (void)probes->front_windows(); });
    rows.push_back({"front_windows (30 walked)", full_scan});

    std::printf("X round trip (XSync): %.1f us\n", sync);
    for (const auto& row : rows)
        std::printf("%-26s %9.1f us  %6.2f round trips\n", row.name, row.us, row.us / sync);
    const double bound = 5 * sync * kWindows;
    const double worst = std::max(rows[2].us, full_scan);
    std::printf("front_windows bound (5 x round trip x %d windows): %.1f us; worst measured %.1f us = %.3f "
                "of the bound\n",
                kWindows, bound, worst, worst / bound);
    XCloseDisplay(display);
    return worst <= bound ? 0 : 1;
}
