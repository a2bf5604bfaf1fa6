#include "tty/commandline.h"

#include <cctype>

#include "engine/command.h"

// The result points into the caller's characters and must not outlive them. A line of nothing but
// blanks gives an empty view.
std::string_view trimmed(std::string_view line)
{
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!line.empty() && blank(line.front()))
        line.remove_prefix(1);
    while (!line.empty() && blank(line.back()))
        line.remove_suffix(1);
    return line;
}

ParsedLine parseline(std::string_view line)
{
    ParsedLine parsed;
    line = trimmed(line);
    if (line.empty()) {
        parsed.kind = LineKind::choose;
        return parsed;
    }
    if (line.front() == '/') {
        parsed.kind = LineKind::search;
        parsed.argument = std::string(line.substr(1));
        return parsed;
    }
    if (line == "\033") {
        parsed.kind = LineKind::escape;
        return parsed;
    }
    // An arrow key typed before Enter arrives as its escape sequence, in
    // either of the two forms terminals send; it does what the help texts say.
    if (line.size() == 3 && line[0] == '\033' && (line[1] == '[' || line[1] == 'O')) {
        struct Arrow {
            char key;
            LineKind kind;
            std::int16_t code;
        };
        static constexpr Arrow arrows[] = {
            {'A', LineKind::command, op::lineup},
            {'B', LineKind::command, op::linedown},
            {'C', LineKind::choose, op::none},
            {'D', LineKind::command, op::up},
        };
        for (const Arrow& arrow : arrows) {
            if (line[2] == arrow.key) {
                parsed.kind = arrow.kind;
                parsed.code = arrow.code;
                return parsed;
            }
        }
    }
    bool digits = true;
    for (char c : line)
        digits = digits && std::isdigit(static_cast<unsigned char>(c));
    if (digits) {
        parsed.kind = LineKind::row;
        // Anything longer than nine digits is no row of any menu.
        parsed.row = line.size() > 9 ? -1 : std::stol(std::string(line));
        return parsed;
    }

    std::size_t end = 0;
    if (line.front() == '"' || line.front() == '?')
        end = 1;
    else
        while (end < line.size() && line[end] != ' ' && line[end] != '\t')
            ++end;
    for (char c : line.substr(0, end))
        parsed.word += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    parsed.argument = std::string(trimmed(line.substr(end)));

    if (parsed.word == "." || parsed.word == ",") {
        parsed.kind = parsed.argument.empty() ? LineKind::command : LineKind::unknown;
        parsed.code = parsed.word == "." ? op::linedown : op::lineup;
        return parsed;
    }
    parsed.code = opforword(parsed.word);
    if (parsed.code != op::none) {
        parsed.kind = LineKind::command;
        return parsed;
    }
    if (parsed.argument.empty() && parsed.word == "close")
        parsed.kind = LineKind::close;
    else if (parsed.argument.empty() && parsed.word == "q")
        parsed.kind = LineKind::back;
    else
        parsed.kind = LineKind::unknown;
    return parsed;
}
