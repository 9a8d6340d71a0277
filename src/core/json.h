// The host's everyday JSON: command arguments and results, event payloads, received hook lines.
// Ordered, so that objects keep the member order they were built or received in.
#pragma once

#include <nlohmann/json.hpp>

namespace mochi {

using Json = nlohmann::ordered_json;

} // namespace mochi
