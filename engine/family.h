#pragma once

#include <span>

#include "engine/engine.h"
#include "engine/factory.h"

// What one protocol family plugs into the engine: its rows of the object
// factory, its global actions (location commands), and for the family that
// serves the online help, the maker of the help menu.
struct Family {
    std::span<const FactoryRow> rows;
    std::span<const ActionRow> actions;
    Maker helpmenu = nullptr;
};

// Hands a family's tables to the engine.
void plugin(const Family& family);
// Forgets every row, action and help maker (for tests that assemble their own).
void unplugall();
