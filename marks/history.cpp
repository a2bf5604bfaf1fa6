#include "marks/history.h"

#include <algorithm>
#include <fstream>
#include <memory>

#include "engine/factory.h"
#include "engine/infoline.h"
#include "engine/localfiles.h"

namespace history {

String path()
{
    return workingname("history");
}

std::vector<String> places()
{
    std::vector<String> lines;
    std::ifstream in(path().text(), std::ios::binary);
    String line;
    while (String::readline(in, line)) {
        line.stripcr();
        // Only whole descriptor lines: a line cut by a crash or an edit is left out.
        if (line.length() > 1 && line.find('\t') > 0)
            lines.push_back(line);
    }
    std::reverse(lines.begin(), lines.end());
    return lines;
}

void record(const String& descriptor)
{
    if (descriptor.empty() || descriptor.find('\n') >= 0)
        return;
    std::vector<String> newest = places();
    std::erase(newest, descriptor);
    newest.insert(newest.begin(), descriptor);
    if (newest.size() > limit)
        newest.resize(limit);
    std::string text;
    for (auto it = newest.rbegin(); it != newest.rend(); ++it)
        text += it->str() + '\n';
    // A history that cannot be kept costs nothing else: the run goes on.
    replacefile(path(), text);
}

void visit(Node* opened)
{
    if (opened)
        record(opened->descriptor());
}

}

HistoryMenu::HistoryMenu(Node* parent) : Menu(parent, "History", true) {}

bool HistoryMenu::fetch()
{
    release();
    int number = 0;
    for (const String& place : history::places()) {
        std::unique_ptr<Node> made = makeobject(place, this);
        if (!made)
            continue;
        made->setnumber(++number);
        if (!additem(std::move(made)))
            break;
    }
    if (number == 0)
        additem(std::make_unique<InfoLine>(this, "Nothing opened yet."));
    return true;
}
