#pragma once

#include <string_view>

namespace mochi {

// `mochi --agent-link-test FOLDER`: links and unlinks both agents inside a throw-away folder and
// prints what it did. Returns the process exit status.
int run_link_self_test(std::string_view folder);

} // namespace mochi
