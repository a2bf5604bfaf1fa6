#pragma once

#include "engine/node.h"

// A line of a menu shown as text and never chosen.
class InfoLine final : public Node {
public:
    InfoLine(Node* parent, const String& descriptor) : Node(parent, descriptor, "", 'i')
    {
        setselectable(false);
        setnumber(0);
    }
};
