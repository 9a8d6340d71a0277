#include "app/desktop_app.h"

#include "app/app_config.h"
#include "app/command_channel.h"
#include "app/companion_windows.h"
#include "app/cursor_watcher.h"
#include "app/desktop_extensions.h"
#include "app/page_bridge_script.h"
#include "app/page_facilities.h"
#include "app/page_server.h"
#include "app/pet_events.h"
#include "app/shell_commands.h"
#include "app/test_control.h"
#include "app/update_ops.h"
#include "core/app_paths.h"
#include "platform/key_access.h"
#include "platform/shell_factory.h"

#include <cstdlib>
#include <memory>
#include <optional>
#include <unistd.h>

namespace mochi {

namespace {

// Everything the running application owns. It is never destroyed: background threads keep
// using it until the process ends.
struct Desktop {
    std::string mochi_path;
    PageServer pages{embedded_pages()};
    Dispatcher dispatcher;
    std::unique_ptr<WindowShell> shell;
    std::unique_ptr<Scheduler> scheduler;
    std::unique_ptr<Dialogs> dialogs;
    std::unique_ptr<LinkOpener> opener;
    std::unique_ptr<CursorSource> main_cursor;
    std::unique_ptr<PageFacilities> facilities;
    std::unique_ptr<CommandChannel> channel;
    std::unique_ptr<CompanionWindows> companions;
    std::unique_ptr<PetEvents> events;
    DesktopExtensions extensions;
};

PageResponse serve(const PageServer& pages, std::string_view uri) {
    auto file = pages.serve(uri);
    if (!file) return PageResponse{404, {}, {}};
    return PageResponse{200, std::move(file->content_type), std::move(file->body)};
}

void restart(const std::string& mochi_path) {
    // Same process id; the instance lock and the bus name go with the old image.
    char* args[] = {const_cast<char*>(mochi_path.c_str()), nullptr};
    ::execv(mochi_path.c_str(), args);
}

void run_setup_step(Desktop& d) {
    // 1. Accessory policy: on X11 the pet panel's skip-taskbar hint and an application without
    //    a menu are the whole of it.
    // 2. The pet panel; a failure leaves an ordinary window.
    (void)d.shell->make_pet_panel(kPetLabel);
    // 3, 4. Hook receiver and the agents' hook refresh, supplied by their subsystems.
    DesktopContext context{d.dispatcher, *d.events, *d.shell, d.mochi_path};
    for (auto& step : d.extensions.setup_steps)
        step(context);
    // 5. The cursor watcher.
    (void)start_cursor_watcher(make_cursor_source(), *d.events);

    const char* debug_dir = std::getenv("MOCHI_DEBUG_DIR");
    const char* control = std::getenv("MOCHI_TEST_CONTROL");
    if (debug_dir && *debug_dir && control && std::string_view(control) == "1")
        (void)start_test_control(*d.shell, join_path(debug_dir, "control.sock"));
}

Result<void> build(Desktop& d) {
    const std::string token = make_channel_token();
    // Platform facilities.
    ShellHooks hooks;
    hooks.page_scheme = kPageScheme;
    hooks.page_origin = kPageOrigin;
    hooks.content_security_policy = kContentSecurityPolicy;
    hooks.data_folder = app_data_folder();
    hooks.bridge_script = page_bridge_script(token);
    hooks.serve = [&d](std::string_view uri) { return serve(d.pages, uri); };
    hooks.on_message = [&d](std::string_view label, std::string_view uri, std::string_view message,
                            ShellHooks::MessageReply reply) {
        d.channel->handle(label, uri, message, std::move(reply));
    };
    hooks.open_external = [&d](const std::string& uri) {
        if (link_allowed(uri)) (void)d.opener->open(uri);
    };
    d.shell = make_window_shell(std::move(hooks));
    d.scheduler = make_scheduler();
    d.dialogs = make_dialogs(*d.shell);
    d.opener = make_link_opener();
    d.main_cursor = make_cursor_source();
    d.facilities = std::make_unique<PageFacilities>(FacilityDeps{*d.shell, *d.scheduler, *d.dialogs,
                                                                 *d.opener, *d.main_cursor, app_data_folder(),
                                                                 [&d] { restart(d.mochi_path); }});
    add_update_ops(*d.facilities, *d.shell, d.mochi_path);
    d.events = std::make_unique<PetEvents>(*d.shell);
    d.companions = std::make_unique<CompanionWindows>(*d.shell);

    // The command handler.
    add_shell_commands(d.dispatcher, ShellCommandDeps{*d.shell, *d.companions, &key_events_available});
    d.extensions = desktop_extensions();
    DesktopContext context{d.dispatcher, *d.events, *d.shell, d.mochi_path};
    for (auto& add : d.extensions.commands)
        add(context);
    d.channel = std::make_unique<CommandChannel>(token, d.dispatcher, *d.facilities);

    // The window that exists from the start, then the set-up step.
    if (auto made = d.shell->create_window(pet_window_spec()); !made) return made;
    run_setup_step(d);
    return {};
}

} // namespace

int run_desktop(std::string mochi_path) {
    auto* desktop = new Desktop{};
    desktop->mochi_path = std::move(mochi_path);
    const int status =
        run_application(kBundleId, app_data_file("instance.lock"),
                        AppLifecycle{[desktop] { return build(*desktop); },
                                     [desktop] { desktop->events->emit_to_pet("reopen", Json()); }});
    if (desktop->facilities) desktop->facilities->flush_stores();
    return status;
}

} // namespace mochi
