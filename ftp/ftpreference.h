#pragma once

#include "engine/string.h"

// Where an FTP item points: the selector of its menu line is [ "ftp:" ] host
// "@" path. The host text may carry ":port", and "user@" in front of the
// site for a user's own log-in.
struct FTPReference {
    String host;
    String path;

    // From a descriptor without its type character (name TAB selector ...).
    static FTPReference read(String descriptor);
    // The descriptor line (type character first) that reads back as this reference.
    String write(char type, const String& name) const;
};

// path without one trailing '/', '@' or '*' (the marks a listing puts on
// directories, links and executables).
String unmarked(const String& path);

// The document kind a file name suggests by its extension; 1 (text) when it
// has none or one not known.
int ftpkind(const String& path);

// The information text of an FTP item: the explanation every FTP item shares,
// then what begins "This item is ..." (what), the machine and the path.
String ftplocation(const char* what, const String& host, const String& path);
