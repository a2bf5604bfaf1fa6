#pragma once

#include <cstdio>

#include "engine/descriptor.h"
#include "menus/leaf.h"

class sockstream;

// A Gopher document: fetched once into a temporary local copy that goes with
// the object. Its kind comes from the type character of its menu line.
class GopherLeaf final : public LeafFile {
public:
    GopherLeaf(Node* parent, const String& descriptor, char type);

    void release() override;
    // A binary is saved rather than shown: choosing one asks for the name.
    Node* current(const Command& cmd) override;
    Node* info(const Command& cmd) override;
    // A binary without a local copy asks for the name first and goes from
    // the server straight into that file.
    Node* save(const Command& cmd) override;
    String protection() const override;
    bool fetch(bool interactive) override;
    String descriptor() const override;

    const ItemAddress& address() const { return m_address; }

protected:
    String savename() const override;

private:
    struct Reply;
    // Connects, sends the request and reads the reply's header; false after
    // reporting why not.
    bool request(Reply& reply);
    // Copies the rest of the reply to out; false when out could not be
    // written. forviewing: the copy is fetched to be shown, so a plain text
    // may go to the front end as it comes.
    bool receive(Reply& reply, std::FILE* out, bool forviewing);
    // The reply into the file the user chose, or nothing there and the
    // user told why.
    void savestraight(const String& chosen);

    ItemAddress m_address;
    // The menu line's type character, which the document kind alone does not tell apart.
    char m_itemtype;
};
