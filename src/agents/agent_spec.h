// The agents whose hooks we install, and where their configuration files live.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace mochi {

// One agent hook event and the relay event word its command ends with.
struct HookBinding {
    std::string_view event;
    std::string_view word;
};

struct AgentSpec {
    std::string_view id;   // "claude", "codex"
    std::string_view name; // as the settings page shows it
    std::string_view file; // relative to the agent home
    std::span<const HookBinding> events;
};

// Claude, then Codex: the order of the status rows and of every loop over agents.
std::span<const AgentSpec> agent_specs();

// The agent with exactly this id, or null.
const AgentSpec* find_agent(std::string_view id);

// "MOCHI_AGENT_HOME" when present (even empty), else the user's home folder, else the empty path.
std::string agent_home();

std::string config_path(const AgentSpec& spec);

// Beside the configuration file: "settings.json.mochi-backup".
std::string backup_path(const AgentSpec& spec);

// Beside `path`, with the file name's extension replaced: "settings.mochi-tmp"; a name without
// one (a leading dot does not count) gets ".mochi-tmp" appended.
std::string temp_path_for(std::string_view path);

} // namespace mochi
