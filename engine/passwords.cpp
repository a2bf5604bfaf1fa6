#include "engine/passwords.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <utility>

#include "engine/frontend.h"

namespace {

using Key = std::pair<std::string, std::string>;

struct Keeper {
    std::map<Key, String> kept;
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
        password = found->second;
        return true;
    }
    if (found != kept.end())
        forget(server, user);
    String typed;
    Form form;
    form.lines.push_back("Password for " + user + " on " + server);
    form.fields.push_back(FormField{"Password:", &typed, true});
    if (frontend().promptform("Log in to " + server, form) != 1 || typed.empty()) {
        wipe(typed);
        return false;
    }
    password = typed;
    kept[key] = std::move(typed);
    return true;
}

void forget(const String& server, const String& user)
{
    auto& kept = keeper().kept;
    const auto found = kept.find(Key{server.str(), user.str()});
    if (found == kept.end())
        return;
    wipe(found->second);
    kept.erase(found);
}

void forgetall()
{
    for (auto& [key, value] : keeper().kept)
        wipe(value);
    keeper().kept.clear();
}

}
