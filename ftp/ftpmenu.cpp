#include "ftp/ftpmenu.h"

#include <memory>

#include "engine/cancel.h"
#include "engine/debuglog.h"
#include "engine/engine.h"
#include "engine/frontend.h"
#include "engine/messages.h"
#include "ftp/ftpleaf.h"
#include "ftp/ftpreference.h"
#include "menus/fetchsteps.h"
#include "net/sockstream.h"

FTP::FTP(Node* parent, const String& descriptor, bool keepsingle) : Menu(parent, descriptor, keepsingle)
{
    FTPReference r = FTPReference::read(descriptor);
    m_host = r.host;
    m_path = r.path;
}

String FTP::descriptor() const
{
    return FTPReference{m_host, m_path}.write('1', name());
}

Node* FTP::info(const Command& cmd)
{
    if (currentobject() == this)
        return Menu::info(cmd);
    return showlocation(this, "Information on an FTP Menu",
                        ftplocation("This item is a menu of items available via ftp.  It is located", m_host, m_path));
}

bool FTP::fetch()
{
    if (count() > 0)
        return true;
    FTPCxn* cxn = m_cxn.obtain(m_host);
    if (!cxn)
        return false;
    if (m_path.empty() || m_path[m_path.length() - 1] != '/')
        m_path += '/';
    showstatus("Receiving menu...");
    if (!cxn->list(m_path))
        return false;
    std::unique_ptr<sockstream> data = cxn->acceptdata();
    if (!data)
        return false;
    bool whole = false;
    int n = readlisting(*data, whole);
    data.reset();

    if (cancel::pressed()) {
        cxn->abandon();
        return cutshort(n);
    }
    if (!whole) {
        // The server's verdict on a listing cut short is not waited for; a
        // full menu or an overlong line has said why already.
        cxn->abandon();
        return n > 0;
    }
    if (!cxn->okayresp('2'))
        reporterror("Warning: transfer was not entirely successful");
    else if (!errorpending())
        showstatus("");
    debug("Done with FTP::fetch");
    return true;
}

String FTP::entry(const String& line) const
{
    String listed = m_path;
    if (line.startswith(listed.text()))
        return String(line.sub(listed.length()));
    String relative(listed.sub(1));
    if (listed.startswith("/") && !relative.empty() && line.startswith(relative.text()))
        return String(line.sub(relative.length()));
    return line;
}

int FTP::readlisting(sockstream& data, bool& whole)
{
    int n = 0;
    String line;
    for (;;) {
        if (cancel::pressed())
            return n;
        if (!data.readline(line)) {
            whole = !data.refusedoverlong();
            return n;
        }
        frontend().busy();
        debug("Read: " + line.str());
        String e = entry(line);
        String name = unmarked(e);
        // Some servers list the directory itself and its parent too.
        if (name.empty() || name == "." || name == "..")
            continue;
        String descriptor = name + '\t' + m_host + '@' + m_path + e + '\t' + m_host + "\t21";
        std::unique_ptr<Node> item;
        if (e[e.length() - 1] == '/')
            item = std::make_unique<FTP>(this, descriptor, true);
        else
            item = std::make_unique<FTPLeaf>(this, descriptor);
        item->setnumber(n + 1);
        if (!additem(std::move(item)))
            return n;
        ++n;
    }
}
