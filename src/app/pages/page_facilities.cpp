#include "app/pages/page_facilities.h"

#include "app/pages/app_config.h"
#include "core/app_paths.h"
#include "core/version.h"

#include <algorithm>
#include <array>

namespace mochi {

namespace {

// Every frame of a quiet pet (breathing, blinking) and of a sleeping one's cycle of drifting Z's:
// some thirty frames of 48 x 44 pixels, a quarter of a megabyte.
constexpr std::size_t kMaxKeptSprites = 64;
// A plan covers the few seconds until the page's next wake: breaths, blinks and Z's.
constexpr std::size_t kMaxSpritePlan = 64;
constexpr double kMaxSpritePlanMs = 60000;

const std::vector<std::string_view> kCapability = {
    "app.name",
    "app.version",
    "app.identifier",
    "event.emit",
    "event.emit_to",
    "window.position",
    "window.size",
    "window.scale",
    "window.title",
    "window.visible",
    "window.monitors",
    "window.current_monitor",
    "window.primary_monitor",
    "window.cursor",
    "window.show",
    "window.hide",
    "window.set_position",
    "window.set_size",
    "window.set_title",
    "window.ignore_mouse",
    "window.sprite",
    "window.sprite_clear",
    "store.get",
    "store.set",
    "store.delete",
    "store.entries",
    "store.clear",
    "store.reload",
    "store.save",
    "dialog.message",
    "dialog.confirm",
    "opener.open",
    "process.restart",
    "process.exit",
    "updater.check",
    "updater.download_and_install",
    "autostart.is_enabled",
    "autostart.enable",
    "autostart.disable",
    "tray.show",
    "tray.update",
    "menu.popup",
    "shortcut.register",
    "shortcut.unregister_all",
};

Result<double> number_arg(const Json& args, const char* name) {
    auto found = args.find(name);
    if (found == args.end() || !found->is_number())
        return failure(std::string("argument `") + name + "` must be a number");
    return found->get<double>();
}

Result<std::string> string_arg(const Json& args, const char* name) {
    auto found = args.find(name);
    if (found == args.end() || !found->is_string())
        return failure(std::string("argument `") + name + "` must be a string");
    return found->get<std::string>();
}

std::string optional_string(const Json& args, const char* name) {
    auto found = args.find(name);
    return found != args.end() && found->is_string() ? found->get<std::string>() : std::string();
}

Json rect_json(const Rect& r) {
    return Json{{"x", r.x}, {"y", r.y}, {"width", r.width}, {"height", r.height}};
}

Json monitor_json(const MonitorInfo& m) {
    return Json{{"name", m.name},
                {"position", Json{{"x", m.geometry.x}, {"y", m.geometry.y}}},
                {"size", Json{{"width", m.geometry.width}, {"height", m.geometry.height}}},
                {"workArea", rect_json(m.work_area)},
                {"scaleFactor", m.scale},
                {"primary", m.primary}};
}

CommandResult void_result(Result<void> r) {
    return r ? CommandResult(Json()) : CommandResult(failure(r.error()));
}

template <class T> CommandResult value_result(Result<T> r) {
    return r ? CommandResult(Json(*r)) : CommandResult(failure(r.error()));
}

bool store_name_allowed(std::string_view name) {
    if (name.size() < 6 || name.substr(name.size() - 5) != ".json") return false;
    for (char c : name.substr(0, name.size() - 5))
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
              c == '_'))
            return false;
    return true;
}

} // namespace

Result<std::vector<std::uint8_t>> base64_decode(std::string_view text) {
    std::array<int, 256> value{};
    value.fill(-1);
    const std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (std::size_t i = 0; i < alphabet.size(); ++i)
        value[static_cast<unsigned char>(alphabet[i])] = int(i);
    std::vector<std::uint8_t> out;
    out.reserve(text.size() * 3 / 4);
    unsigned buffer = 0;
    int bits = 0;
    for (char c : text) {
        if (c == '=') break;
        int v = value[static_cast<unsigned char>(c)];
        if (v < 0) return failure("not Base64");
        buffer = (buffer << 6) | unsigned(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(std::uint8_t((buffer >> bits) & 0xFF));
        }
    }
    return out;
}

