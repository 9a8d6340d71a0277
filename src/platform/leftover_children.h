// Children that an earlier image of this process started before it was replaced by exec (a
// restart): the web views' helper processes. They end once their connections close with the old
// image, and nobody else would ever collect them.
#pragma once

namespace mochi {

// Collects each such child as it ends (at once when it has ended already). Call once, on the
// main thread, before the event loop runs.
void reap_leftover_children();

} // namespace mochi
