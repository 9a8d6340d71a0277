#include "app/commands/dispatcher.h"

namespace mochi {

void Dispatcher::add(std::string name, std::vector<std::string> arg_names, SyncCommand run) {
    add_async(std::move(name), std::move(arg_names),
              [run = std::move(run)](const Args& args, CommandReply reply) { reply(run(args)); });
}

void Dispatcher::add_async(std::string name, std::vector<std::string> arg_names, AsyncCommand run) {
    m_commands[std::move(name)] = Entry{std::move(arg_names), std::move(run)};
}

bool Dispatcher::has(std::string_view name) const {
    return m_commands.find(name) != m_commands.end();
}

void Dispatcher::dispatch(std::string_view name, const Json& args, CommandReply reply) const {
    auto found = m_commands.find(name);
    if (found == m_commands.end()) {
        reply(failure("command " + std::string(name) + " not found"));
        return;
    }
    Args decoded;
    for (const auto& arg : found->second.arg_names) {
        auto member = args.is_object() ? args.find(arg) : args.end();
        if (member == args.end() || !member->is_string()) {
            reply(failure("invalid args `" + arg + "` for command `" + std::string(name) + "`: command " +
                          std::string(name) + " missing required key " + arg + " or it is not a string"));
            return;
        }
        decoded.push_back(member->get<std::string>());
    }
    found->second.run(decoded, std::move(reply));
}

} // namespace mochi
