#pragma once

#include <span>

#include "engine/engine.h"
#include "engine/factory.h"
#include "engine/url.h"

// Opens the mail form and sends what the user confirms: the command's
// argument is the first recipient; the introduction line (when not empty) and
// the lines of includefile (when named; with skipheader, from after its first
// empty line) are quoted into the text. Documents of every family forward
// through it without depending on the family that sends mail.
using Composer = void (*)(const Command& cmd, const String& copies, const String& subject,
                          const String& introduction, const String& includefile, bool skipheader);

// What one protocol family plugs into the engine: its rows of the object
// factory, its global actions (location commands), for the family that
// sends mail, its composer, and the address schemes it opens.
struct Family {
    std::span<const FactoryRow> rows = {};
    std::span<const ActionRow> actions = {};
    Composer composer = nullptr;
    std::span<const SchemeRow> schemes = {};
};

// Hands a family's tables to the engine.
void plugin(const Family& family);
// The address schemes plugged in, in the order their families came.
std::span<const SchemeRow> schemerows();
// Forgets every row, action, composer and scheme (for tests that assemble their own).
void unplugall();
// The composer a family plugged in; null while no family sends mail.
Composer composer();
