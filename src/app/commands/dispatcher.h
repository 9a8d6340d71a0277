// One dispatcher for every page-to-host command, whatever window the call comes from.
// It knows nothing of windows or web views: the shell hands it a name and an arguments object.
#pragma once

#include "core/json.h"
#include "core/result.h"

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace mochi {

using CommandResult = Result<Json>;
using CommandReply = std::function<void(CommandResult)>;

class Dispatcher {
  public:
    // Decoded string arguments, in the order the command declared their names.
    using Args = std::vector<std::string>;
    using SyncCommand = std::function<CommandResult(const Args&)>;
    using AsyncCommand = std::function<void(const Args&, CommandReply)>;

    void add(std::string name, std::vector<std::string> arg_names, SyncCommand run);
    // For commands that answer later (window work); `reply` must be called exactly once.
    void add_async(std::string name, std::vector<std::string> arg_names, AsyncCommand run);

    bool has(std::string_view name) const;

    // Exact, case-sensitive lookup; an unknown name or an argument that is missing or not a
    // string is answered with a failure before any work is done. `reply` is called exactly once.
    void dispatch(std::string_view name, const Json& args, CommandReply reply) const;

  private:
    struct Entry {
        std::vector<std::string> arg_names;
        AsyncCommand run;
    };
    std::map<std::string, Entry, std::less<>> m_commands;
};

} // namespace mochi
