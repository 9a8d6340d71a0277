// The global mouse position in physical pixels, readable from a background thread.
#pragma once

#include "core/result.h"
#include "platform/window_shell.h"

#include <chrono>
#include <memory>

namespace mochi {

class CursorSource {
  public:
    virtual ~CursorSource() = default;
    // Only ever called from one thread (the cursor watcher's).
    virtual Result<Point> read() = 0;
    // Blocks until the pointer may have moved, at most `longest`; a source that cannot tell
    // waits `poll` instead. Same thread as read().
    virtual void wait_for_motion(std::chrono::milliseconds longest, std::chrono::milliseconds poll) = 0;
};

// The platform's cursor source; it opens its own connection to the window system.
std::unique_ptr<CursorSource> make_cursor_source();

} // namespace mochi
