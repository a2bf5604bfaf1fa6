#include "gopher/gophersearch.h"

#include "engine/frontend.h"
#include "engine/messages.h"
#include "gopher/gopherinfo.h"

GopherSearch::GopherSearch(Node* parent, const String& descriptor, bool keepsingle)
    : GopherMenu(parent, descriptor, keepsingle), m_title(name())
{
    setannotation("  <?>");
}

String GopherSearch::descriptor() const
{
    return writedescriptor('7', m_title, address());
}

Node* GopherSearch::up(const Command& cmd)
{
    m_words = String();
    setname(m_title);
    return Node::up(cmd);
}

Node* GopherSearch::giveup()
{
    if (!hasparent()) {
        m_words = String();
        setname(m_title);
        release();
        return nullptr;
    }
    return up(nocommand());
}

Node* GopherSearch::current(const Command&)
{
    deletechild();
    if (m_words.empty() && !frontend().askline("Search for: ", m_words)) {
        reportnow("Search aborted");
        return giveup();
    }
    if (!fetch()) {
        showerror();
        return giveup();
    }
    if (count() == 0) {
        reportnow("No items found.");
        return giveup();
    }
    setname("Search Results for " + m_words);
    display();
    return this;
}

bool GopherSearch::fetch()
{
    // The address carries selector, TAB and words only during the fetch; left that way, the next
    // search would add its words to the old ones.
    String selector = address().selector;
    String words = blanktabs(m_words);
    address().selector = selector.empty() ? words : selector + '\t' + words;
    String servererror;
    Fetched result = fetchitems(servererror);
    address().selector = selector;
    return result != Fetched::failed;
}
