#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// The lines of a text, as views into it; a final line feed ends the last
// line, it starts none.
std::vector<std::string_view> splitlines(std::string_view text);

// A message is one line however many its text has.
std::string oneline(const std::string& text);

// Control characters in caret notation (Esc as ^[, DEL as ^?), and C1
// controls, as one byte or in UTF-8, as M- and a caret (0x9b as M-^[), so
// that text typed or sent by a server cannot act on the terminal; keep names
// C0 controls left alone.
std::string carets(std::string_view text, std::string_view keep = {});

// Text from outside as the terminal is to show it: control characters other
// than line feed and tab, C1 ones included, in caret notation. Unchanged when the output is no
// terminal, so transcripts keep their bytes.
std::string terminaltext(std::string_view text, bool terminal);

// Lines longer than the screen is wide broken at their last blank that fits,
// so the terminal does not cut words in two; a word wider than the screen is
// cut at its edge. The pieces are views into the lines' text.
std::vector<std::string_view> wraplines(const std::vector<std::string_view>& lines, std::size_t columns);

// How many screen lines a line takes when the terminal wraps it.
int screenheight(std::string_view line, std::size_t columns);
