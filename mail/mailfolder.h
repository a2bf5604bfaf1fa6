#pragma once

#include <memory>

#include "menus/menu.h"

class MailFile;

// The messages of one mail file in the "From "-separated layout, one row each
// with sender and subject. The selector after "mail:" names the file:
// "inbox" (the mail path followed by the login name) or a path; a selector
// "send:ADDRESS" is an item that opens the mail form to that address instead.
// The file is only ever read.
class MailFolder final : public Menu {
public:
    MailFolder(Node* parent, const String& descriptor, bool keepsingle);
    ~MailFolder() override;

    Node* current(const Command& cmd) override;
    bool fetch() override;
    String descriptor() const override;
    Columns columns() const override;

    bool isinbox() const { return m_inbox != 0; }
    const String& selector() const { return m_selector; }
    // The file the folder reads.
    String path() const;

private:
    // The fetch; errors are reported only with report (the inbox counts its
    // messages for its title quietly when a menu lists it).
    bool load(bool report);

    std::int16_t m_inbox = 0;
    String m_selector;
    std::unique_ptr<MailFile> m_file;
};
