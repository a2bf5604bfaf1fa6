#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// What one line typed at the command prompt asks for.
enum class LineKind {
    command,  // a word of the vocabulary, with an optional argument
    row,      // a row number: make that row current and choose it
    choose,   // an empty line: choose the current row
    search,   // "/" and the text to find in the page being shown (argument)
    escape,   // a line holding only Esc: nothing to do
    close,    // close the active window
    back,     // "q": back from a document to its menu
    unknown,  // a word nobody knows
};

struct ParsedLine {
    LineKind kind = LineKind::unknown;
    std::int16_t code = 0;
    long row = 0;
    std::string word;
    std::string argument;
};

// Splits a command line into its word and argument. The word is matched
// without regard to case; the argument is kept as typed, less the blanks
// around it. "." and "," move the pointer, and the one-character words
// '"' and '?' need no blank before their argument.
ParsedLine parseline(std::string_view line);

// The line without the blanks, tabs and carriage returns around it.
std::string_view trimmed(std::string_view line);
