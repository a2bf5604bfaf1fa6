#pragma once

#include "engine/string.h"

class BellCxn;

// Posts what the posting form produced: the note's text in file, the topic
// number, subject and keywords in fields (separated by TABs), over cxn,
// whose reference it gives back. button is the one that closed the form.
// True when the server took the note.
bool postnote(const String& file, const String& fields, BellCxn* cxn, int button);
