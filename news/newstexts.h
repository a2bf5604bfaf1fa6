#pragma once

#include "engine/command.h"
#include "menus/helptexts.h"

// The texts the news objects show about UseNet.
inline constexpr const char* usenetparagraph =
    "\n    UseNet is a world-wide news service that allows millions of people from around the globe to voice "
    "opinions and facts about various subjects.  There are over 2,000 newsgroups, each of which focuses on a "
    "specific field of interest.";

// The commands a short help adds for a list of UseNet articles and for one
// article; each is listed only where the object shown takes it.
inline constexpr const char* newsgrouphelphead = "\n----------\nAdditional Commands for menus of UseNet articles:\n";
inline constexpr HelpCommand newsgroupcommands[] = {
    {op::join, "   join         Join (subscribe) to this group"},
    {op::forget, "   forget       Unjoin (unsubscribe) from this group"},
    {op::junk, "   junk [n]     Mark all articles in N as read (Example: junk 1,3-10)"},
    {op::junk, "   junk here    Junk all articles prior to and including the pointer"},
    {op::junk, "   junk all     Junk all articles in group"},
    {op::junk, "   >            Junk all articles in group and move to next group"},
    {op::mail, "  *mail         Mail a note to the author of the current article"},
    {op::followup, "  *followup     Post a note to the newsgroup about the current article"},
    {op::write, "  *write        Write a note to the newsgroup about a new topic"},
    {op::info, "   info         Show information about this group and about UseNet"},
};

inline constexpr const char* newsnotehelphead = "\n----------\nAdditional Commands for UseNet articles:\n";
inline constexpr HelpCommand newsnotecommands[] = {
    {op::select, "   Right-Arrow   Show next article in group"},
    {op::mail, "   mail          Mail a note to the author of this article"},
    {op::followup, "   followup      Post a note to the newsgroup about this article"},
    {op::info, "   info          Show information about this article (UseNet header)"},
};

inline constexpr const char* newsrckeptmessage =
    "Some lines of newsrc.CNF could not be read (too long, or no group line); they are kept unchanged "
    "and every other group was read.";
