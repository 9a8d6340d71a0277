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
    // Blocks until the pointer may have moved, or `limit` passed. A source that cannot tell
    // returns at once, and its reader polls.
    virtual void wait_for_motion(std::chrono::milliseconds limit) { (void)limit; }
};

// The platform's cursor source; it opens its own connection to the window system.
std::unique_ptr<CursorSource> make_cursor_source();

} // namespace mochi
