#include "news/newsrc.h"

#include <cstdio>
#include <fstream>
#include <memory>

#include "engine/debuglog.h"
#include "engine/frontend.h"
#include "engine/localfiles.h"
#include "engine/messages.h"
#include "news/newstexts.h"

namespace {

std::unique_ptr<Newsrc> g_newsrc;

}

NewsrcEntry& Newsrc::append(NewsrcEntry entry)
{
    // The index is filled first, while size() is still the position the new entry will get.
    // Positions stay right because entries are added only at the end.
    m_index.emplace(entry.name.str(), m_entries.size());
    m_entries.push_back(std::move(entry));
    return m_entries.back();
}

void Newsrc::load(const String& path)
{
    std::ifstream in(path.text(), std::ios::binary);
    read(in);
}

void Newsrc::read(std::istream& in)
{
    // A line of any length is read whole, so that an overlong one is passed
    // over and the groups after it are still read.
    std::string raw;
    while (std::getline(in, raw)) {
        if (raw.size() > String::linelimit) {
            debug("A newsrc line of " + std::to_string(raw.size()) + " bytes is kept unread");
            m_kept.emplace_back(m_entries.size(), std::move(raw));
            continue;
        }
        String line(raw);
        line.stripcr();
        if (line.startswith("alt.lastnew")) {
            long bang = line.find('!');
            m_timestamp = static_cast<std::int32_t>(bang < 0 ? 0 : String(line.sub(bang + 1)).tonumber());
            continue;
        }
        long colon = line.find(':');
        if (colon < 0) {
            std::string_view text = line;
            bool blank = text.find_first_not_of(" \t") == std::string_view::npos;
            if (!blank && text.find('!') == std::string_view::npos) {
                debug("A newsrc line that names no group is kept unread");
                m_kept.emplace_back(m_entries.size(), std::move(raw));
            }
            continue;
        }
        // The blank this program writes after the colon is no part of the read set.
        long start = colon + 1;
        while (line[start] == ' ')
            ++start;
        append(NewsrcEntry{String(line.sub(0, colon)), RangeSet(String(line.sub(start))), 1});
    }
}

bool Newsrc::save(const String& path)
{
    if (!m_changed)
        return true;
    // The new text goes to a second file that replaces the old one only when complete, so a failed
    // write leaves the old file as it was.
    String temporary = path + ".new";
    std::FILE* out = std::fopen(temporary.text(), "wb");
    if (!out)
        return false;
    write(out);
    bool written = std::ferror(out) == 0;
    // Closing flushes the last data and can fail too. It comes first in the condition so that the
    // file is closed even after a write error.
    written = std::fclose(out) == 0 && written;
    if (!written || std::rename(temporary.text(), path.text()) != 0) {
        std::remove(temporary.text());
        return false;
    }
    m_changed = false;
    return true;
}

void Newsrc::write(std::FILE* out) const
{
    if (m_timestamp > 0)
        std::fprintf(out, "alt.lastnew! %ld\n", static_cast<long>(m_timestamp));
    auto kept = m_kept.begin();
    auto writekept = [&](std::size_t before) {
        for (; kept != m_kept.end() && kept->first <= before; ++kept) {
            std::fwrite(kept->second.data(), 1, kept->second.size(), out);
            std::fputc('\n', out);
        }
    };
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        if (i % 100 == 0)
            frontend().busy();
        writekept(i);
        const NewsrcEntry& e = m_entries[i];
        if (!e.subscribed)
            continue;
        // A name is written byte for byte: one with a NUL in it comes back whole.
        std::fwrite(e.name.text(), 1, static_cast<std::size_t>(e.name.length()), out);
        std::fprintf(out, ": %s\n", e.read.write().text());
    }
    writekept(m_entries.size());
}

NewsrcEntry& Newsrc::entryfor(const String& name)
{
    // The caller gets a reference it can write through, so the list counts as changed even after a
    // mere lookup.
    m_changed = true;
    auto found = m_index.find(name.str());
    if (found != m_index.end())
        return m_entries[found->second];
    debug("WARNING: Adding group " + name.str() + " to newsrc");
    return addgroup(name);
}

bool Newsrc::hasgroup(const String& name) const
{
    return m_index.count(name.str()) != 0;
}

NewsrcEntry& Newsrc::addgroup(const String& name)
{
    // The entry starts unsubscribed, and write leaves such entries out.
    return append(NewsrcEntry{name, RangeSet(String("0")), 0});
}

bool newsrcloaded()
{
    return g_newsrc != nullptr;
}

Newsrc& newsrc()
{
    if (!g_newsrc)
        loadnewsrc();
    return *g_newsrc;
}

void loadnewsrc()
{
    g_newsrc = std::make_unique<Newsrc>();
    String remembered = frontend().status();
    showstatus("Reading .newsrc file...");
    g_newsrc->load(workingname("newsrc"));
    if (g_newsrc->keptlines() > 0)
        reportnow(newsrckeptmessage);
    if (!errorpending())
        showstatus(remembered);
}

void savenewsrc()
{
    if (!g_newsrc || !g_newsrc->changed())
        return;
    String remembered = frontend().status();
    showstatus("Saving newsrc...");
    if (!g_newsrc->save(workingname("newsrc"))) {
        reportnow("Could not save news history file");
        return;
    }
    if (!errorpending())
        showstatus(remembered);
}

void unloadnewsrc()
{
    // Nothing is saved here, so savenewsrc has to come first; the next newsrc() call loads the
    // file again.
    g_newsrc.reset();
}
