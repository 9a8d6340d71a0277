// Host events: named JSON payloads delivered to the page of the window labelled `pet`.
#pragma once

#include "core/json.h"

#include <string_view>

namespace mochi {

class HostEvents {
  public:
    virtual ~HostEvents() = default;
    // Safe from any thread; delivery happens on the main thread, in the order emitted.
    virtual void emit_to_pet(std::string_view event, Json payload) = 0;
};

} // namespace mochi
