#pragma once

#include <cstdio>

#include "ftp/ftpcxn.h"
#include "menus/leaf.h"

class Progress;

// A file on an FTP site: fetched once into a temporary local copy that goes
// with the object. Its kind comes from its name's extension.
class FTPLeaf final : public LeafFile {
public:
    FTPLeaf(Node* parent, const String& descriptor);

    Node* info(const Command& cmd) override;
    String protection() const override;
    bool fetch(bool interactive) override;
    String descriptor() const override;
    // A binary file saved into a local file that holds the first part of it
    // goes on where that part ends, when the server can start there and the
    // user agrees; any other save is that of every document.
    Node* save(const Command& cmd) override;

    const String& host() const { return m_host; }
    const String& path() const { return m_path; }
    // What a machine listing told of the file: its size (-1 unknown) and its
    // modification time ("YYYYMMDDHHMMSS", empty when unknown).
    void setfacts(long long size, const String& modified);
    long long knownsize() const { return m_size; }

    // Copies the file byte for byte (the image type) into out, positioned
    // where the copy is to go, without keeping a local copy, counted in
    // progress: for a whole directory fetched at once. False after
    // reporting why not.
    bool copyinto(std::FILE* out, Progress& progress);

protected:
    String savename() const override;

private:
    // Copies the data connection into a new local copy; false after reporting.
    bool store(sockstream& data, bool binary, Progress& progress);
    // Goes on with the transfer into the local file chosen, which holds the
    // first have bytes of the total; false after reporting.
    bool resume(FTPCxn& cxn, const String& chosen, long long have, long long total);
    // The server's end-of-transfer reply, after a copy that ended as stored
    // says; false when the transfer was broken off.
    bool finish(FTPCxn& cxn, bool stored);

    String m_path;
    String m_host;
    FTPHold m_cxn;
    long long m_size = -1;
    String m_modified;
};
