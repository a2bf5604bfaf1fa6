#include "menus/helptexts.h"

#include <algorithm>
#include <string>
#include <vector>

#include "engine/command.h"
#include "engine/node.h"

namespace {

constexpr const char* menuhead = R"HELP(
Morlo Short Help -- Using Menus Help
------------------------------------
  The "-->" pointer represents the current menu option.  To choose the
current option, press return.  To choose a different option, type the number
of the option and press return.  

--------------  Keys  -------------------    ---------  Commands  -------------)HELP";

// The keys always apply; each is padded to the column where the commands begin.
constexpr const char* menukeys[] = {
    "\".\" or Down-Arrow   Move pointer down        ",
    "\",\" or Up-Arrow     Move pointer up          ",
    "Return or Rt-Arrow  Choose current option    ",
    "Control-N           Show next page           ",
    "Control-P           Show previous page       ",
};

constexpr HelpCommand menucommands[] = {
    {op::save, "save      Saves current option"},
    {op::top, "top       Returns to main menu"},
    {op::download, "download  Downloads current option"},
    {op::quit, "quit      Exit Morlo"},
    {op::help, "help      Show longer help"},
};

std::vector<const char*> applying(const Node& at, std::span<const HelpCommand> commands)
{
    std::vector<const char*> lines;
    for (const HelpCommand& c : commands)
        if (at.takes(c.code))
            lines.push_back(c.line);
    return lines;
}

}

String helpcommands(const Node& at, std::span<const HelpCommand> commands)
{
    std::string text;
    for (const char* line : applying(at, commands)) {
        if (!text.empty())
            text += '\n';
        text += line;
    }
    return String(std::move(text));
}

String menuhelp(const Node& menu)
{
    // The commands that apply move up beside the keys, so the table has no gaps.
    std::vector<const char*> commands = applying(menu, menucommands);
    std::string text = menuhead;
    const std::size_t rows = std::max(std::size(menukeys), commands.size());
    for (std::size_t i = 0; i < rows; ++i) {
        std::string line = i < std::size(menukeys) ? menukeys[i] : std::string(45, ' ');
        if (i < commands.size())
            line += commands[i];
        else
            line.erase(line.find_last_not_of(' ') + 1);
        text += '\n';
        text += line;
    }
    return String(std::move(text));
}
