#include "bellvar/bellvarfamily.h"

#include <memory>

#include "bellvar/bellmenu.h"

namespace {

std::unique_ptr<Node> topicmenu(Node* parent, const String& descriptor, char)
{
    return std::make_unique<BellMenu>(parent, descriptor);
}

constexpr FactoryRow rows[] = {{'C', "", topicmenu}};

}

const Family& bellvarfamily()
{
    static const Family family{.rows = rows};
    return family;
}
