#pragma once

#include "engine/command.h"
#include "engine/string.h"

class NNTPCxn;
class NewsGroup;
class NewsNote;
class Node;

// A new article to the group: the form, then the posting step; answers the group.
Node* writepost(NewsGroup* group, const Command& cmd);
// An answer to the article, optionally quoting it; answers the article.
Node* postfollowup(NewsNote* note, const Command& cmd);

// Sends what the form produced: the text in textfile (removed here), result
// as newsgroups TAB extra header line TAB subject TAB keywords. Releases the
// one reference on cxn taken for this post, whatever happens. True when the
// server took the article.
bool postarticle(const String& textfile, const String& result, NNTPCxn* cxn, bool confirmed);
