#pragma once

#include <memory>
#include <span>
#include <string_view>

#include "engine/command.h"
#include "engine/string.h"

class Node;

// Makes the object of one row from the descriptor without its type character.
using Maker = std::unique_ptr<Node> (*)(Node* parent, const String& descriptor, char type);

// One row of the object factory: a type character, a selector prefix (empty
// for the type's plain row) and what to make. A row without a maker belongs to
// a family that is not part of the program: it makes nothing, but still keeps
// its selectors from falling through to the type's plain row.
struct FactoryRow {
    char type;
    std::string_view prefix;
    Maker make;
};

// Adds rows to the table. For a type character the rows with a prefix are
// tried first, in the order they were added, then the plain row; prefixes
// match the selector's exact bytes.
void addfactoryrows(std::span<const FactoryRow> rows);
// Empties the table (for tests that assemble their own).
void clearfactoryrows();

// Makes the object a full descriptor (type character first) describes, or
// null for a type no row answers to.
std::unique_ptr<Node> makeobject(const Command& cmd, Node* parent);
// The same from the descriptor itself.
std::unique_ptr<Node> makeobject(const String& descriptor, Node* parent);
// The same from the type character and the rest of the descriptor apart, for
// a reply's lines: no copy of a line each.
std::unique_ptr<Node> makeobject(char type, const String& descriptor, Node* parent);
