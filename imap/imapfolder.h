#pragma once

#include <cstdint>

#include "imap/imapplace.h"
#include "menus/menu.h"

class ImapCxn;

// The messages of one folder on the server, a row each with sender and
// subject as a mail file's folder shows them; a message read is marked "+"
// here and \Seen on the server.
class ImapFolder final : public Menu {
public:
    String protection() const override;
    bool takes(std::int16_t code) const override { return among(code, {op::info}) || Menu::takes(code); }
    Node* info(const Command& cmd) override;
    ImapFolder(Node* parent, const String& descriptor, const ImapPlace& place);
    ~ImapFolder() override;

    bool fetch() override;
    void release() override;
    Columns columns() const override;

    // The connection while the folder is listed; null before and after.
    ImapCxn* cxn() const { return m_cxn; }
    const ImapPlace& place() const { return m_place; }
    // Selects the folder on the connection (again after a reconnect).
    bool ready();

private:
    bool list();

    ImapPlace m_place;
    ImapCxn* m_cxn = nullptr;
    std::uint32_t m_uidvalidity = 0;
};
