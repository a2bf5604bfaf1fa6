#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Texts that old servers send are as often Latin-1 or the PC's code page 437
// as UTF-8. The screen shows UTF-8: what is not UTF-8 (valid, or with a few
// stray bytes among many of its sequences) is read as CP437
// when its bytes say so (most of its high bytes are CP437's box-drawing
// characters 0xB0 to 0xDF, or its letters at 0x80 to 0x9F, which Latin-1 has
// no characters for), else as Latin-1. Files keep the bytes as they came.
enum class Charset { utf8, latin1, cp437 };

// Whether bytes are valid UTF-8 (NUL counts as a character). With tail given,
// a sequence cut off at the very end is no fault: tail receives its length,
// so that a text read in blocks is checked block by block.
bool validutf8(std::string_view bytes, std::size_t* tail = nullptr);
bool isascii(std::string_view bytes);
// Appends the character of code point code (below 0x10000) in UTF-8.
void appendutf8(std::string& out, unsigned code);
Charset guesscharset(std::string_view bytes);
// bytes in UTF-8, read in the character set given.
std::string decodetext(std::string bytes, Charset charset);
// bytes in UTF-8, read in the character set guesscharset finds.
std::string displaytext(std::string bytes);
// The character set of a file, judged on its first megabyte so that a large
// file is never read whole for it (one that cannot be read: UTF-8).
Charset filecharset(const std::string& path);
