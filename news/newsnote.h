#pragma once

#include <cstdint>
#include <memory>

#include "menus/leaf.h"

class MimeMessage;
class NNTPCxn;
class NewsThread;

// One article, fetched with ARTICLE into a temporary file when it is shown;
// the document shows its text decoded, its attachments listed below it.
// It counts as read from the moment it becomes current.
class NewsNote final : public LeafFile {
public:
    String protection() const override;
    bool takes(std::int16_t code) const override
    {
        return among(code, {op::download, op::followup, op::junk, op::write}) || LeafFile::takes(code);
    }

    NewsNote(NewsThread* thread, const String& groupname, std::int32_t number, const String& subject, NNTPCxn* cxn);
    ~NewsNote() override;

    void release() override;
    Node* choose(const Command& cmd) override;
    Node* current(const Command& cmd) override;
    Node* download(const Command& cmd) override;
    Node* followup(const Command& cmd) override;
    Node* info(const Command& cmd) override;
    Node* junk(const Command& cmd) override;
    Node* next(const Command& cmd) override;
    Node* previous(const Command& cmd) override;
    Node* shorthelp(const Command& cmd) override;
    Node* write(const Command& cmd) override;
    // The article as it was received, or one of its attachments.
    Node* save(const Command& cmd) override;
    Node* select() override;
    Node* linedown() override;
    bool fetch(bool interactive) override;

    std::int32_t articlenumber() const { return m_articlenumber; }
    const String& groupname() const { return m_groupname; }
    const String& subject() const { return m_subject; }
    const String& from() const { return m_from; }
    const String& references() const { return m_references; }
    const String& messageid() const { return m_messageid; }
    const String& infofile() const { return m_infofile; }
    NNTPCxn* cxn() const { return m_cxn; }

private:
    NewsThread* thread() const;
    void markread();
    void removeinfo();

    NNTPCxn* m_cxn;
    std::int32_t m_articlenumber;
    String m_infofile;
    // The article as received, and read into its parts: the local copy
    // shown is its decoded text.
    String m_rawfile;
    std::unique_ptr<MimeMessage> m_mime;
    // Starts as the subject given by the creator; fetch replaces it with the one in the article.
    String m_subject;
    // This and the next two stay empty until fetch has read the article, so a followup must fetch
    // first.
    String m_from;
    String m_references;
    String m_messageid;
    String m_groupname;
};
