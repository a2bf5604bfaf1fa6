#pragma once

#include <memory>

#include "engine/command.h"
#include "engine/string.h"

class Node;

// Makes the object a full descriptor (type character first) describes, or
// null for a type no class answers to.
std::unique_ptr<Node> makeobject(const Command& cmd, Node* parent);

// The classes the location commands and the help operation open directly.
// Each takes a descriptor without its type character.
std::unique_ptr<Node> makegophermenu(Node* parent, const String& descriptor, bool keepsingle);
std::unique_ptr<Node> makenewsgroupmenu(Node* parent, const String& descriptor, bool keepsingle);
std::unique_ptr<Node> makeftpmenu(Node* parent, const String& descriptor, bool keepsingle);
