#include "app/command_channel.h"

#include "app/app_config.h"

#include <cstdio>
#include <sys/random.h>

namespace mochi {

bool is_own_page(std::string_view uri) {
    return uri.size() > kPageOrigin.size() && uri.substr(0, kPageOrigin.size()) == kPageOrigin &&
           uri[kPageOrigin.size()] == '/';
}

std::string make_channel_token() {
    unsigned char bytes[16] = {};
    std::size_t got = 0;
    while (got < sizeof bytes) {
        ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
        if (n > 0) got += static_cast<std::size_t>(n);
    }
    std::string out;
    char pair[3];
    for (unsigned char b : bytes) {
        std::snprintf(pair, sizeof pair, "%02x", b);
        out += pair;
    }
    return out;
}

CommandChannel::CommandChannel(std::string token, Dispatcher& dispatcher, PageFacilities& facilities)
    : m_token(std::move(token)), m_dispatcher(dispatcher), m_facilities(facilities) {}

void CommandChannel::handle(std::string_view label, std::string_view page_uri, std::string_view message,
                            Reply reply) {
    // A page of another origin, or a frame without the bridge's token, gets no work done.
    if (!is_own_page(page_uri)) {
        reply(failure("refused"));
        return;
    }
    Json parsed = Json::parse(message, nullptr, false);
    if (!parsed.is_object() || !parsed.contains("token") || parsed["token"] != m_token) {
        reply(failure("refused"));
        return;
    }
    auto as_text = [reply](CommandResult result) {
        if (!result) {
            reply(failure(result.error()));
            return;
        }
        reply(result->dump(-1, ' ', false, Json::error_handler_t::replace));
    };
    const Json args = parsed.contains("args") ? parsed["args"] : Json::object();
    if (auto cmd = parsed.find("cmd"); cmd != parsed.end() && cmd->is_string()) {
        m_dispatcher.dispatch(cmd->get<std::string>(), args, as_text);
        return;
    }
    if (auto op = parsed.find("op"); op != parsed.end() && op->is_string()) {
        m_facilities.handle(label, op->get<std::string>(), args, as_text);
        return;
    }
    reply(failure("refused"));
}

} // namespace mochi