const std::vector<std::string_view>& PageFacilities::capability() {
    return kCapability;
}

void PageFacilities::add(std::string_view op, Handler handler) {
    m_handlers.insert_or_assign(std::string(op), std::move(handler));
}

PageFacilities::~PageFacilities() {
    for (auto& [label, timers] : m_sprite_plans)
        for (auto id : timers) m_deps.scheduler.cancel(id);
}

void PageFacilities::cancel_sprite_plan(std::string_view label) {
    auto found = m_sprite_plans.find(label);
    if (found == m_sprite_plans.end()) return;
    for (auto id : found->second) m_deps.scheduler.cancel(id);
    found->second.clear();
}

void PageFacilities::flush_stores() {
    for (auto& [name, store] : m_stores)
        (void)store->save();
}

Result<KeyValueStore*> PageFacilities::store(const Json& args) {
    std::string name = optional_string(args, "file");
    if (name.empty()) name = "prefs.json";
    if (!store_name_allowed(name)) return failure("store file name not allowed: " + name);
    auto found = m_stores.find(name);
    if (found == m_stores.end())
        found = m_stores
                    .emplace(name, std::make_unique<KeyValueStore>(join_path(m_deps.store_folder, name),
                                                                   m_deps.scheduler))
                    .first;
    return found->second.get();
}

void PageFacilities::handle(std::string_view label, std::string_view op, const Json& args,
                            CommandReply reply) {
    auto found = m_handlers.find(op);
    if (found == m_handlers.end()) {
        reply(failure("operation " + std::string(op) + " not allowed"));
        return;
    }
    found->second(std::string(label), args.is_object() ? args : Json::object(), std::move(reply));
}

