// Keyboard activity: one callback per key press anywhere in the session, without the key's
// identity. Auto-repeat and modifier keys alone raise nothing.
#pragma once

#include <functional>
#include <memory>

namespace mochi {

class KeyMonitor {
  public:
    virtual ~KeyMonitor() = default;
    // Whether this process can observe key presses at all (asks nothing, shows nothing).
    virtual bool permission() = 0;
    // Monitoring is running after the call. The first successful call starts the monitor's one
    // thread and waits until it reports; later calls only switch it back on.
    virtual bool start() = 0;
    // Presses after this returns raise nothing; the thread stays for the next start().
    virtual void stop() = 0;
};

// `on_key` runs on the monitor's thread.
std::unique_ptr<KeyMonitor> make_system_key_monitor(std::function<void()> on_key);

} // namespace mochi
