#include "mime/partsave.h"

#include <string>

#include "engine/frontend.h"
#include "engine/localfiles.h"
#include "engine/messages.h"
#include "mime/mimemessage.h"

String attachmentfilename(const String& name)
{
    std::string_view text = name;
    std::size_t slash = text.find_last_of("/\\");
    if (slash != std::string_view::npos)
        text.remove_prefix(slash + 1);
    while (!text.empty() && (text.front() == '.' || text.front() == ' '))
        text.remove_prefix(1);
    return text.empty() ? String("attachment") : String(text);
}

void savemessagepart(const MimeMessage& message, const Command& cmd)
{
    const auto& rows = message.attachments();
    long row = 0;
    if (!rows.empty()) {
        String answer;
        String question = "Save which attachment (1 to " + String(std::to_string(rows.size())) +
                          ", empty for the whole message)?";
        if (!frontend().askline(question, answer))
            return;
        std::string_view typed = answer;
        bool number = typed.find_first_not_of("0123456789") == std::string_view::npos && typed.size() < 10;
        row = answer.empty() ? 0 : answer.tonumber();
        if (!number || static_cast<std::size_t>(row) > rows.size() || (row == 0 && !answer.empty())) {
            reportnow("There is no attachment " + answer);
            return;
        }
    }
    String copy = tempname();
    if (copy.empty()) {
        reportnow("Could not open temp file to write");
        return;
    }
    bool written = row == 0 ? message.saveraw(copy) : message.saveattachment(static_cast<std::size_t>(row - 1), copy);
    if (!written)
        reportnow("Could not save file to disk");
    else if (!cmd.argument().empty())
        savetodisk(copy, cmd.argument(), true);
    else
        savetodisk(copy, row == 0 ? String() : attachmentfilename(rows[static_cast<std::size_t>(row - 1)].name), row != 0);
    removetemporary(copy);
}
