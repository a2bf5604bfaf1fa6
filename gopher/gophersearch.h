#pragma once

#include "gopher/gophermenu.h"

// A Gopher index: asks for words and shows the server's answer as a menu. The
// words stay until the user goes up from the results.
class GopherSearch final : public GopherMenu {
public:
    GopherSearch(Node* parent, const String& descriptor, bool keepsingle);

    Node* up(const Command& cmd) override;
    Node* current(const Command& cmd) override;
    bool fetch() override;
    String descriptor() const override;

    const String& words() const { return m_words; }
    // Words to search for without asking, as an address can carry them.
    void setwords(const String& words) { m_words = words; }

private:
    // Back to the parent; a search opened on its own has nothing to go back to.
    Node* giveup();

    String m_words;
    // The menu line's name, shown again once the results are left.
    String m_title;
};
