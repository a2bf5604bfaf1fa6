#pragma once

#include <cstdint>

#include "engine/string.h"

// The closed, numbered vocabulary of operation codes shared by the front ends,
// the dispatcher and every object class.
namespace op {
constexpr std::int16_t info = 1;
constexpr std::int16_t choose = 2;
constexpr std::int16_t next = 4;
constexpr std::int16_t previous = 5;
constexpr std::int16_t up = 6;
constexpr std::int16_t find = 7;
constexpr std::int16_t quit = 8;
constexpr std::int16_t modify = 9;
constexpr std::int16_t remove = 10;
constexpr std::int16_t reply = 11;
constexpr std::int16_t followup = 12;
constexpr std::int16_t join = 13;
constexpr std::int16_t junk = 14;
// Mails a document on; a code the original vocabulary left unused.
constexpr std::int16_t forward = 15;
constexpr std::int16_t forget = 16;
constexpr std::int16_t print = 17;
constexpr std::int16_t save = 18;
constexpr std::int16_t download = 19;
constexpr std::int16_t top = 20;
constexpr std::int16_t go = 21;
constexpr std::int16_t newsgroup = 22;
constexpr std::int16_t lineup = 23;
constexpr std::int16_t leave = 24;
constexpr std::int16_t select = 25;
constexpr std::int16_t linedown = 26;
constexpr std::int16_t shorthelp = 29;
constexpr std::int16_t help = 30;
constexpr std::int16_t write = 32;
constexpr std::int16_t create = 33;
constexpr std::int16_t none = 36;
constexpr std::int16_t ftp = 37;
constexpr std::int16_t gopher = 38;
constexpr std::int16_t mail = 39;
constexpr std::int16_t inbox = 42;
// Opens the place an address (a URL) names: how a running program is handed one.
constexpr std::int16_t open = 43;
// The bookmark list and the history of places opened.
constexpr std::int16_t bookmark = 44;
// Bookmarks the row under the pointer (the current object when it has no rows).
constexpr std::int16_t bookmarkrow = 45;
constexpr std::int16_t bookmarks = 46;
constexpr std::int16_t history = 47;
// Move a row of the bookmark list one place up or down.
constexpr std::int16_t moveup = 48;
constexpr std::int16_t movedown = 49;
// Write the bookmark list to a Gopher menu file, and add one's items to it.
constexpr std::int16_t exportmarks = 50;
constexpr std::int16_t importmarks = 51;
}

// One request to the engine: an op code and an argument text. A value type.
class Command {
public:
    explicit Command(std::int16_t code = op::none, String argument = String())
        : m_op(code), m_argument(std::move(argument)) {}

    std::int16_t code() const { return m_op; }
    const String& argument() const { return m_argument; }

private:
    std::int16_t m_op;
    String m_argument;
};

// The shared no-command, passed to operations the engine or an object invokes
// on its own behalf. Never changed.
const Command& nocommand();

// The command words of the vocabulary (with their other words); op::none when unknown.
std::int16_t opforword(std::string_view word);
