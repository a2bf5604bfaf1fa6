#include "ftp/ftpleaf.h"

#include <cstdio>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/cancel.h"
#include "engine/debuglog.h"
#include "engine/frontend.h"
#include "engine/localcopy.h"
#include "engine/localfiles.h"
#include "engine/messages.h"
#include "engine/progress.h"
#include "ftp/ftpreference.h"
#include "menus/fetchsteps.h"
#include "net/copiers.h"
#include "net/sockstream.h"

namespace {

constexpr char notwhole[] = "Warning: transfer was not entirely successful";

// "YYYYMMDDHHMMSS" as "YYYY-MM-DD HH:MM:SS UTC".
String readable(const String& stamp)
{
    const std::string& s = stamp.str();
    return String(s.substr(0, 4) + '-' + s.substr(4, 2) + '-' + s.substr(6, 2) + ' ' + s.substr(8, 2) + ':' +
                  s.substr(10, 2) + ':' + s.substr(12, 2) + " UTC");
}

// The length of a regular local file; -1 when there is none.
long long locallength(const String& name)
{
    struct stat st {};
    if (::stat(name.text(), &st) != 0 || !S_ISREG(st.st_mode))
        return -1;
    return static_cast<long long>(st.st_size);
}

}

FTPLeaf::FTPLeaf(Node* parent, const String& descriptor) : LeafFile(parent, descriptor, String(), false)
{
    FTPReference r = FTPReference::read(descriptor);
    m_host = r.host;
    // The mark goes before the kind is looked up: "notes.txt*" would otherwise have the unknown
    // extension ".txt*".
    m_path = unmarked(r.path);
    setkindannotation(ftpkind(m_path));
}

String FTPLeaf::descriptor() const
{
    return FTPReference{m_host, m_path}.write('0', name());
}

void FTPLeaf::setfacts(long long size, const String& modified)
{
    m_size = size;
    m_modified = modified;
}

Node* FTPLeaf::info(const Command&)
{
    String text = ftplocation("This item is a file available via ftp.  It is located", m_host, m_path);
    // The size and time are asked of the server when no listing told them;
    // without a connection the location alone is shown.
    if (FTPCxn* cxn = m_cxn.obtain(m_host)) {
        if (m_size < 0)
            m_size = cxn->size(m_path);
        if (m_modified.empty())
            m_modified = cxn->modified(m_path);
    }
    if (m_size >= 0)
        text += "\n\nSize: " + String(std::to_string(m_size)) + " bytes";
    if (!m_modified.empty())
        text += String(m_size >= 0 ? "\n" : "\n\n") + "Modified: " + readable(m_modified);
    String connection = ftpconnectionline(m_host);
    if (!connection.empty())
        text += String(m_size >= 0 || !m_modified.empty() ? "\n" : "\n\n") + connection;
    return showlocation(this, "Information on an FTP File", text);
}

String FTPLeaf::protection() const
{
    return ftpprotection(m_host);
}

String FTPLeaf::savename() const
{
    // Without a slash rfind gives -1, so the name starts at 0 and is the whole path; "pub/a.txt"
    // has its slash at 3 and gives "a.txt".
    return String(m_path.sub(m_path.rfind('/') + 1));
}

bool FTPLeaf::fetch(bool)
{
    if (!filename().empty())
        return true;
    FTPCxn* cxn = m_cxn.obtain(m_host);
    if (!cxn)
        return false;
    m_path = unmarked(m_path);
    bool binary = kindbinary(kind());
    if (m_size < 0)
        m_size = cxn->size(m_path);
    if (!cxn->retrieve(m_path, binary))
        return false;
    std::unique_ptr<sockstream> data = cxn->acceptdata();
    if (!data)
        return false;
    Progress progress(m_size);
    bool stored = store(*data, binary, progress);
    data.reset();
    return finish(*cxn, stored);
}

bool FTPLeaf::finish(FTPCxn& cxn, bool stored)
{
    if (!stored || cancel::pressed()) {
        // Broken off: the server's verdict on the transfer is not waited for.
        cxn.abandon();
        if (stored)
            reporterror(notwhole);
        return stored;
    }
    if (!cxn.okayresp('2'))
        reporterror(notwhole);
    else if (!errorpending())
        showstatus("");
    return true;
}

