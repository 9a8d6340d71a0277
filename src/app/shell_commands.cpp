#include "app/shell_commands.h"

namespace mochi {

void add_shell_commands(Dispatcher& dispatcher, ShellCommandDeps deps) {
    dispatcher.add("platform_name", {},
                   [](const Dispatcher::Args&) -> CommandResult { return Json("linux"); });
    dispatcher.add("key_permission", {},
                   [available = deps.key_events_available](const Dispatcher::Args&) -> CommandResult {
                       return Json(available());
                   });
    // X11 asks no permission for key events, so there is nothing to request and nothing to open.
    dispatcher.add("request_key_permission", {},
                   [](const Dispatcher::Args&) -> CommandResult { return Json(); });
    dispatcher.add("quit", {}, [&shell = deps.shell](const Dispatcher::Args&) -> CommandResult {
        shell.quit(0);
        return Json();
    });
    // The window work runs after the call returns, as its own main-loop task.
    dispatcher.add_async("open_play", {"tab"},
                         [&shell = deps.shell, &companions = deps.companions](const Dispatcher::Args& args,
                                                                              CommandReply reply) {
                             shell.post([&companions, tab = args[0], reply = std::move(reply)] {
                                 auto opened = companions.open_play(tab);
                                 reply(opened ? CommandResult(Json())
                                              : CommandResult(failure(opened.error())));
                             });
                         });
    dispatcher.add_async(
        "open_settings", {},
        [&shell = deps.shell, &companions = deps.companions](const Dispatcher::Args&, CommandReply reply) {
            shell.post([&companions, reply = std::move(reply)] {
                auto opened = companions.open_settings();
                reply(opened ? CommandResult(Json()) : CommandResult(failure(opened.error())));
            });
        });
}

} // namespace mochi
