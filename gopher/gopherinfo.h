#pragma once

#include <memory>

#include "engine/descriptor.h"
#include "engine/string.h"

class Node;
class sockstream;

// The location text the info command shows for a Gopher item: the fixed
// explanation, what the item is, and where it lives.
String gopherlocation(const String& what, const String& name, const ItemAddress& address);

// Shows text as a document titled title that belongs to item, through the
// current object's adopt (the item itself when nothing is current).
Node* showlocation(Node* item, const char* title, const String& text);

// "Could not connect to HOST (PORT)": what every Gopher fetch says when the
// server cannot be reached.
String connectfailure(const ItemAddress& address);

// True when server, just opened to address, is connected. Otherwise reports
// why and answers false: a Cancel during the connect ("Connection aborted by
// user.", the interrupt cleared) or a server out of reach (connectfailure).
bool opened(const sockstream& server, const ItemAddress& address);
