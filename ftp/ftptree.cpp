#include "ftp/ftptree.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/cancel.h"
#include "engine/frontend.h"
#include "engine/messages.h"
#include "engine/progress.h"
#include "ftp/ftpleaf.h"
#include "ftp/ftpmenu.h"
#include "ftp/ftpreference.h"

namespace {

// The last part of a remote path, without the "/" a directory ends in.
String lastpart(const String& path)
{
    String p = unmarked(path);
    return String(p.sub(p.rfind('/') + 1));
}

// A folder to write into: made when missing; an existing one must be a real
// folder, not a link that leads elsewhere.
bool makefolder(const String& path)
{
    if (::mkdir(path.text(), 0755) == 0)
        return true;
    struct stat st {};
    return errno == EEXIST && ::lstat(path.text(), &st) == 0 && S_ISDIR(st.st_mode);
}

class Walk {
public:
    Walk(TreeSummary& summary, const String& top) : m_summary(summary), m_top(top) {}

    // Lists every directory first, so the progress knows the total when the
    // listings told every size. local is the folder below the top one
    // ("" for the top itself, else "/a/b").
    void list(FTP& dir, const String& local, int depth)
    {
        if (stopped())
            return;
        clearmessages();
        if (!dir.fetch() || cancel::pressed() || errorpending()) {
            if (cancel::pressed())
                m_summary.cancelled = true;
            else
                fail(dir.path(), errorpending() ? messagetext() : String("Cannot get a listing of the menu"));
            if (dir.count() == 0 || m_summary.cancelled)
                return;
        }
        for (int i = 0; i < dir.count() && !stopped(); ++i) {
            Node* item = dir.item(i);
            if (++m_entries > maxtreeentries) {
                fail(dir.path(), "more entries than a tree download takes");
                return;
            }
            if (auto* sub = dynamic_cast<FTP*>(item)) {
                String name = lastpart(sub->path());
                if (!safelocalname(name))
                    fail(sub->path(), "a name that cannot be a local folder");
                else if (depth + 1 > maxtreedepth)
                    fail(sub->path(), "deeper than " + String(std::to_string(maxtreedepth)) + " levels");
                else
                    list(*sub, local + '/' + name, depth + 1);
            } else if (auto* file = dynamic_cast<FTPLeaf*>(item)) {
                String name = lastpart(file->path());
                if (!safelocalname(name))
                    fail(file->path(), "a name that cannot be a local file");
                else
                    m_files.push_back({file, local, name});
                if (file->knownsize() < 0)
                    m_total = -1;
                else if (m_total >= 0)
                    m_total += file->knownsize();
            }
        }
    }

    void fetch()
    {
        Progress progress(m_total);
        for (const Entry& e : m_files) {
            if (stopped())
                return;
            fetchone(e, progress);
        }
    }

private:
    struct Entry {
        FTPLeaf* file;
        String folder;
        String name;
    };

    void fetchone(const Entry& e, Progress& progress)
    {
        if (!makefolders(e.folder)) {
            fail(e.file->path(), "the local folder could not be made");
            return;
        }
        String target = m_top + e.folder + '/' + e.name;
        // Never through a link, never over a file that is there.
        int fd = ::open(target.text(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0) {
            fail(e.file->path(), errno == EEXIST ? "a local file of that name is there already"
                                                 : "the local file could not be made");
            return;
        }
        std::FILE* out = ::fdopen(fd, "wb");
        if (!out) {
            ::close(fd);
            fail(e.file->path(), "the local file could not be made");
            return;
        }
        std::setvbuf(out, nullptr, _IONBF, 0);
        clearmessages();
        long long before = progress.sofar();
        showstatus("Receiving " + e.file->path() + "...");
        bool ok = e.file->copyinto(out, progress);
        bool closed = std::fclose(out) == 0;
        if (cancel::pressed()) {
            m_summary.cancelled = true;
            return;
        }
        if (!ok || !closed) {
            fail(e.file->path(), errorpending() ? messagetext() : String("Could not save file to disk"));
            ::unlink(target.text());
            return;
        }
        ++m_summary.files;
        m_summary.bytes += progress.sofar() - before;
    }

    // Every folder below the chosen one on the way to sub ("/a/b"); the
    // chosen one is there already.
    bool makefolders(const String& sub)
    {
        if (sub.empty())
            return true;
        for (long at = sub.find('/', 1); at >= 0; at = sub.find('/', at + 1))
            if (!makefolder(m_top + String(sub.sub(0, at))))
                return false;
        return makefolder(m_top + sub);
    }

    bool stopped()
    {
        if (cancel::pressed())
            m_summary.cancelled = true;
        return m_summary.cancelled;
    }

    void fail(const String& path, const String& why) { m_summary.failures.push_back(path + ": " + why); }

    TreeSummary& m_summary;
    String m_top;
    std::vector<Entry> m_files;
    long long m_total = 0;
    int m_entries = 0;
};

}

bool safelocalname(const String& name)
{
    if (name.empty() || name == "." || name == "..")
        return false;
    for (char c : name.str())
        if (c == '/' || static_cast<unsigned char>(c) < 32 || c == 127)
            return false;
    return true;
}

TreeSummary fetchtree(FTP& top, const String& folder)
{
    TreeSummary summary;
    // The chosen folder may lie behind links of the user's own; only what
    // the walk makes below it is checked for them.
    struct stat st {};
    if (::mkdir(folder.text(), 0755) != 0 && (::stat(folder.text(), &st) != 0 || !S_ISDIR(st.st_mode))) {
        summary.failures.push_back(folder + ": the local folder could not be made");
        return summary;
    }
    Walk walk(summary, folder);
    walk.list(top, String(), 0);
    walk.fetch();
    clearmessages();
    // The summary tells of the Cancel and keeps what arrived.
    if (summary.cancelled)
        cancel::answer();
    return summary;
}

String TreeSummary::text(const String& folder) const
{
    std::string t = (cancelled ? "Cancelled after " : "Fetched ") + std::to_string(files) +
                    (files == 1 ? " file (" : " files (") + std::to_string(bytes) + " bytes) into " + folder.str() +
                    ".";
    if (!failures.empty()) {
        t += "\n\nNot fetched (" + std::to_string(failures.size()) + "):";
        for (const String& f : failures)
            t += "\n    " + f.str();
    }
    return String(std::move(t));
}
