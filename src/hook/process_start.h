#pragma once

namespace mochi {

// Reopens closed standard streams on the null device (aborts when it cannot be opened), ignores
// SIGPIPE so that writing to a closed peer is an error rather than death; the thread keeps the executable's name, so ps and pgrep find it.
void prepare_process();

} // namespace mochi