PageFacilities::PageFacilities(FacilityDeps deps) : m_deps(std::move(deps)) {
    WindowShell& shell = m_deps.shell;
    auto sync = [this](std::string_view op,
                       std::function<CommandResult(const std::string&, const Json&)> run) {
        add(op, [run = std::move(run)](const std::string& label, const Json& args, CommandReply reply) {
            reply(run(label, args));
        });
    };

    sync("app.name", [](auto&, auto&) -> CommandResult { return Json(kProductName); });
    sync("app.version", [](auto&, auto&) -> CommandResult { return Json(std::string(app_version())); });
    sync("app.identifier", [](auto&, auto&) -> CommandResult { return Json(kBundleId); });

    sync("event.emit", [&shell](auto&, const Json& args) -> CommandResult {
        auto event = string_arg(args, "event");
        if (!event) return failure(event.error());
        Json payload = args.contains("payload") ? args["payload"] : Json();
        for (const auto& target : shell.labels())
            shell.deliver(target, *event, payload);
        return Json();
    });
    sync("event.emit_to", [&shell](auto&, const Json& args) -> CommandResult {
        auto target = string_arg(args, "target");
        auto event = string_arg(args, "event");
        if (!target) return failure(target.error());
        if (!event) return failure(event.error());
        shell.deliver(*target, *event, args.contains("payload") ? args["payload"] : Json());
        return Json();
    });

    sync("window.position", [&shell](const std::string& label, auto&) -> CommandResult {
        auto p = shell.position(label);
        if (!p) return failure(p.error());
        return Json{{"x", p->x}, {"y", p->y}};
    });
    sync("window.size", [&shell](const std::string& label, auto&) -> CommandResult {
        auto s = shell.size(label);
        if (!s) return failure(s.error());
        return Json{{"width", s->width}, {"height", s->height}};
    });
    sync("window.scale",
         [&shell](const std::string& label, auto&) { return value_result(shell.scale_factor(label)); });
    sync("window.title",
         [&shell](const std::string& label, auto&) { return value_result(shell.title(label)); });
    sync("window.visible",
         [&shell](const std::string& label, auto&) { return value_result(shell.visible(label)); });
    sync("window.monitors", [&shell](auto&, auto&) -> CommandResult {
        Json list = Json::array();
        for (const auto& m : shell.monitors())
            list.push_back(monitor_json(m));
        return list;
    });
    sync("window.current_monitor", [&shell](const std::string& label, auto&) -> CommandResult {
        auto index = shell.monitor_of(label);
        auto all = shell.monitors();
        if (!index || *index >= all.size()) return Json();
        return monitor_json(all[*index]);
    });
    sync("window.primary_monitor", [&shell](auto&, auto&) -> CommandResult {
        for (const auto& m : shell.monitors())
            if (m.primary) return monitor_json(m);
        return Json();
    });
    sync("window.cursor", [this](auto&, auto&) -> CommandResult {
        auto p = m_deps.cursor.read();
        if (!p) return failure(p.error());
        return Json{{"x", p->x}, {"y", p->y}};
    });
    sync("window.show", [&shell](const std::string& label, auto&) { return void_result(shell.show(label)); });
    sync("window.hide", [&shell](const std::string& label, auto&) { return void_result(shell.hide(label)); });
    sync("window.set_position", [&shell](const std::string& label, const Json& args) -> CommandResult {
        auto x = number_arg(args, "x");
        auto y = number_arg(args, "y");
        if (!x || !y) return failure(!x ? x.error() : y.error());
        return void_result(shell.set_position(label, Point{*x, *y}));
    });
    sync("window.set_size", [&shell](const std::string& label, const Json& args) -> CommandResult {
        auto w = number_arg(args, "width");
        auto h = number_arg(args, "height");
        if (!w || !h) return failure(!w ? w.error() : h.error());
        if (*w < 1 || *h < 1 || *w > 16384 || *h > 16384) return failure("window size out of range");
        return void_result(shell.set_size(label, Size{*w, *h}));
    });
    sync("window.set_title", [&shell](const std::string& label, const Json& args) -> CommandResult {
        auto title = string_arg(args, "title");
        if (!title) return failure(title.error());
        return void_result(shell.set_title(label, *title));
    });
    sync("window.ignore_mouse", [&shell](const std::string& label, const Json& args) -> CommandResult {
        auto found = args.find("ignore");
        if (found == args.end() || !found->is_boolean())
            return failure("argument `ignore` must be a boolean");
        return void_result(
            shell.set_mouse_events(label, found->get<bool>() ? MouseEvents::Ignore : MouseEvents::Receive));
    });
    // A frame comes with its pixels (`rgba`), or by the `key` it was sent with before; a key the
    // window no longer keeps fails with "unknown sprite frame" and the page sends the pixels again.
    // A pet frame may bring a plan, `then`: kept frames (each by key, with or without its pixels)
    // to show `after` so many milliseconds, so a quiet pet breathes without waking its page. The
    // next frame of that window, or a clear, ends the plan.
    sync("window.sprite", [this, &shell](const std::string& label, const Json& args) -> CommandResult {
        auto w = number_arg(args, "width");
        auto h = number_arg(args, "height");
        auto x = number_arg(args, "x");
        auto y = number_arg(args, "y");
        auto scale = number_arg(args, "scale");
        if (!w || !h || !x || !y || !scale) return failure("invalid sprite frame");
        if (*w < 1 || *h < 1 || *w > 1024 || *h > 1024 || *scale < 1 || *scale > 64 || *scale != int(*scale))
            return failure("invalid sprite frame");
        auto layer = args.contains("layer") ? number_arg(args, "layer") : Result<double>(0.0);
        if (!layer || *layer != int(*layer) || *layer < 0 || *layer >= kSpriteLayers)
            return failure("invalid sprite frame");
        const std::size_t size = std::size_t(*w) * std::size_t(*h) * 4;
        auto frame = [&](std::vector<std::uint8_t> pixels, int on_layer) {
            return SpriteFrame{std::move(pixels), int(*w), int(*h), Point{*x, *y}, int(*scale), on_layer};
        };

        // Everything is checked before anything is kept or shown.
        struct Step {
            std::chrono::milliseconds after;
            std::vector<std::uint8_t> pixels;
        };
        std::vector<Step> plan;
        if (args.contains("then")) {
            const Json& then = args["then"];
            if (*layer != 0 || !then.is_array() || then.size() > kMaxSpritePlan)
                return failure("invalid sprite plan");
            double last = 0;
            for (const Json& step : then) {
                if (!step.is_object()) return failure("invalid sprite plan");
                auto after = number_arg(step, "after");
                if (!after || *after <= last || *after > kMaxSpritePlanMs) return failure("invalid sprite plan");
                last = *after;
            }
        }
        std::vector<KeptSprite>& kept = m_kept_sprites[label];
        std::vector<KeptSprite> arriving; // frames of this call that bring their pixels
        auto pixels_of = [&](const Json& item) -> Result<std::vector<std::uint8_t>> {
            auto key = item.contains("key") ? string_arg(item, "key") : Result<std::string>(std::string());
            if (!key || key->size() > 64) return failure("invalid sprite frame");
            if (item.contains("rgba")) {
                auto rgba = string_arg(item, "rgba");
                if (!rgba) return failure("invalid sprite frame");
                auto decoded = base64_decode(*rgba);
                if (!decoded || decoded->size() != size) return failure("invalid sprite frame");
                if (!key->empty()) arriving.push_back(KeptSprite{*key, *decoded});
                return std::move(*decoded);
            }
            if (key->empty()) return failure("unknown sprite frame");
            auto early = std::ranges::find(arriving, *key, &KeptSprite::key);
            if (early != arriving.end()) return early->rgba;
            auto found = std::ranges::find(kept, *key, &KeptSprite::key);
            if (found == kept.end() || found->rgba.size() != size) return failure("unknown sprite frame");
            return found->rgba;
        };
        auto pixels = pixels_of(args);
        if (!pixels) return failure(pixels.error());
        if (args.contains("then")) {
            for (const Json& step : args["then"]) {
                if (!step.contains("key")) return failure("invalid sprite plan");
                auto shown = pixels_of(step);
                if (!shown) return failure(shown.error());
                plan.push_back(Step{std::chrono::milliseconds(std::int64_t(step["after"].get<double>())),
                                    std::move(*shown)});
            }
        }

        // Keep what came with pixels; every frame used moves up to the newest.
        auto keep = [&](const KeptSprite& sprite) {
            std::erase_if(kept, [&](const KeptSprite& k) { return k.key == sprite.key; });
            if (kept.size() >= kMaxKeptSprites) kept.erase(kept.begin());
            kept.push_back(sprite);
        };
        for (const KeptSprite& sprite : arriving) keep(sprite);
        auto touch = [&](const Json& item) {
            if (item.contains("rgba") || !item.contains("key")) return;
            auto found = std::ranges::find(kept, item["key"].get<std::string>(), &KeptSprite::key);
            if (found != kept.end()) std::rotate(found, found + 1, kept.end()); // the newest stays longest
        };
        if (args.contains("then"))
            for (const Json& step : args["then"]) touch(step);
        touch(args);

        if (*layer == 0) cancel_sprite_plan(label);
        auto shown = shell.set_sprite(label, frame(std::move(*pixels), int(*layer)));
        if (!shown) return failure(shown.error());
        std::vector<Scheduler::TimerId>& timers = m_sprite_plans[label];
        for (Step& step : plan)
            timers.push_back(m_deps.scheduler.after(
                step.after, [&shell, label, shown = frame(std::move(step.pixels), 0)]() mutable {
                    (void)shell.set_sprite(label, std::move(shown)); // a window gone meanwhile shows nothing
                }));
        return Json();
    });
    sync("window.sprite_clear", [this, &shell](const std::string& label, auto&) {
        cancel_sprite_plan(label);
        return void_result(shell.clear_sprite(label));
    });

    // A delayed write that failed is reported to the next call on that store, after the call has
    // done its work: the values stay in memory and go out with the next change.
    auto after_failure = [](KeyValueStore& s, CommandResult result) -> CommandResult {
        if (auto failed = s.take_failure(); !failed) return failure(failed.error());
        return result;
    };
    sync("store.get", [this, after_failure](auto&, const Json& args) -> CommandResult {
        auto s = store(args);
        auto key = string_arg(args, "key");
        if (!s) return failure(s.error());
        if (!key) return failure(key.error());
        auto value = (*s)->get(*key);
        return after_failure(**s, value ? *value : Json());
    });
    sync("store.set", [this, after_failure](auto&, const Json& args) -> CommandResult {
        auto s = store(args);
        auto key = string_arg(args, "key");
        if (!s) return failure(s.error());
        if (!key) return failure(key.error());
        auto set = (*s)->set(*key, args.contains("value") ? args["value"] : Json());
        if (!set) return failure(set.error());
        return after_failure(**s, Json());
    });
    sync("store.delete", [this, after_failure](auto&, const Json& args) -> CommandResult {
        auto s = store(args);
        auto key = string_arg(args, "key");
        if (!s) return failure(s.error());
        if (!key) return failure(key.error());
        return after_failure(**s, Json((*s)->remove(*key)));
    });
    sync("store.entries", [this, after_failure](auto&, const Json& args) -> CommandResult {
        auto s = store(args);
        if (!s) return failure(s.error());
        return after_failure(**s, (*s)->entries());
    });
    sync("store.clear", [this, after_failure](auto&, const Json& args) -> CommandResult {
        auto s = store(args);
        if (!s) return failure(s.error());
        (*s)->clear();
        return after_failure(**s, Json());
    });
    sync("store.reload", [this, after_failure](auto&, const Json& args) -> CommandResult {
        auto s = store(args);
        if (!s) return failure(s.error());
        (*s)->reload();
        return after_failure(**s, Json());
    });
    sync("store.save", [this](auto&, const Json& args) -> CommandResult {
        auto s = store(args);
        if (!s) return failure(s.error());
        return void_result((*s)->save());
    });

    auto dialog = [this](std::string_view op, DialogButtons buttons) {
        add(op, [this, buttons](const std::string& label, const Json& args, CommandReply reply) {
            DialogSpec spec;
            spec.title = optional_string(args, "title");
            spec.message = optional_string(args, "message");
            spec.buttons = buttons;
            spec.ok_label = optional_string(args, "okLabel");
            spec.cancel_label = optional_string(args, "cancelLabel");
            const std::string kind = optional_string(args, "kind");
            spec.kind = kind == "warning" ? DialogKind::Warning
                        : kind == "error" ? DialogKind::Error
                                          : DialogKind::Info;
            m_deps.dialogs.show(label, spec, [buttons, reply = std::move(reply)](DialogAnswer answer) {
                reply(buttons == DialogButtons::Ok ? Json() : Json(answer == DialogAnswer::Ok));
            });
        });
    };
    dialog("dialog.message", DialogButtons::Ok);
    dialog("dialog.confirm", DialogButtons::OkCancel);

    sync("opener.open", [this](auto&, const Json& args) -> CommandResult {
        auto url = string_arg(args, "url");
        if (!url) return failure(url.error());
        if (!link_allowed(*url)) return failure("only http, https, mailto and tel links can be opened");
        return void_result(m_deps.opener.open(*url));
    });
    sync("process.restart", [this](auto&, auto&) -> CommandResult {
        flush_stores();
        m_deps.restart();
        return failure("restart failed");
    });
    sync("process.exit", [this, &shell](auto&, const Json& args) -> CommandResult {
        flush_stores();
        auto found = args.find("code");
        shell.quit(found != args.end() && found->is_number_integer() ? found->get<int>() : 0);
        return Json();
    });

    // The updater answers these once its subsystem is added (app/update_ops.h); a build without
    // it says so.
    for (auto op : {"updater.check", "updater.download_and_install"})
        sync(op, [](auto&, auto&) -> CommandResult {
            return failure("updates are not available in this build");
        });
    add_desktop_facilities();
}

} // namespace mochi
