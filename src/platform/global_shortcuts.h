// Key combinations that reach the application wherever the keyboard focus is.
#pragma once

#include "core/result.h"

#include <functional>
#include <memory>
#include <string>

namespace mochi {

class GlobalShortcuts {
  public:
    virtual ~GlobalShortcuts() = default;
    // `accelerator` as the pages write it: "CommandOrControl+Alt+P" (modifiers CommandOrControl,
    // CmdOrCtrl, Control, Ctrl, Alt, Option, Shift, Super; then one key). Fails when the text is
    // not understood or another client already holds the combination.
    virtual Result<void> add(const std::string& accelerator) = 0;
    virtual void remove_all() = 0;
};

// A press (never a release) of a registered combination calls `pressed` with its accelerator
// text as it was registered, on the main thread.
std::unique_ptr<GlobalShortcuts> make_global_shortcuts(std::function<void(const std::string&)> pressed);

} // namespace mochi
