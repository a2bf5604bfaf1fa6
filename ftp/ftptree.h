#pragma once

#include <vector>

#include "engine/string.h"

class FTP;

// A whole FTP directory fetched into a local folder: every file below it,
// directories as folders, as deep as maxdepth levels. Links are fetched as
// the files they point at and never entered as directories, so a loop on
// the server cannot make the walk endless. Names that could leave the
// folder (empty, ".", "..", with a "/" or a control character) are refused,
// and no local file that is there already is written over.
struct TreeSummary {
    int files = 0;
    long long bytes = 0;
    // One line a failure: the remote path and why.
    std::vector<String> failures;
    bool cancelled = false;

    // The text the user is shown when the walk ends.
    String text(const String& folder) const;
};

inline constexpr int maxtreedepth = 16;
// Entries the walk takes at most, against a server that lists without end.
inline constexpr int maxtreeentries = 100000;

// Fetches the tree below top into folder (made when missing).
TreeSummary fetchtree(FTP& top, const String& folder);

// Whether name can stand for a file or folder inside the chosen folder.
bool safelocalname(const String& name);
