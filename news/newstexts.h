#pragma once

// The texts the news objects show about UseNet.
inline constexpr const char* usenetparagraph =
    "\n    UseNet is a world-wide news service that allows millions of people from around the globe to voice "
    "opinions and facts about various subjects.  There are over 2,000 newsgroups, each of which focuses on a "
    "specific field of interest.";

inline constexpr const char* newsgrouphelptext =
    "\n----------\nAdditional Commands for menus of UseNet articles:\n"
    "   join         Join (subscribe) to this group\n"
    "   forget       Unjoin (unsubscribe) from this group\n"
    "   junk [n]     Mark all articles in N as read (Example: junk 1,3-10)\n"
    "   junk here    Junk all articles prior to and including the pointer\n"
    "   junk all     Junk all articles in group\n"
    "   >            Junk all articles in group and move to next group\n"
    "  *mail         Mail a note to the author of the current article\n"
    "  *followup     Post a note to the newsgroup about the current article\n"
    "  *write        Write a note to the newsgroup about a new topic\n"
    "   info         Show information about this group and about UseNet";

inline constexpr const char* newsnotehelptext =
    "\n----------\nAdditional Commands for UseNet articles:\n"
    "   Right-Arrow   Show next article in group\n"
    "   mail          Mail a note to the author of this article\n"
    "   followup      Post a note to the newsgroup about this article\n"
    "   info          Show information about this article (UseNet header)";

inline constexpr const char* newsrckeptmessage =
    "Some lines of newsrc.CNF could not be read (too long, or no group line); they are kept unchanged "
    "and every other group was read.";
