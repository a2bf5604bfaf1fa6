#pragma once

#include "ftp/ftpcxn.h"
#include "menus/menu.h"

class sockstream;

// An FTP directory: its items are the entries the server lists, directories
// as FTP menus and everything else as FTP files, numbered 1, 2, 3 ... A
// server that offers MLSD says which entries are directories and how large
// files are; any other marks directories with a trailing "/".
class FTP final : public Menu {
public:
    bool takes(std::int16_t code) const override { return among(code, {op::info}) || Menu::takes(code); }

    FTP(Node* parent, const String& descriptor, bool keepsingle);

    Node* info(const Command& cmd) override;
    String protection() const override;
    bool fetch() override;
    String descriptor() const override;
    // On the directory's row (the menu not itself current): fetches the
    // whole tree below it into a local folder of its name. Inside the
    // menu: what every menu does, on its current item.
    Node* save(const Command& cmd) override;
    Node* download(const Command& cmd) override;

    const String& host() const { return m_host; }
    const String& path() const { return m_path; }

private:
    Node* fetchwhole(const Command& cmd);
    // Turns the listing's lines into items; answers how many. whole tells
    // whether the listing was read to its end: Cancel, a full menu and an
    // overlong line stop it early.
    int readlisting(sockstream& data, bool& whole, bool machine);
    // The item a listing line stands for; null for a line that names none.
    std::unique_ptr<Node> itemfor(const String& line, bool machine);
    // A listing line as an entry of this directory: servers that repeat the
    // listed path in front of every entry lose it here.
    String entry(const String& line) const;

    String m_path;
    String m_host;
    FTPHold m_cxn;
};
