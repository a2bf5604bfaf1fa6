#pragma once

#include "ftp/ftpcxn.h"
#include "menus/leaf.h"

// A file on an FTP site: fetched once into a temporary local copy that goes
// with the object. Its kind comes from its name's extension.
class FTPLeaf final : public LeafFile {
public:
    FTPLeaf(Node* parent, const String& descriptor);

    Node* info(const Command& cmd) override;
    bool fetch(bool interactive) override;
    String descriptor() const override;

    const String& host() const { return m_host; }
    const String& path() const { return m_path; }

protected:
    String savename() const override;

private:
    // Copies the data connection into a new local copy; false after reporting.
    bool store(sockstream& data, bool binary);

    String m_path;
    String m_host;
    FTPHold m_cxn;
};
