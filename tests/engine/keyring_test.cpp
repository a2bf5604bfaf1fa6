#include "engine/keyring.h"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>

#include "engine/cancel.h"

namespace {

// Owns the Secret Service's name on the session bus and swallows every call
// made to it, as a hung service would.
class SilentService final {
public:
    SilentService()
    {
        gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
        if (!address)
            return;
        m_bus = g_dbus_connection_new_for_address_sync(
            address,
            GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                 G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, nullptr);
        g_free(address);
        if (!m_bus)
            return;
        // 4: do not queue; the reply says 1 when the name is ours.
        GVariant* reply = g_dbus_connection_call_sync(
            m_bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
            g_variant_new("(su)", "org.freedesktop.secrets", 4u), G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 5000,
            nullptr, nullptr);
        if (!reply)
            return;
        guint32 result = 0;
        g_variant_get(reply, "(u)", &result);
        g_variant_unref(reply);
        m_owned = result == 1;
        g_dbus_connection_add_filter(m_bus, swallow, nullptr, nullptr);
    }
    ~SilentService()
    {
        if (!m_bus)
            return;
        g_dbus_connection_close_sync(m_bus, nullptr, nullptr);
        g_object_unref(m_bus);
    }
    SilentService(const SilentService&) = delete;
    SilentService& operator=(const SilentService&) = delete;

    bool owned() const { return m_owned; }

private:
    static GDBusMessage* swallow(GDBusConnection*, GDBusMessage* message, gboolean incoming, gpointer)
    {
        if (incoming && g_dbus_message_get_message_type(message) == G_DBUS_MESSAGE_TYPE_METHOD_CALL) {
            g_object_unref(message);
            return nullptr;
        }
        return message;
    }

    GDBusConnection* m_bus = nullptr;
    bool m_owned = false;
};

}

TEST(Keyring, AServiceThatNeverAnswersIsGivenUpInTimeAndAtOnceOnCancel)
{
    if (!std::getenv("WINMORLO_BARE_SESSION"))
        GTEST_SKIP() << "needs a private session bus: run through tests/support/keyringsession.sh --bare";
    SilentService silent;
    ASSERT_TRUE(silent.owned());
    ASSERT_TRUE(keyring::available());
    using clock = std::chrono::steady_clock;
    String found;
    auto start = clock::now();
    EXPECT_FALSE(keyring::lookup("news server example:119", "ada", found));
    const auto waited = clock::now() - start;
    EXPECT_GE(waited, std::chrono::seconds(2)) << "gave up before the limit";
    EXPECT_LT(waited, std::chrono::seconds(6)) << "waited past the limit";
    cancel::press();
    start = clock::now();
    EXPECT_FALSE(keyring::store("news server example:119", "ada", "s3cret"));
    EXPECT_LT(clock::now() - start, std::chrono::seconds(1)) << "Cancel ends the wait";
    cancel::reset();
}
