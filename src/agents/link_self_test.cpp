#include "agents/link_self_test.h"

namespace mochi {

// Placeholder until the installer lands.
int run_link_self_test(std::string_view) { return 1; }

} // namespace mochi
