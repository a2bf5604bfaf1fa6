#pragma once

#include "engine/descriptor.h"
#include "engine/string.h"

class Node;
class sockstream;

// Steps every family's fetch takes the same way.

// Shows text as a document titled title that belongs to item, through the
// current object's adopt (the item itself when nothing is current).
Node* showlocation(Node* item, const char* title, const String& text);

// "Could not connect to HOST (PORT)": what a fetch says when the server
// cannot be reached.
String connectfailure(const ItemAddress& address);

// True when server, just opened to address, is connected. Otherwise reports
// why and answers false: a Cancel during the connect ("Connection aborted by
// user.") or a server out of reach (connectfailure).
bool opened(const sockstream& server, const ItemAddress& address);

// A listing Cancel broke off after items items: reports "Not all menu items
// retrieved" when some arrived (the partial menu stays and answers the
// Cancel; true), else "Retrieval aborted by user." (false).
bool cutshort(int items);
