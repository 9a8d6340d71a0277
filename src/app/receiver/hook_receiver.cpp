#include "app/receiver/hook_receiver.h"

#include "app/receiver/hook_port_file.h"
#include "app/senses/debug_output.h"
#include "core/app_paths.h"
#include "core/file_io.h"
#include "core/utf8.h"
#include "platform/random_token.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <netinet/in.h>
#include <optional>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace mochi {

namespace {

using Clock = std::chrono::steady_clock;

// Equal length is public (every token has 16 digits); the bytes are compared without an early
// exit so that timing tells a local prober nothing about how much of a guess was right.
bool same_token(std::string_view received, std::string_view expected) {
    if (received.size() != expected.size()) return false;
    unsigned char difference = 0;
    for (std::size_t i = 0; i < expected.size(); ++i)
        difference |= static_cast<unsigned char>(received[i] ^ expected[i]);
    return difference == 0;
}

struct Event {
    const char* name;
    Json payload;
};

std::optional<Event> accept_line(std::string_view line, std::string_view token) {
    if (!is_valid_utf8(line)) return std::nullopt;
    Json message = Json::parse(line, nullptr, /*allow_exceptions=*/false);
    if (!message.is_object()) return std::nullopt;
    auto sent = message.find("token");
    if (sent == message.end() || !sent->is_string() ||
        !same_token(sent->get_ref<const std::string&>(), token))
        return std::nullopt;
    message.erase("token");
    if (message.contains("debug")) {
        if (!debug_enabled()) return std::nullopt;
        return Event{"debug", std::move(message)};
    }
    return Event{"agent", std::move(message)};
}

enum class Wait { Ready, TimedOut, Woken };

// Waits for `fd` to become readable, for at most `ms`, unless the wake descriptor fires first.
Wait wait_readable(int fd, int wake, int ms) {
    pollfd fds[2] = {{fd, POLLIN, 0}, {wake, POLLIN, 0}};
    for (;;) {
        int n = ::poll(fds, 2, ms);
        if (n < 0 && errno == EINTR) continue; // a signal is rare enough that the time lost is moot
        if (n <= 0) return Wait::TimedOut;
        if (fds[1].revents) return Wait::Woken;
        return Wait::Ready;
    }
}

int remaining_ms(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

} // namespace

HookReceiver::HookReceiver(int listener, int wake, std::uint16_t port, std::string token)
    : m_listener(listener), m_wake(wake), m_port(port), m_token(std::move(token)) {}

HookReceiver::~HookReceiver() {
    std::uint64_t one = 1;
    (void)!::write(m_wake, &one, sizeof one);
    if (m_thread.joinable()) m_thread.join();
    ::close(m_listener);
    ::close(m_wake);
}

void HookReceiver::run(HostEvents& events, ReceiverLimits limits) {
    ::pthread_setname_np(::pthread_self(), "hook-receiver");
    for (;;) {
        Wait waited = wait_readable(m_listener, m_wake, -1);
        if (waited == Wait::Woken) return;
        int connection = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0) {
            // Out of descriptors and the like: give the system a moment rather than spin.
            if (errno != EINTR && errno != EAGAIN && errno != ECONNABORTED) wait_readable(m_wake, m_wake, 10);
            continue;
        }
        handle(connection, events, limits);
    }
}

void HookReceiver::handle(int connection, HostEvents& events, const ReceiverLimits& limits) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(limits.connection_ms);
    std::string line;
    bool complete = false;
    char buffer[8192];
    while (line.size() < limits.max_line) {
        int left = remaining_ms(deadline);
        if (left == 0) break;
        if (wait_readable(connection, m_wake, std::min(limits.read_ms, left)) != Wait::Ready) break;
        std::size_t room = std::min(sizeof buffer, limits.max_line - line.size());
        ssize_t n = ::recv(connection, buffer, room, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) break;
        if (n == 0) { // end of stream: what came so far is the line
            complete = true;
            break;
        }
        std::string_view chunk(buffer, static_cast<std::size_t>(n));
        if (auto feed = chunk.find('\n'); feed != std::string_view::npos) {
            line.append(chunk.substr(0, feed + 1));
            complete = true;
            break;
        }
        line.append(chunk);
    }
    if (!complete && line.size() >= limits.max_line) complete = true; // cut at the limit
    ::close(connection);                                              // nothing is ever written back
    if (!complete) return;
    if (auto event = accept_line(line, m_token)) events.emit_to_pet(event->name, std::move(event->payload));
}

Result<std::unique_ptr<HookReceiver>> start_hook_receiver(HostEvents& events, ReceiverLimits limits) {
    int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener < 0) return failure("hook receiver: " + system_error_text(errno));
    auto fail = [&](std::string what) {
        int saved = errno;
        ::close(listener);
        return failure("hook receiver: " + what + ": " + system_error_text(saved));
    };
    int yes = 1;
    (void)::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return fail("bind");
    if (::listen(listener, 128) != 0) return fail("listen");
    socklen_t length = sizeof address;
    if (::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) return fail("port");
    const std::uint16_t port = ntohs(address.sin_port);

    auto token = random_token(8); // 64 bits: the relay sends it back on every line
    if (!token) {
        ::close(listener);
        return failure("hook receiver: " + token.error());
    }
    if (auto written = write_hook_port_file(app_data_file("hook-port"), port, *token); !written) {
        ::close(listener);
        return failure("hook receiver: " + written.error());
    }
    int wake = ::eventfd(0, EFD_CLOEXEC);
    if (wake < 0) return fail("eventfd");

    std::unique_ptr<HookReceiver> receiver(new HookReceiver(listener, wake, port, std::move(*token)));
    try {
        receiver->m_thread =
            std::thread([raw = receiver.get(), &events, limits] { raw->run(events, limits); });
    } catch (const std::system_error& error) {
        // The one start failure the application does not survive: a background thread that
        // cannot be started means the process is out of resources.
        std::fprintf(stderr, "모찌를 시작하지 못했다: hook receiver thread: %s\n", error.what());
        std::_Exit(101);
    }
    return receiver;
}

} // namespace mochi
