#include "app/commands/agent_commands.h"

#include "agents/installer.h"

namespace mochi {

Result<Json> agents_status_command() {
    Json rows = Json::array();
    for (const AgentStatus& status : agents_status()) {
        Json row = Json::object();
        row["id"] = status.id;
        row["name"] = status.name;
        row["installed"] = status.installed;
        row["linked"] = status.linked;
        row["file"] = status.file;
        rows.push_back(std::move(row));
    }
    return rows;
}

Result<Json> agent_link_command(std::string_view id, std::string_view executable) {
    if (auto linked = agent_link(id, executable); !linked) return failure(std::move(linked.error()));
    return Json(nullptr);
}

Result<Json> agent_unlink_command(std::string_view id) {
    if (auto unlinked = agent_unlink(id); !unlinked) return failure(std::move(unlinked.error()));
    return Json(nullptr);
}

} // namespace mochi
