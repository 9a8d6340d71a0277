// The local hook receiver: relays deliver one HookMessage line per loopback connection; lines
// with the right access token reach the pet page as `agent` (or, in debug mode, `debug`).
#pragma once

#include "app/pages/host_events.h"
#include "core/result.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

namespace mochi {

// Limits of one connection. A line is read whole or not at all: silence longer than a read's
// limit, or a connection still open at its deadline, drops it. The deadline keeps a peer that
// drips a byte now and then from holding the only receiver while real events queue up; a line
// that arrives in one piece, as the relay sends it, is never near it.
struct ReceiverLimits {
    std::size_t max_line = 65536;
    int read_ms = 1000;
    int connection_ms = 2000;
};

class HookReceiver {
  public:
    ~HookReceiver();
    HookReceiver(const HookReceiver&) = delete;
    HookReceiver& operator=(const HookReceiver&) = delete;

    std::uint16_t port() const { return m_port; }
    const std::string& token() const { return m_token; }

  private:
    friend Result<std::unique_ptr<HookReceiver>> start_hook_receiver(HostEvents&, ReceiverLimits);
    HookReceiver(int listener, int wake, std::uint16_t port, std::string token);
    void run(HostEvents& events, ReceiverLimits limits);
    void handle(int connection, HostEvents& events, const ReceiverLimits& limits);

    int m_listener;
    int m_wake; // an eventfd that ends the thread when the receiver is destroyed
    std::uint16_t m_port;
    std::string m_token;
    std::thread m_thread;
};

// Listens on 127.0.0.1 at a port the system picks, makes a fresh access token, writes the
// `hook-port` file (mode 600, never through a link planted at its place) and starts the receiver
// thread. A failure means no receiver for this run; the caller carries on without one. Keep the
// receiver (and `events`) alive for as long as events should arrive; destroying it stops the thread.
Result<std::unique_ptr<HookReceiver>> start_hook_receiver(HostEvents& events, ReceiverLimits limits = {});

} // namespace mochi
