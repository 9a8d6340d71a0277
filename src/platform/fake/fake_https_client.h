// Serves fixed answers by address, with the real client's limits: the updater's logic runs in
// tests without a network.
#pragma once

#include "platform/https_client.h"

#include <cerrno>
#include <fcntl.h>
#include <map>
#include <unistd.h>

namespace mochi {

struct FakeHttpsClient final : HttpsClient {
    std::map<std::string, std::string> bodies; // address -> body; others answer 404
    std::vector<std::string> asked;

    Result<std::string> fetch(const std::string& url, HttpsLimits limits) override {
        asked.push_back(url);
        if (url.rfind("https://", 0) != 0) return failure("refused to fetch a non-https address");
        auto found = bodies.find(url);
        if (found == bodies.end()) return failure("the server answered 404");
        if (found->second.size() > limits.max_bytes) return failure("the download is larger than allowed");
        return found->second;
    }

    Result<void> download(const std::string& url, const std::string& path, HttpsLimits limits) override {
        auto body = fetch(url, limits);
        if (!body) return failure(body.error());
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) return failure(system_error_text(errno));
        const bool written = ::write(fd, body->data(), body->size()) == ssize_t(body->size());
        ::close(fd);
        if (!written) return failure("write failed");
        return {};
    }
};

} // namespace mochi
