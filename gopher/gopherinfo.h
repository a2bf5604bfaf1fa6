#pragma once

#include "engine/descriptor.h"
#include "engine/string.h"

// The location text the info command shows for a Gopher item: the fixed
// explanation, what the item is, and where it lives.
String gopherlocation(const String& what, const String& name, const ItemAddress& address);

// text with every TAB made a blank: in a request a TAB would split the typed
// words into fields of their own, which a server reads as flags or selectors.
String blanktabs(const String& text);
