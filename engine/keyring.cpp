#include "engine/keyring.h"

#include <libsecret/secret.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>

#include "engine/cancel.h"
#include "engine/debuglog.h"

namespace {

// A desktop's service answers in milliseconds; one that does not within
// this is treated as absent rather than holding up the log-in.
constexpr auto answerlimit = std::chrono::seconds(3);
constexpr int buslimitms = 1000;

const SecretSchema& schema()
{
    static const SecretSchema s = {
        "org.winmorlo.ServerPassword",
        SECRET_SCHEMA_NONE,
        {
            {"server", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"user", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
        },
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    };
    return s;
}

// A cancellable that fires when the time limit passes or the user presses
// Cancel, so that a synchronous call never waits longer.
class Limit final {
public:
    Limit() : m_cancellable(g_cancellable_new()), m_watch([this] { watch(); }) {}
    ~Limit()
    {
        {
            std::lock_guard lock(m_mutex);
            m_done = true;
        }
        m_wake.notify_one();
        m_watch.join();
        g_object_unref(m_cancellable);
    }
    Limit(const Limit&) = delete;
    Limit& operator=(const Limit&) = delete;

    GCancellable* cancellable() const { return m_cancellable; }

private:
    void watch()
    {
        const auto end = std::chrono::steady_clock::now() + answerlimit;
        std::unique_lock lock(m_mutex);
        while (!m_done) {
            if (cancel::pressed() || std::chrono::steady_clock::now() >= end) {
                g_cancellable_cancel(m_cancellable);
                return;
            }
            m_wake.wait_for(lock, std::chrono::milliseconds(50));
        }
    }

    GCancellable* m_cancellable;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_done = false;
    std::thread m_watch;
};

void logfailure(const char* what, GError* error)
{
    debug(std::string("Keyring: ") + what + " failed: " + (error ? error->message : "no reason given"));
    if (error)
        g_error_free(error);
}

// Without an address or the user's bus socket, connecting would launch a
// bus of its own: nothing is there to ask.
bool busnamed()
{
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address && *address)
        return true;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    return runtime && *runtime && access((std::string(runtime) + "/bus").c_str(), F_OK) == 0;
}

}

namespace keyring {

bool available()
{
    if (!busnamed())
        return false;
    Limit limit;
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, limit.cancellable(), &error);
    if (!bus) {
        logfailure("connecting to the session bus", error);
        return false;
    }
    // Asking whether the name has an owner starts nothing, where calling
    // the service itself could have the bus launch one.
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
        g_variant_new("(s)", "org.freedesktop.secrets"), G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NO_AUTO_START,
        buslimitms, limit.cancellable(), &error);
    g_object_unref(bus);
    if (!reply) {
        logfailure("asking the session bus for the Secret Service", error);
        return false;
    }
    gboolean owned = FALSE;
    g_variant_get(reply, "(b)", &owned);
    g_variant_unref(reply);
    return owned;
}

bool lookup(const String& server, const String& user, String& password)
{
    if (!available())
        return false;
    Limit limit;
    GError* error = nullptr;
    gchar* found = secret_password_lookup_sync(&schema(), limit.cancellable(), &error, "server", server.text(),
                                               "user", user.text(), nullptr);
    if (error) {
        logfailure("looking up a password", error);
        return false;
    }
    if (!found)
        return false;
    password = String(found);
    secret_password_free(found);
    return !password.empty();
}

bool store(const String& server, const String& user, const String& password)
{
    if (!available())
        return false;
    Limit limit;
    GError* error = nullptr;
    const std::string label = "WinMorlo: " + user.str() + " on " + server.str();
    if (!secret_password_store_sync(&schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), password.text(),
                                    limit.cancellable(), &error, "server", server.text(), "user", user.text(),
                                    nullptr)) {
        logfailure("keeping a password", error);
        return false;
    }
    return true;
}

void clear(const String& server, const String& user)
{
    if (!available())
        return;
    Limit limit;
    GError* error = nullptr;
    secret_password_clear_sync(&schema(), limit.cancellable(), &error, "server", server.text(), "user", user.text(),
                               nullptr);
    if (error)
        logfailure("dropping a password", error);
}

}
