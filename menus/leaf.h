#pragma once

#include <memory>

#include "engine/dockind.h"
#include "engine/node.h"

class Viewer;

// A document: something fetched once and shown through a viewer.
class Leaf : public Node {
public:
    bool takes(std::int16_t code) const override { return among(code, {op::info}) || Node::takes(code); }

    static constexpr char tag = 0;

    Leaf(Node* parent, const String& descriptor);
    ~Leaf() override;

    bool isa(ClassTag t) const override;
    void release() override;
    Node* choose(const Command& cmd) override;
    Node* current(const Command& cmd) override;
    Node* info(const Command& cmd) override;
    Node* shorthelp(const Command& cmd) override;
    Node* lineup() override;
    Node* leave() override;
    Node* linedown() override;

    // Makes the viewer for the contents (current keeps it until release).
    virtual std::unique_ptr<Viewer> view() = 0;
    // Makes the contents available, once for the document's life; answers
    // false after reporting why not. interactive: true when the document is
    // to be shown, false when it is saved or sent on; no document fetches
    // differently for it.
    virtual bool fetch(bool interactive) = 0;

    Viewer* viewer() const { return m_viewer.get(); }
    // Whether its kind is one the program shows, rather than only saves.
    bool showable() const;
    // Kind and annotation follow each other for documents built from a kind.
    void setkindannotation(int kind);

protected:
    void setviewer(std::unique_ptr<Viewer> viewer);

private:
    std::unique_ptr<Viewer> m_viewer;
};

// A document whose contents are a local file, deleted with the document when
// it is temporary.
class LeafFile : public Leaf {
public:
    // Forward as well, while a family can send mail.
    bool takes(std::int16_t code) const override;

    LeafFile(Node* parent, const String& descriptor, const String& file, bool keeptemporary);
    ~LeafFile() override;

    Node* download(const Command& cmd) override;
    Node* save(const Command& cmd) override;
    // Mails the document on, quoted whole, through the plugged-in composer;
    // the command's argument is the first recipient.
    Node* forward(const Command& cmd) override;
    std::unique_ptr<Viewer> view() override;
    bool fetch(bool interactive) override;

    const String& filename() const;

protected:
    void setfilename(const String& file);
    // The name offered in the save dialog when the command names none.
    virtual String savename() const { return String(); }
    // The subject a forwarded copy carries: the document's name, unless the
    // document knows a subject of its own (its name may be a padded row).
    virtual String forwardsubject() const { return name(); }

private:
    bool m_temporary;
    // Most documents of a long menu are never fetched: until one is, its
    // file name costs a pointer rather than a String.
    std::unique_ptr<String> m_file;
};

// A document whose text is held in memory: help texts, results.
class LeafRAM : public Leaf {
public:
    LeafRAM(Node* parent, const String& name, const String& text);
    ~LeafRAM() override;

    std::unique_ptr<Viewer> view() override;
    bool fetch(bool interactive) override;

    const String& text() const { return m_text; }

private:
    String m_text;
};
