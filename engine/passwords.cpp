#include "engine/passwords.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <utility>

#include "engine/frontend.h"
#include "engine/keyring.h"

namespace {

using Key = std::pair<std::string, std::string>;

struct Kept {
    String password;
    // It came from the keyring, or went there: a refusal takes it out.
    bool inkeyring = false;
    // The user chose the keyring; it goes there once the server takes it.
    bool tokeep = false;
};

struct Keeper {
    std::map<Key, Kept> kept;
    ~Keeper() { passwords::forgetall(); }
};

Keeper& keeper()
{
    static Keeper k;
    return k;
}

}

namespace passwords {

void wipe(std::string& bytes)
{
    if (!bytes.empty())
        explicit_bzero(bytes.data(), bytes.size());
    bytes.clear();
    bytes.shrink_to_fit();
}

bool ask(const String& server, const String& user, String& password, bool again)
{
    const Key key{server.str(), user.str()};
    auto& kept = keeper().kept;
    const auto found = kept.find(key);
    if (found != kept.end() && !again) {
        password = found->second.password;
        return true;
    }
    if (found != kept.end()) {
        if (found->second.inkeyring)
            keyring::clear(server, user);
        forget(server, user);
    } else if (!again) {
        String stored;
        if (keyring::lookup(server, user, stored)) {
            password = stored;
            kept[key] = Kept{std::move(stored), true, false};
            return true;
        }
    }
    String typed;
    bool keep = false;
    Form form;
    form.lines.push_back("Password for " + user + " on " + server);
    form.fields.push_back(FormField{"Password:", &typed, true});
    if (keyring::available()) {
        form.choice = "Keep the password in the keyring";
        form.chosen = &keep;
    }
    if (frontend().promptform("Log in to " + server, form) != 1 || typed.empty()) {
        wipe(typed);
        return false;
    }
    password = typed;
    kept[key] = Kept{std::move(typed), false, keep};
    return true;
}

void accepted(const String& server, const String& user)
{
    auto& kept = keeper().kept;
    const auto found = kept.find(Key{server.str(), user.str()});
    if (found == kept.end() || !found->second.tokeep)
        return;
    found->second.tokeep = false;
    found->second.inkeyring = keyring::store(server, user, found->second.password);
}

void forget(const String& server, const String& user)
{
    auto& kept = keeper().kept;
    const auto found = kept.find(Key{server.str(), user.str()});
    if (found == kept.end())
        return;
    wipe(found->second.password);
    kept.erase(found);
}

void forgetall()
{
    for (auto& [key, value] : keeper().kept)
        wipe(value.password);
    keeper().kept.clear();
}

}
