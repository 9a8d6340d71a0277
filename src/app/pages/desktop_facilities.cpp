// The tray icon, the pop-up menu, the global shortcuts and start at login, as page operations.
// Menu choices and shortcut presses come back to the page as the events `menu` (the item's id)
// and `shortcut` (the accelerator text).
#include "app/pages/menu_json.h"
#include "app/pages/page_facilities.h"

namespace mochi {

namespace {

CommandResult done(const Result<void>& result) {
    return result ? CommandResult(Json()) : CommandResult(failure(result.error()));
}

} // namespace

void PageFacilities::add_desktop_facilities() {
    auto sync = [this](std::string_view op,
                       std::function<CommandResult(const std::string&, const Json&)> run) {
        add(op, [run = std::move(run)](const std::string& label, const Json& args, CommandReply reply) {
            reply(run(label, args));
        });
    };

    sync("tray.show", [this](auto&, const Json& args) -> CommandResult {
        auto icon = tray_image_from_json(args.contains("icon") ? args["icon"] : Json());
        if (!icon) return failure(icon.error());
        auto menu = menu_from_json(args.contains("menu") ? args["menu"] : Json());
        if (!menu) return failure(menu.error());
        auto tooltip = args.find("tooltip");
        return done(m_deps.tray.show(
            *icon, *menu,
            tooltip != args.end() && tooltip->is_string() ? tooltip->get<std::string>() : std::string()));
    });
    sync("tray.update", [this](auto&, const Json& args) -> CommandResult {
        std::optional<TrayImage> icon;
        std::optional<Menu> menu;
        if (args.contains("icon") && !args["icon"].is_null()) {
            auto decoded = tray_image_from_json(args["icon"]);
            if (!decoded) return failure(decoded.error());
            icon = std::move(*decoded);
        }
        if (args.contains("menu") && !args["menu"].is_null()) {
            auto decoded = menu_from_json(args["menu"]);
            if (!decoded) return failure(decoded.error());
            menu = std::move(*decoded);
        }
        std::optional<std::string> tooltip;
        if (auto found = args.find("tooltip"); found != args.end() && found->is_string())
            tooltip = found->get<std::string>();
        return done(m_deps.tray.update(icon, menu, tooltip));
    });
    sync("menu.popup", [this](const std::string& label, const Json& args) -> CommandResult {
        auto menu = menu_from_json(args.contains("menu") ? args["menu"] : Json());
        if (!menu) return failure(menu.error());
        return done(m_deps.popups.popup(label, *menu, [&shell = m_deps.shell, label](const std::string& id) {
            shell.deliver(label, "menu", Json(id));
        }));
    });
    sync("shortcut.register", [this](auto&, const Json& args) -> CommandResult {
        auto accelerator = args.find("accelerator");
        if (accelerator == args.end() || !accelerator->is_string())
            return failure("argument `accelerator` must be a string");
        return done(m_deps.shortcuts.add(accelerator->get<std::string>()));
    });
    sync("shortcut.unregister_all", [this](auto&, auto&) -> CommandResult {
        m_deps.shortcuts.remove_all();
        return Json();
    });

    sync("autostart.is_enabled", [this](auto&, auto&) -> CommandResult {
        auto enabled = m_deps.autostart.is_enabled();
        if (!enabled) return failure(enabled.error());
        return Json(*enabled);
    });
    sync("autostart.enable", [this](auto&, auto&) { return done(m_deps.autostart.enable()); });
    sync("autostart.disable", [this](auto&, auto&) { return done(m_deps.autostart.disable()); });
}

} // namespace mochi
