#include "ftp/ftpleaf.h"

#include <cstdio>
#include <memory>

#include "engine/cancel.h"
#include "engine/debuglog.h"
#include "engine/frontend.h"
#include "engine/localcopy.h"
#include "engine/messages.h"
#include "ftp/ftpreference.h"
#include "menus/fetchsteps.h"
#include "net/copiers.h"
#include "net/sockstream.h"

FTPLeaf::FTPLeaf(Node* parent, const String& descriptor) : LeafFile(parent, descriptor, String(), false)
{
    FTPReference r = FTPReference::read(descriptor);
    m_host = r.host;
    m_path = unmarked(r.path);
    setkindannotation(ftpkind(m_path));
}

String FTPLeaf::descriptor() const
{
    return FTPReference{m_host, m_path}.write('0', name());
}

Node* FTPLeaf::info(const Command&)
{
    return showlocation(this, "Information on an FTP File",
                        ftplocation("This item is a file available via ftp.  It is located", m_host, m_path));
}

String FTPLeaf::savename() const
{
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
    if (!cxn->retrieve(m_path, binary))
        return false;
    std::unique_ptr<sockstream> data = cxn->acceptdata();
    if (!data)
        return false;
    bool stored = store(*data, binary);
    data.reset();
    if (!stored || cancel::pressed()) {
        // Broken off: the server's verdict on the transfer is not waited for.
        cxn->abandon();
        if (stored)
            reporterror("Warning: transfer was not entirely successful");
        return stored;
    }
    if (!cxn->okayresp('2'))
        reporterror("Warning: transfer was not entirely successful");
    else if (!errorpending())
        showstatus("");
    return true;
}

bool FTPLeaf::store(sockstream& data, bool binary)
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
        written = copybinary(data, out);
        debug("End of binary transfer");
        debug(cancel::pressed() ? "Stopped by a user interrupt"
                       : !written ? "Stopped by the local file" : "Stopped at the end of the data connection");
    } else {
        String line;
        bool have = data.readline(line);
        if (have && line.startswith("{\\rtf"))
            setkind(2);
        written = copytext(data, std::move(line), have, out, false);
    }
    String file = copy.keep(written);
    if (file.empty())
        return false;
    setfilename(file);
    return true;
}
