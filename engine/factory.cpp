#include "engine/factory.h"

#include <string_view>
#include <vector>

#include "engine/debuglog.h"
#include "engine/node.h"

namespace {

std::vector<FactoryRow>& table()
{
    static std::vector<FactoryRow> rows;
    return rows;
}

// The answer points into the table's vector, so it holds only until rows are added or cleared.
const FactoryRow* rowfor(char type, std::string_view selector)
{
    const FactoryRow* plain = nullptr;
    for (const FactoryRow& row : table()) {
        if (row.type != type)
            continue;
        if (row.prefix.empty()) {
            // Only remembered, because a prefixed row further down still wins; of several plain
            // rows the first counts.
            if (!plain)
                plain = &row;
        } else if (selector.starts_with(row.prefix)) {
            return &row;
        }
    }
    return plain;
}

}

void addfactoryrows(std::span<const FactoryRow> rows)
{
    table().insert(table().end(), rows.begin(), rows.end());
}

void clearfactoryrows()
{
    table().clear();
}

std::unique_ptr<Node> makeobject(const Command& cmd, Node* parent)
{
    return makeobject(cmd.argument(), parent);
}

std::unique_ptr<Node> makeobject(const String& arg, Node* parent)
{
    if (arg.empty())
        return nullptr;
    // For "1Menu" the type is '1' and the descriptor "Menu".
    return makeobject(arg[0], String(arg.sub(1)), parent);
}

std::unique_ptr<Node> makeobject(char type, const String& descriptor, Node* parent)
{
    // What follows the name: the selector and the rest of the line.
    std::string_view selector = descriptor;
    std::size_t tab = selector.find('\t');
    // Without a tab the selector is empty, so only a plain row can match.
    selector = tab == std::string_view::npos ? std::string_view() : selector.substr(tab + 1);
    const FactoryRow* row = rowfor(type, selector);
    std::unique_ptr<Node> made = row && row->make ? row->make(parent, descriptor, type) : nullptr;
    if (!made)
        debug(std::string("Cannot create object of type ") + type);
    return made;
}
