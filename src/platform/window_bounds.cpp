#include "platform/window_bounds.h"

#include <algorithm>
#include <cmath>

namespace mochi {

namespace {

bool finite(double a, double b) {
    return std::isfinite(a) && std::isfinite(b);
}

} // namespace

Rect monitors_union(const std::vector<MonitorInfo>& monitors) {
    bool first = true;
    double left = 0, top = 0, right = 0, bottom = 0;
    for (const MonitorInfo& m : monitors) {
        const double scale = m.scale > 0 ? m.scale : 1;
        const double x = m.geometry.x / scale, y = m.geometry.y / scale;
        const double r = x + m.geometry.width / scale, b = y + m.geometry.height / scale;
        left = first ? x : std::min(left, x);
        top = first ? y : std::min(top, y);
        right = first ? r : std::max(right, r);
        bottom = first ? b : std::max(bottom, b);
        first = false;
    }
    return Rect{left, top, right - left, bottom - top};
}

Result<Point> clamp_window_origin(Point wanted, Size window, const std::vector<MonitorInfo>& monitors) {
    if (!finite(wanted.x, wanted.y)) return failure("window position out of range");
    // No monitor to measure against: only keep the numbers within what the window system takes.
    constexpr double kFar = 1e6;
    if (monitors.empty()) return Point{std::clamp(wanted.x, -kFar, kFar), std::clamp(wanted.y, -kFar, kFar)};
    const Rect all = monitors_union(monitors);
    return Point{std::clamp(wanted.x, all.x - std::max(window.width, 0.0), all.x + all.width),
                 std::clamp(wanted.y, all.y - std::max(window.height, 0.0), all.y + all.height)};
}

Result<Size> clamp_window_size(Size wanted, const std::vector<MonitorInfo>& monitors) {
    if (!finite(wanted.width, wanted.height)) return failure("window size out of range");
    double widest = 0, tallest = 0;
    for (const MonitorInfo& m : monitors) {
        const double scale = m.scale > 0 ? m.scale : 1;
        widest = std::max(widest, m.geometry.width / scale);
        tallest = std::max(tallest, m.geometry.height / scale);
    }
    if (widest < 1 || tallest < 1) return Size{std::max(wanted.width, 1.0), std::max(wanted.height, 1.0)};
    return Size{std::clamp(wanted.width, 1.0, 2 * widest), std::clamp(wanted.height, 1.0, 2 * tallest)};
}

} // namespace mochi
