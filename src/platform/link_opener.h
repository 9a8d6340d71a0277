// Opens an address in the user's default application (browser, mail program).
#pragma once

#include "core/result.h"

#include <string>

namespace mochi {

class LinkOpener {
  public:
    virtual ~LinkOpener() = default;
    virtual Result<void> open(const std::string& uri) = 0;
};

} // namespace mochi
