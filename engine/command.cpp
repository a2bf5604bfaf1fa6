#include "engine/command.h"

#include <array>
#include <utility>

const Command& nocommand()
{
    // Built on the first call and kept until the program ends, so the reference handed out stays
    // valid.
    static const Command none(op::none);
    return none;
}

std::int16_t opforword(std::string_view word)
{
    static constexpr std::array<std::pair<std::string_view, std::int16_t>, 43> words{{
        {"info", op::info},       {"choose", op::choose},     {"next", op::next},
        {"previous", op::previous}, {"up", op::up},           {"back", op::up},
        {"find", op::find},       {"quit", op::quit},         {"exit", op::quit},
        {"logout", op::quit},     {"modify", op::modify},     {"delete", op::remove},
        {"remove", op::remove},   {"reply", op::reply},       {"followup", op::followup},
        {"join", op::join},       {"junk", op::junk},         {"forget", op::forget},
        {"print", op::print},     {"save", op::save},         {"download", op::download},
        {"top", op::top},         {"go", op::go},             {"\"", op::newsgroup},
        {"?", op::shorthelp},     {"help", op::help},         {"write", op::write},
        {"post", op::write},      {"send", op::write},        {"create", op::create},
        {"ftp", op::ftp},         {"gopher", op::gopher},     {"mail", op::mail},
        {"inbox", op::inbox},     {"forward", op::forward},   {"bookmark", op::bookmark},
        {"bookmarks", op::bookmarks}, {"history", op::history}, {"moveup", op::moveup},
        {"movedown", op::movedown}, {"rename", op::modify},
        {"export", op::exportmarks}, {"import", op::importmarks},
    }};
    for (const auto& [name, code] : words)
        if (name == word)
            return code;
    return op::none;
}
