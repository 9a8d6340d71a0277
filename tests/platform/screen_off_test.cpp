// `screen_off` against a small fake org.freedesktop.ScreenSaver on the private session bus.
#include "platform/probes.h"

#include <atomic>
#include <chrono>
#include <future>
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <thread>

namespace mochi {
namespace {

using namespace std::chrono_literals;

enum class SaverMode { Inactive, Active, Silent };

// Serves GetActive on its own connection and thread, answering as `mode` says; in silent mode it
// keeps the calls unanswered until it ends.
class FakeScreenSaver {
  public:
    FakeScreenSaver() {
        std::promise<bool> ready;
        auto owned = ready.get_future();
        m_thread = std::thread([this, &ready] { serve(ready); });
        m_ok = owned.get();
    }
    ~FakeScreenSaver() {
        g_main_context_invoke(
            m_context,
            +[](gpointer loop) {
                g_main_loop_quit(static_cast<GMainLoop*>(loop));
                return G_SOURCE_REMOVE;
            },
            m_loop);
        m_thread.join();
    }
    bool ok() const { return m_ok; }
    std::atomic<SaverMode> mode = SaverMode::Inactive;

  private:
    static void on_call(GDBusConnection*, const char*, const char*, const char*, const char* method,
                        GVariant*, GDBusMethodInvocation* invocation, gpointer self_pointer) {
        auto* self = static_cast<FakeScreenSaver*>(self_pointer);
        if (std::string_view(method) != "GetActive") {
            g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.UnknownMethod",
                                                       "no");
        } else if (self->mode == SaverMode::Silent) {
            self->m_held.push_back(invocation);
        } else {
            g_dbus_method_invocation_return_value(invocation,
                                                  g_variant_new("(b)", self->mode == SaverMode::Active));
        }
    }

    void serve(std::promise<bool>& ready) {
        m_context = g_main_context_new();
        g_main_context_push_thread_default(m_context);
        m_loop = g_main_loop_new(m_context, FALSE);
        GError* error = nullptr;
        const char* address = g_getenv("DBUS_SESSION_BUS_ADDRESS");
        GDBusConnection* connection =
            address ? g_dbus_connection_new_for_address_sync(
                          address,
                          GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                               G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
                          nullptr, nullptr, &error)
                    : nullptr;
        if (error) g_error_free(error);
        bool ok = false;
        if (connection) {
            GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(
                "<node><interface name='org.freedesktop.ScreenSaver'><method name='GetActive'>"
                "<arg type='b' direction='out'/></method></interface></node>",
                nullptr);
            static const GDBusInterfaceVTable vtable = {on_call, nullptr, nullptr, {}};
            ok = g_dbus_connection_register_object(connection, "/org/freedesktop/ScreenSaver",
                                                   node->interfaces[0], &vtable, this, nullptr, nullptr) != 0;
            g_dbus_node_info_unref(node);
            GVariant* reply = g_dbus_connection_call_sync(
                connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                "RequestName", g_variant_new("(su)", "org.freedesktop.ScreenSaver", 4u),
                G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr);
            ok = ok && reply;
            if (reply) g_variant_unref(reply);
        }
        ready.set_value(ok);
        g_main_loop_run(m_loop);
        for (auto* invocation : m_held)
            g_dbus_method_invocation_return_value(invocation, g_variant_new("(b)", FALSE));
        if (connection) {
            g_dbus_connection_flush_sync(connection, nullptr, nullptr);
            g_dbus_connection_close_sync(connection, nullptr, nullptr);
            g_object_unref(connection);
        }
        g_main_loop_unref(m_loop);
        g_main_context_pop_thread_default(m_context);
        g_main_context_unref(m_context);
    }

    std::thread m_thread;
    bool m_ok = false;
    GMainContext* m_context = nullptr;
    GMainLoop* m_loop = nullptr;
    std::vector<GDBusMethodInvocation*> m_held;
};

TEST(ScreenOff, FollowsTheSessionScreenSaver) {
    auto probes = make_system_probes({});
    EXPECT_FALSE(probes->screen_off()); // no screen saver on the bus, no logind: awake

    FakeScreenSaver saver;
    ASSERT_TRUE(saver.ok());
    EXPECT_FALSE(probes->screen_off());
    saver.mode = SaverMode::Active;
    EXPECT_TRUE(probes->screen_off());
    saver.mode = SaverMode::Inactive;
    EXPECT_FALSE(probes->screen_off());

    saver.mode = SaverMode::Silent; // a hung service costs at most the call's time limit
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(probes->screen_off());
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, 450ms);
    EXPECT_LT(waited, 900ms);
}

} // namespace
} // namespace mochi
