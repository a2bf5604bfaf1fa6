#include "tty/textlayout.h"

#include <algorithm>

#include "engine/string.h"

std::vector<std::string_view> splitlines(std::string_view text)
{
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    for (;;) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    // An empty text keeps its one empty line, so the result is never empty.
    if (lines.size() > 1 && lines.back().empty())
        lines.pop_back();
    return lines;
}

std::string oneline(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (c == '\r')
            continue;
        out += c == '\n' ? ' ' : c;
    }
    return out;
}

std::string carets(std::string_view text, std::string_view keep)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        std::size_t control = controllength(text, i);
        if (control == 0 || (control == 1 && keep.find(c) != std::string_view::npos)) {
            out += c;
            continue;
        }
        // A C1 control, as one byte or in UTF-8, is shown as M- and the
        // caret form of the C0 control 0x80 below it (0x9b as M-^[).
        unsigned char code = static_cast<unsigned char>(text[i + control - 1]);
        if (code >= 0x80)
            out += "M-";
        out += '^';
        // Flipping bit 0x40 gives the visible character: 0x1b becomes [ and 0x7f becomes ?.
        out += static_cast<char>((code & 0x7f) ^ 0x40);
        i += control - 1;
    }
    return out;
}

std::string terminaltext(std::string_view text, bool terminal)
{
    return terminal ? carets(text, "\n\t") : std::string(text);
}

std::vector<std::string_view> wraplines(const std::vector<std::string_view>& lines, std::size_t columns)
{
    std::vector<std::string_view> out;
    for (std::string_view line : lines) {
        // columns must be above 0, or nothing would be removed and the loop would not end.
        while (line.size() > columns) {
            // A blank at index columns still fits, as the piece ends before it. At width 10,
            // "hello big world" breaks at index 9 into "hello big" and "world", without the blanks
            // at the break.
            std::size_t cut = line.rfind(' ', columns);
            std::size_t next = cut;
            while (cut > 0 && cut != std::string_view::npos && line[cut - 1] == ' ')
                --cut;
            if (cut == 0 || cut == std::string_view::npos) {
                cut = columns;
                next = columns;
            } else {
                while (next < line.size() && line[next] == ' ')
                    ++next;
            }
            out.emplace_back(line.substr(0, cut));
            line.remove_prefix(next);
        }
        out.emplace_back(line);
    }
    return out;
}

int screenheight(std::string_view line, std::size_t columns)
{
    // Rounded up: at 80 columns, 80 bytes take one line and 81 take two; an empty line still takes
    // one.
    return static_cast<int>(std::max<std::size_t>(1, (line.size() + columns - 1) / columns));
}

