#pragma once

#include <cstdint>
#include <span>

#include "engine/string.h"

class Node;

// One command of a short help: the line that explains it and the op code by
// which the object shown says whether the command does anything there.
struct HelpCommand {
    std::int16_t code;
    const char* line;
};

// The lines of those commands that the object takes, in order, separated by
// line feeds; a command that would only refuse is left out.
String helpcommands(const Node& at, std::span<const HelpCommand> commands);

// The short help "?" shows on a menu: its keys beside the commands that
// apply to the menu's current row.
String menuhelp(const Node& menu);

// The short help shown by "?" on a document, which names keys only.
inline constexpr const char* documenthelptext = R"HELP(
Morlo Short Help -- Viewing a Document Help
-------------------------------------------
  While viewing a document, the percentage of of document that has already
been shown is at the bottom of the screen.  Press the space bar to show
the next screen of data, or "q" (for quit) to return to the previous menu.
You can use normal morlo commands from the "More" or "Done" prompts, such
as "save" to save the file to a local file name or "go" to jump to a different
point of the Morlo system.

  Key                                       Function
  ------------------------------------------------------------------------
  ".", space, return, or Down-Arrow         Show next screen
  "," or Up-Arrow                           Show previous screen (back up)
  "q" or Left-Arrow                         Return to prior menu)HELP";
