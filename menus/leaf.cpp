#include "menus/leaf.h"

#include "engine/debuglog.h"
#include "engine/engine.h"
#include "engine/family.h"
#include "engine/localfiles.h"
#include "engine/messages.h"
#include "menus/helptexts.h"
#include "viewers/viewer.h"

Leaf::Leaf(Node* parent, const String& descriptor) : Node(parent, descriptor, "", ' ') {}

Leaf::~Leaf()
{
    m_viewer.reset();
}

bool Leaf::isa(ClassTag t) const
{
    return t == &Leaf::tag;
}

void Leaf::setkindannotation(int kind)
{
    setkind(static_cast<std::int16_t>(kind));
    setannotation(kindannotation(kind));
}

void Leaf::setviewer(std::unique_ptr<Viewer> viewer)
{
    m_viewer = std::move(viewer);
}

void Leaf::release()
{
    m_viewer.reset();
}

bool Leaf::showable() const
{
    return viewable(kind());
}

Node* Leaf::choose(const Command&)
{
    if (m_viewer && m_viewer->show())
        return this;
    // With nothing above it, going up would only come back here and try
    // again without end: a document that cannot be shown is not current.
    if (!hasparent()) {
        release();
        return nullptr;
    }
    return up(nocommand());
}

Node* Leaf::current(const Command&)
{
    debug("In Leaf::current");
    if (m_viewer) {
        m_viewer->activate();
        return this;
    }
    if (!fetch(true)) {
        showerror();
        release();
        return hasparent() ? parent()->current(nocommand()) : nullptr;
    }
    if (m_viewer)
        return choose(nocommand());
    m_viewer = view();
    return choose(nocommand());
}

Node* Leaf::info(const Command&)
{
    reportnow("Information option not yet available.");
    return this;
}

Node* Leaf::shorthelp(const Command&)
{
    return adopt(std::make_unique<LeafRAM>(this, "Help on Reading Documents", documenthelptext));
}

Node* Leaf::lineup()
{
    if (!m_viewer || !m_viewer->goback())
        reporterror("You cannot go up from here");
    return this;
}

Node* Leaf::leave()
{
    return up(nocommand());
}

Node* Leaf::linedown()
{
    return choose(nocommand());
}

// An empty file name means that the file will come from a later fetch, so it counts as temporary
// whatever keeptemporary says; a file named here is deleted only with keeptemporary.
LeafFile::LeafFile(Node* parent, const String& descriptor, const String& file, bool keeptemporary)
    : Leaf(parent, descriptor), m_temporary(file.empty() || keeptemporary)
{
    setfilename(file);
}

LeafFile::~LeafFile()
{
    // The viewer goes first, while this object is still whole and before the file it shows is
    // removed.
    release();
    if (m_file && m_temporary)
        removetemporary(*m_file);
}

const String& LeafFile::filename() const
{
    // Gives the returned reference something lasting to name while no file is set. A reference to
    // *m_file ends with the next setfilename.
    static const String none;
    return m_file ? *m_file : none;
}

void LeafFile::setfilename(const String& file)
{
    m_file = file.empty() ? nullptr : std::make_unique<String>(file);
}

Node* LeafFile::download(const Command&)
{
    return this;
}

Node* LeafFile::save(const Command& cmd)
{
    if (!fetch(false)) {
        reportnow("Could not fetch file.");
        return this;
    }
    if (!cmd.argument().empty())
        savetodisk(filename(), cmd.argument(), true);
    else
        savetodisk(filename(), savename(), false);
    return this;
}

bool LeafFile::takes(std::int16_t code) const
{
    if (code == op::forward)
        return static_cast<bool>(composer());
    return among(code, {op::download, op::save}) || Leaf::takes(code);
}

Node* LeafFile::forward(const Command& cmd)
{
    Composer compose = composer();
    if (!compose)
        return Leaf::forward(cmd);
    if (!fetch(false)) {
        reportnow("Could not fetch file.");
        return this;
    }
    compose(cmd, String(), forwardsubject(), String(), filename(), false);
    Node* now = currentobject();
    return now ? now->current(nocommand()) : this;
}

std::unique_ptr<Viewer> LeafFile::view()
{
    return makeviewer(kind(), filename(), this);
}

// Obtains nothing here and only tells whether a file name is set; MailMessage overrides it to make
// the file.
bool LeafFile::fetch(bool)
{
    return m_file != nullptr;
}

LeafRAM::LeafRAM(Node* parent, const String& name, const String& text) : Leaf(parent, name), m_text(text)
{
    debug("In LeafRAM ctor");
    debug("After LeafRAM ctor; data is " + m_text.str());
}

LeafRAM::~LeafRAM()
{
    release();
}

std::unique_ptr<Viewer> LeafRAM::view()
{
    return std::make_unique<MemoryViewer>(m_text, this);
}

// The text came with the constructor, so current goes straight on to view.
bool LeafRAM::fetch(bool)
{
    return true;
}
