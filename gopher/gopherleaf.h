#pragma once

#include "engine/descriptor.h"
#include "menus/leaf.h"

class sockstream;

// A Gopher document: fetched once into a temporary local copy that goes with
// the object. Its kind comes from the type character of its menu line.
class GopherLeaf final : public LeafFile {
public:
    GopherLeaf(Node* parent, const String& descriptor, char type);

    void release() override;
    Node* info(const Command& cmd) override;
    String protection() const override;
    bool fetch(bool interactive) override;
    String descriptor() const override;

    const ItemAddress& address() const { return m_address; }

protected:
    String savename() const override;

private:
    // Copies the reply into a new local copy; false after reporting why not.
    // total: the size a Gopher+ header told, negative when none; forviewing:
    // the copy is fetched to be shown.
    bool store(sockstream& in, bool binary, int first, long long total, bool forviewing);

    ItemAddress m_address;
    // The menu line's type character, which the document kind alone does not tell apart.
    char m_itemtype;
};
