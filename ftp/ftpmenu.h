#pragma once

#include "ftp/ftpcxn.h"
#include "menus/menu.h"

class sockstream;

// An FTP directory: its items are the entries the server lists, directories
// as FTP menus and everything else as FTP files, numbered 1, 2, 3 ...
class FTP final : public Menu {
public:
    FTP(Node* parent, const String& descriptor, bool keepsingle);

    Node* info(const Command& cmd) override;
    bool fetch() override;
    String descriptor() const override;

    const String& host() const { return m_host; }
    const String& path() const { return m_path; }

private:
    // Turns the listing's lines into items; answers how many. whole tells
    // whether the listing was read to its end: Cancel, a full menu and an
    // overlong line stop it early.
    int readlisting(sockstream& data, bool& whole);
    // A listing line as an entry of this directory: servers that repeat the
    // listed path in front of every entry lose it here.
    String entry(const String& line) const;

    String m_path;
    String m_host;
    FTPHold m_cxn;
};
