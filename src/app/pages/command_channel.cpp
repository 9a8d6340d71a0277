#include "app/pages/command_channel.h"

#include "app/pages/app_config.h"

namespace mochi {

bool is_own_page(std::string_view uri) {
    return uri.size() > kPageOrigin.size() && uri.substr(0, kPageOrigin.size()) == kPageOrigin &&
           uri[kPageOrigin.size()] == '/';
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
    auto read = parse_json(message);
    if (!read && read.error() == json_too_deep_text()) {
        reply(failure(read.error()));
        return;
    }
    const Json parsed = read ? std::move(*read) : Json();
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
