#pragma once

namespace mochi {

// Reopens closed standard streams on the null device (aborts when it cannot be opened), ignores
// SIGPIPE so that writing to a closed peer is an error rather than death, and names the thread "main".
void prepare_process();

} // namespace mochi
