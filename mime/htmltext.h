#pragma once

#include <string>
#include <string_view>

// The readable text of an HTML part (UTF-8 in, UTF-8 out): tags dropped,
// scripts, styles and comments left out, block elements and <br> as line
// breaks, runs of blanks as one, the common entities and numeric
// references as their characters. Only for a message without a plain part:
// a reader, not a renderer.
std::string htmltext(std::string_view html);
