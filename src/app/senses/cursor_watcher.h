// The cursor watcher: every 33 ms it reads the global mouse position and raises `cursor` to the
// pet page when it changed (the first reading always). Once the mouse is still it waits for the
// window system to report motion, and looks again after 100 ms at the latest: warped pointers and
// synthetic input (XTEST under Xvfb) make no motion event.
#pragma once

#include "app/pages/host_events.h"
#include "platform/cursor_source.h"

#include <chrono>
#include <cmath>
#include <memory>
#include <optional>

namespace mochi {

inline constexpr std::chrono::milliseconds kCursorPeriod{33};
inline constexpr std::chrono::milliseconds kCursorStillWait{100};

// The change test, apart from the thread so that it can be tested.
class CursorTracker {
  public:
    // The payload to send for this reading, or nothing (failed reading, or no change).
    std::optional<Json> next(const Result<Point>& reading);

  private:
    Point m_last{std::nan(""), std::nan("")};
};

// Starts the watcher thread; it runs until the process ends.
Result<void> start_cursor_watcher(std::unique_ptr<CursorSource> source, HostEvents& events);

} // namespace mochi
