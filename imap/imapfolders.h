#pragma once

#include <memory>

#include "imap/imapplace.h"
#include "menus/menu.h"

class ImapCxn;

// One level of a server's folders: the top level for an address without a
// folder, or the folders below a parent. A folder row opens the folder's
// messages (with the unread count the server gives in its title); a parent
// that holds folders of its own opens the level below it.
class ImapFolders final : public Menu {
public:
    String protection() const override;
    bool takes(std::int16_t code) const override { return among(code, {op::info}) || Menu::takes(code); }
    Node* info(const Command& cmd) override;
    // parentfolder: the level's parent folder, empty for the top level.
    ImapFolders(Node* parent, const String& descriptor, const ImapPlace& place, const String& parentfolder);
    ~ImapFolders() override;

    bool fetch() override;
    void release() override;

private:
    bool addrow(std::unique_ptr<Node> row);

    ImapPlace m_place;
    String m_parentfolder;
    ImapCxn* m_cxn = nullptr;
};
