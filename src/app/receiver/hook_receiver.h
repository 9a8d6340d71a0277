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
#include <vector>

namespace mochi {

// Limits of one connection, and how many are read at once. A line is read whole or not at all:
// silence longer than a read's limit, or a connection still open at its deadline, drops it. Every
// waiting connection is taken at once and read side by side, so idle or dripping peers cannot
// make a relay wait behind them; when `max_open` are open, a newcomer pushes out the one that has
// been silent longest. A line that arrives in one piece, as the relay sends it, is read at once.
struct ReceiverLimits {
    std::size_t max_line = 65536;
    int read_ms = 1000;
    int connection_ms = 2000;
    std::size_t max_open = 64;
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
    struct Peer;
    void run(HostEvents& events, ReceiverLimits limits);
    void accept_waiting(std::vector<Peer>& peers, HostEvents& events, const ReceiverLimits& limits);
    // Reads what the peer has sent; a finished line is raised and the connection closed (fd -1).
    void read_from(Peer& peer, HostEvents& events, const ReceiverLimits& limits);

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