bool FTPLeaf::store(sockstream& data, bool binary, Progress& progress)
{
    showstatus("Receiving file...");
    LocalCopy copy;
    std::FILE* out = copy.out();
    if (!out)
        return false;
    bool written;
    if (binary) {
        // Blocks go to the file as they come; a file buffer would only split them.
        std::setvbuf(out, nullptr, _IONBF, 0);
        debug("Beginning binary transfer");
        written = copybinary(data, out, &progress);
        debug("End of binary transfer");
        debug(cancel::pressed() ? "Stopped by a user interrupt"
                       : !written ? "Stopped by the local file" : "Stopped at the end of the data connection");
    } else {
        String line;
        bool have = data.readline(line);
        if (have && line.startswith("{\\rtf"))
            setkind(dockind::richtext);
        written = copytext(data, std::move(line), have, out, false, &progress);
    }
    String file = copy.keep(written);
    if (file.empty())
        return false;
    setfilename(file);
    return true;
}

bool FTPLeaf::copyinto(std::FILE* out, Progress& progress)
{
    FTPCxn* cxn = m_cxn.obtain(m_host);
    if (!cxn)
        return false;
    // A copy of a whole tree is byte for byte whatever the names suggest: a
    // guess of text from an unknown extension would change binary files.
    if (!cxn->retrieve(m_path, true))
        return false;
    std::unique_ptr<sockstream> data = cxn->acceptdata();
    if (!data)
        return false;
    bool written = copybinary(*data, out, &progress);
    data.reset();
    if (!written)
        reporterror("Could not save file to disk");
    return finish(*cxn, written) && written && !cancel::pressed() && !errorpending();
}

Node* FTPLeaf::save(const Command& cmd)
{
    bool binary = kindbinary(kind());
    if (!filename().empty() || !binary)
        return LeafFile::save(cmd);
    FTPCxn* cxn = m_cxn.obtain(m_host);
    if (!cxn) {
        reportnow("Could not fetch file.");
        return this;
    }
    if (!cxn->features().reststream)
        return LeafFile::save(cmd);

    bool named = !cmd.argument().empty();
    String chosen = offeredname(named ? cmd.argument() : savename(), named);
    if (!frontend().savedialog(chosen))
        return this;
    long long have = locallength(chosen);
    if (m_size < 0 && have > 0)
        m_size = cxn->size(m_path);
    if (have > 0 && m_size > have &&
        frontend().confirm("The file " + chosen + " holds the first " + String(std::to_string(have)) + " of " +
                           String(std::to_string(m_size)) + " bytes of " + savename() + ". Resume the transfer?")) {
        resume(*cxn, chosen, have, m_size);
        return this;
    }
    if (!fetch(false)) {
        reportnow("Could not fetch file.");
        return this;
    }
    appendsaved(filename(), chosen);
    return this;
}

bool FTPLeaf::resume(FTPCxn& cxn, const String& chosen, long long have, long long total)
{
    bool restarted = false;
    if (!cxn.retrieve(m_path, true, have, &restarted))
        return false;
    std::unique_ptr<sockstream> data = cxn.acceptdata();
    if (!data)
        return false;
    // A server that would not start at the offset sends the file whole: the
    // local file then starts again from zero rather than holding its first
    // part twice.
    std::FILE* out = std::fopen(chosen.text(), restarted ? "ab" : "wb");
    if (!out) {
        data.reset();
        cxn.abandon();
        reporterror("Could not save file to disk");
        return false;
    }
    std::setvbuf(out, nullptr, _IONBF, 0);
    showstatus(restarted ? "Resuming file..." : "Receiving file...");
    Progress progress(total, restarted ? have : 0);
    bool written = copybinary(*data, out, &progress);
    data.reset();
    bool closed = std::fclose(out) == 0;
    if (!written || !closed)
        reporterror("Could not save file to disk");
    bool done = finish(cxn, written && closed);
    long long now = locallength(chosen);
    if (restarted && now > total) {
        // More than the rest arrived: the server sent from the start after
        // all. The file goes back to the part it held.
        ::truncate(chosen.text(), static_cast<off_t>(have));
        reporterror("The server did not resume where asked; the file was left as it was");
        return false;
    }
    if (done && !cancel::pressed() && now != total && !errorpending())
        reporterror(notwhole);
    return done;
}
