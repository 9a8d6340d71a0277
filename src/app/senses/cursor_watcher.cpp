#include "app/senses/cursor_watcher.h"

#include <pthread.h>
#include <thread>

namespace mochi {

std::optional<Json> CursorTracker::next(const Result<Point>& reading) {
    if (!reading) return std::nullopt;
    if (reading->x == m_last.x && reading->y == m_last.y) return std::nullopt;
    m_last = *reading;
    return Json::array({reading->x, reading->y});
}

Result<void> start_cursor_watcher(std::unique_ptr<CursorSource> source, HostEvents& events) {
    try {
        std::thread([source = std::move(source), &events] {
            ::pthread_setname_np(::pthread_self(), "cursor");
            CursorTracker tracker;
            for (;;) {
                std::this_thread::sleep_for(kCursorPeriod);
                if (auto payload = tracker.next(source->read()))
                    events.emit_to_pet("cursor", std::move(*payload));
                else
                    source->wait_for_motion(kCursorStillWait); // a still mouse costs no wake-ups
            }
        }).detach();
    } catch (const std::system_error& error) {
        return failure(std::string("cannot start the cursor watcher: ") + error.what());
    }
    return {};
}

} // namespace mochi
