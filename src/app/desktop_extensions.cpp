#include "app/desktop_extensions.h"

#include "agents/agent_commands.h"
#include "agents/installer.h"
#include "app/hook_receiver.h"
#include "app/sense_commands.h"
#include "platform/key_monitor.h"
#include "platform/probes.h"

#include <memory>

namespace mochi {
namespace {

// What the extensions keep for the life of the process: the probes, the key monitor and the
// hook receiver (its thread and listener live until exit).
struct SensesState {
    std::unique_ptr<Probes> probes;
    std::unique_ptr<KeyMonitor> keys;
    std::unique_ptr<Senses> senses;
    std::unique_ptr<HookReceiver> receiver;
};

void add_agent_commands(Dispatcher& dispatcher, const std::string& mochi_path) {
    dispatcher.add("agents_status", {}, [](const Dispatcher::Args&) { return agents_status_command(); });
    dispatcher.add("agent_link", {"id"}, [mochi_path](const Dispatcher::Args& args) {
        return agent_link_command(args[0], mochi_path);
    });
    dispatcher.add("agent_unlink", {"id"}, [](const Dispatcher::Args& args) { return agent_unlink_command(args[0]); });
}

} // namespace

DesktopExtensions desktop_extensions() {
    auto state = std::make_shared<SensesState>();
    DesktopExtensions extensions;
    extensions.commands.push_back([state](DesktopContext& c) {
        // Our own windows carry this process's id, which the window scan skips already.
        state->probes = make_system_probes(ShellView{nullptr, [&shell = c.shell] {
                                                         auto scale = shell.scale_factor("pet");
                                                         return scale ? static_cast<double>(*scale) : 1.0;
                                                     }});
        state->keys = make_system_key_monitor([&events = c.events] { events.emit_to_pet("key", nullptr); });
        state->senses = std::make_unique<Senses>(Senses{*state->probes, *state->keys, c.mochi_path});
        register_sense_commands(c.dispatcher, *state->senses);
        add_agent_commands(c.dispatcher, c.mochi_path);
    });
    extensions.setup_steps.push_back([state](DesktopContext& c) {
        if (auto receiver = start_hook_receiver(c.events)) state->receiver = std::move(*receiver);
    });
    extensions.setup_steps.push_back([](DesktopContext& c) { refresh_linked_agents(c.mochi_path); });
    return extensions;
}

} // namespace mochi
