#include "platform/linux/session_lock.h"

#include <cstdlib>
#include <gio/gio.h>
#include <memory>
#include <optional>
#include <string>
#include <unistd.h>

namespace mochi {

namespace {

struct ObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
struct VariantUnref {
    void operator()(GVariant* value) const { g_variant_unref(value); }
};
struct ErrorFree {
    void operator()(GError* error) const { g_error_free(error); }
};
using BusPtr = std::unique_ptr<GDBusConnection, ObjectUnref>;
using VariantPtr = std::unique_ptr<GVariant, VariantUnref>;
using ErrorPtr = std::unique_ptr<GError, ErrorFree>;

constexpr int kTimeoutMs = 500;

// Without an address GLib would autolaunch a bus of its own for the display; a probe must not.
bool session_bus_known() {
    if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address && *address) return true;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    return runtime && *runtime && ::access((std::string(runtime) + "/bus").c_str(), F_OK) == 0;
}

BusPtr bus(GBusType type) {
    GError* raw = nullptr;
    BusPtr connection(g_bus_get_sync(type, nullptr, &raw));
    ErrorPtr error(raw);
    return connection;
}

VariantPtr call(GDBusConnection* connection, const char* name, const char* path, const char* interface,
                const char* method, GVariant* arguments, const GVariantType* reply_type) {
    GError* raw = nullptr;
    VariantPtr reply(g_dbus_connection_call_sync(connection, name, path, interface, method, arguments,
                                                 reply_type, G_DBUS_CALL_FLAGS_NO_AUTO_START, kTimeoutMs,
                                                 nullptr, &raw));
    ErrorPtr error(raw);
    return reply;
}

std::optional<bool> screensaver_active() {
    if (!session_bus_known()) return std::nullopt;
    BusPtr session = bus(G_BUS_TYPE_SESSION);
    if (!session) return std::nullopt;
    VariantPtr reply = call(session.get(), "org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver",
                            "org.freedesktop.ScreenSaver", "GetActive", nullptr, G_VARIANT_TYPE("(b)"));
    if (!reply) return std::nullopt;
    gboolean active = FALSE;
    g_variant_get(reply.get(), "(b)", &active);
    return active != FALSE;
}

bool logind_locked() {
    BusPtr system = bus(G_BUS_TYPE_SYSTEM);
    if (!system) return false;
    VariantPtr reply =
        call(system.get(), "org.freedesktop.login1", "/org/freedesktop/login1/session/auto",
             "org.freedesktop.DBus.Properties", "Get",
             g_variant_new("(ss)", "org.freedesktop.login1.Session", "LockedHint"), G_VARIANT_TYPE("(v)"));
    if (!reply) return false;
    GVariant* inner_raw = nullptr;
    g_variant_get(reply.get(), "(v)", &inner_raw);
    VariantPtr inner(inner_raw);
    return inner && g_variant_is_of_type(inner.get(), G_VARIANT_TYPE_BOOLEAN) &&
           g_variant_get_boolean(inner.get());
}

} // namespace

bool session_locked() {
    if (auto active = screensaver_active()) return *active;
    return logind_locked();
}

} // namespace mochi
