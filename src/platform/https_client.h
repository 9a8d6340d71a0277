// Fetches https addresses for the updater: https only (a redirect to anything else fails), with a
// size limit and a time limit.
#pragma once

#include "core/result.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

namespace mochi {

struct HttpsLimits {
    std::uint64_t max_bytes;
    std::chrono::seconds time_limit;
};

class HttpsClient {
  public:
    virtual ~HttpsClient() = default;
    // The body of a 200 answer.
    virtual Result<std::string> fetch(const std::string& url, HttpsLimits limits) = 0;
    // Writes the body of a 200 answer into a new file at `path` (mode 600); on failure the file
    // is removed again.
    virtual Result<void> download(const std::string& url, const std::string& path, HttpsLimits limits) = 0;
};

// Blocking calls, meant for a worker thread. `extra_ca_file` (PEM) replaces the system's trust
// store when given: the test-control mode points it at a test server's own certificate.
std::unique_ptr<HttpsClient> make_https_client(std::string extra_ca_file);

} // namespace mochi
