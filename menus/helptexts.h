/*
 * Holds two help screens, laid out by hand, as raw string literals in which blanks and line breaks
 * count as written. The break right after the opening parenthesis makes each text start with an
 * empty line, and the closing delimiter on the last row leaves no line feed at the end. Being
 * inline, each pointer is a single object however many sources include the header.
 */
#pragma once

// The short help shown by "?" on a menu and on a document.
inline constexpr const char* menuhelptext = R"HELP(
Morlo Short Help -- Using Menus Help
------------------------------------
  The "-->" pointer represents the current menu option.  To choose the
current option, press return.  To choose a different option, type the number
of the option and press return.  

--------------  Keys  -------------------    ---------  Commands  -------------
"." or Down-Arrow   Move pointer down        save      Saves current option
"," or Up-Arrow     Move pointer up          top       Returns to main menu
Return or Rt-Arrow  Choose current option    download  Downloads current option
Control-N           Show next page           quit      Exit Morlo
Control-P           Show previous page       help      Show longer help)HELP";

// Leaf::shorthelp wraps this in a LeafRAM, so the help is itself a document shown through a
// viewer.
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
