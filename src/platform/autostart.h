// Starting the application when the user logs in.
#pragma once

#include "core/result.h"

#include <memory>
#include <string>

namespace mochi {

class Autostart {
  public:
    virtual ~Autostart() = default;
    virtual Result<bool> is_enabled() = 0;
    virtual Result<void> enable() = 0;
    virtual Result<void> disable() = 0;
    // An enabled entry that starts another executable than ours is rewritten to start ours (the
    // program moved); a disabled one stays disabled. Returns whether it rewrote the entry.
    virtual Result<bool> refresh() = 0;
};

// `executable` is the absolute path of `mochi` (never the desktop executable).
std::unique_ptr<Autostart> make_autostart(std::string executable);

} // namespace mochi
