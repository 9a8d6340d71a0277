// Where a page may put and how large it may make a window: inside what the monitors can show.
#pragma once

#include "core/result.h"
#include "platform/window_shell.h"

#include <vector>

namespace mochi {

// The union of the monitors' bounds in logical points (each monitor's physical bounds divided by
// its scale); empty (all zero) when there is no monitor.
Rect monitors_union(const std::vector<MonitorInfo>& monitors);

// The origin moved, when needed, so that a window of `window` size still touches the union of
// the monitors: it may stand partly off any edge (the peeking pet stands below the bottom one)
// but never wholly away from every screen. Without monitors only absurd numbers are pulled in.
Result<Point> clamp_window_origin(Point wanted, Size window, const std::vector<MonitorInfo>& monitors);

// The size held to at least 1 and at most twice the largest monitor in each direction.
Result<Size> clamp_window_size(Size wanted, const std::vector<MonitorInfo>& monitors);

} // namespace mochi
