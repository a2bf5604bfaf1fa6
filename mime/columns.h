#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Appends the first width characters of the UTF-8 text to out and blanks up
// to width characters: rows line up in columns whatever the bytes of a
// character. A byte that begins no valid character counts as one.
void appendcolumns(std::string& out, std::string_view text, std::size_t width);
// The bytes appendcolumns appends: for a row built at its exact size.
std::size_t columnsbytes(std::string_view text, std::size_t width);
