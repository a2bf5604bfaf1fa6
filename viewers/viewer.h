#pragma once

#include <cstdint>
#include <memory>

#include "engine/string.h"

class Node;

// What shows a document in its window and answers the paging questions.
class Viewer {
public:
    explicit Viewer(Node* document) : m_document(document) {}
    virtual ~Viewer() = default;

    virtual void measure() {}
    // Shows the document's text again, as when coming back from a help text.
    virtual void activate() { display(text()); }
    virtual int percent() const;
    // 1 while the document should stay current, 0 when the viewer is done with it.
    virtual int show() = 0;
    virtual int hasmore() const { return m_shown < m_total ? 1 : 0; }
    virtual int goback() { return 0; }

protected:
    // The text to show, built anew each time it is shown: the window holds
    // the one copy, which for a long document is most of the memory used.
    virtual String text() const { return String(); }
    // Hands the text to the document's window and makes it the shown document.
    void display(String text);

    std::uint32_t m_total = 0;
    std::uint32_t m_shown = 0;
    Node* m_document;
};

// Plain text files, shown without the final line feed.
class TextViewer final : public Viewer {
public:
    TextViewer(const String& file, Node* document);
    void activate() override;
    void measure() override;
    int show() override;

private:
    String text() const override;

    String m_file;
};

// Rich Text Format files, shown as one plain line per paragraph. Like a plain
// text it stays current until the user leaves it: going back at once would let
// the menu's own text replace it before anyone could read it.
class RtfViewer final : public Viewer {
public:
    RtfViewer(const String& file, Node* document);
    // Shows the lines and tells the window which of them are centred.
    void activate() override;
    int show() override { return 1; }

private:
    String m_file;
};

// Texts held in memory; they stay current for the same reason.
class MemoryViewer final : public Viewer {
public:
    MemoryViewer(const String& text, Node* document);
    int percent() const override;
    int show() override { return 1; }

private:
    String text() const override;

    String m_source;
};

// Every kind that cannot be shown: refuses with a message naming the kind.
class NoViewer final : public Viewer {
public:
    NoViewer(int kind, Node* document);
    void activate() override { show(); }
    int show() override;

private:
    String m_kindtext;
};

// Chooses the viewer for a document's kind and local file.
std::unique_ptr<Viewer> makeviewer(int kind, const String& file, Node* document);
// Whether makeviewer gives a viewer that shows the kind (text, Rich Text)
// rather than one that only says it cannot.
bool viewable(int kind);
