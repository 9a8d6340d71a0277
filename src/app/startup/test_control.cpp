#include "app/startup/test_control.h"

#include "core/file_io.h"
#include "core/json.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <future>
#include <pthread.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace mochi {

namespace {

std::string read_line(int fd) {
    std::string line;
    char c = 0;
    while (line.size() < (1u << 20) && ::read(fd, &c, 1) == 1 && c != '\n')
        line.push_back(c);
    return line;
}

void answer(WindowShell& shell, int client) {
    Json request = parse_json(read_line(client)).value_or(Json());
    Json reply;
    if (!request.is_object() || !request.value("label", Json()).is_string() ||
        !request.value("body", Json()).is_string()) {
        reply = Json{{"ok", false}, {"error", "bad request"}};
    } else {
        auto promise = std::make_shared<std::promise<Result<std::string>>>();
        auto future = promise->get_future();
        shell.post([&shell, promise, label = request["label"].get<std::string>(),
                    body = request["body"].get<std::string>()] {
            shell.call_script(label, body, [promise](Result<std::string> result) {
                promise->set_value(std::move(result));
            });
        });
        if (future.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
            reply = Json{{"ok", false}, {"error", "timed out"}};
        } else if (auto result = future.get(); result) {
            reply = Json{{"ok", true}, {"value", parse_json(*result).value_or(Json())}};
        } else {
            reply = Json{{"ok", false}, {"error", result.error()}};
        }
    }
    const std::string text = reply.dump() + "\n";
    (void)!::write(client, text.data(), text.size());
}

} // namespace

std::optional<std::string> test_control_folder() {
    const char* debug_dir = std::getenv("MOCHI_DEBUG_DIR");
    const char* control = std::getenv("MOCHI_TEST_CONTROL");
    if (debug_dir && *debug_dir && control && std::string_view(control) == "1") return std::string(debug_dir);
    return std::nullopt;
}

namespace {

class LinkLog final : public LinkOpener {
  public:
    explicit LinkLog(std::string file) : m_file(std::move(file)) {}
    Result<void> open(const std::string& uri) override {
        int fd = ::open(m_file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0) return failure(system_error_text(errno));
        const std::string line = uri + "\n";
        const bool written = ::write(fd, line.data(), line.size()) == ssize_t(line.size());
        ::close(fd);
        return written ? Result<void>() : failure("could not record the link");
    }

  private:
    std::string m_file;
};

} // namespace

std::unique_ptr<LinkOpener> make_link_log(const std::string& file) {
    return std::make_unique<LinkLog>(file);
}

Result<void> start_test_control(WindowShell& shell, const std::string& socket_path) {
    int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener < 0) return failure(system_error_text(errno));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (socket_path.size() >= sizeof address.sun_path) return failure("control socket path too long");
    socket_path.copy(address.sun_path, socket_path.size());
    ::unlink(socket_path.c_str());
    const mode_t old_mask = ::umask(0077);
    const int bound = ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::umask(old_mask);
    if (bound != 0 || ::listen(listener, 8) != 0) {
        int saved = errno;
        ::close(listener);
        return failure(system_error_text(saved));
    }
    std::thread([&shell, listener] {
        ::pthread_setname_np(::pthread_self(), "test-control");
        for (;;) {
            int client = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) continue;
            answer(shell, client);
            ::close(client);
        }
    }).detach();
    return {};
}

} // namespace mochi
