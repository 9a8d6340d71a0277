#include "agents/agent_spec.h"

#include "core/app_paths.h"

#include <array>
#include <cstdlib>

namespace mochi {
namespace {

constexpr std::array<HookBinding, 4> kClaudeEvents{{
    {"UserPromptSubmit", "start"},
    {"Stop", "stop"},
    {"StopFailure", "error"},
    {"Notification", "notify"},
}};

constexpr std::array<HookBinding, 4> kCodexEvents{{
    {"UserPromptSubmit", "start"},
    {"Stop", "stop"},
    {"PermissionRequest", "permission"},
    {"Interrupt", "interrupt"},
}};

constexpr std::array<AgentSpec, 2> kAgents{{
    {"claude", "Claude Code", ".claude/settings.json", kClaudeEvents},
    {"codex", "Codex", ".codex/hooks.json", kCodexEvents},
}};

} // namespace

std::span<const AgentSpec> agent_specs() {
    return kAgents;
}

const AgentSpec* find_agent(std::string_view id) {
    for (const AgentSpec& spec : kAgents)
        if (spec.id == id) return &spec;
    return nullptr;
}

std::string agent_home() {
    if (const char* home = std::getenv("MOCHI_AGENT_HOME")) return home;
    return home_folder();
}

std::string config_path(const AgentSpec& spec) {
    return join_path(agent_home(), spec.file);
}

std::string backup_path(const AgentSpec& spec) {
    return config_path(spec) + ".mochi-backup";
}

std::string temp_path_for(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    const std::size_t name_start = slash == std::string_view::npos ? 0 : slash + 1;
    const std::size_t dot = path.rfind('.');
    std::string out(path);
    if (dot != std::string_view::npos && dot > name_start) out.resize(dot);
    return out + ".mochi-tmp";
}

} // namespace mochi
