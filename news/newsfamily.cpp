#include "news/newsfamily.h"

#include <memory>

#include "news/newslocation.h"
#include "news/newsmenu.h"
#include "news/newsurl.h"

namespace {

// A list of newsgroups; a list of one group opens that group directly.
std::unique_ptr<Node> newsmenu(Node* parent, const String& descriptor, char)
{
    return std::make_unique<NewsMenu>(parent, descriptor, String(), nullptr);
}

// A "usenet:" selector names a newsgroup list whatever the item's type; a menu
// item carrying one would otherwise ask the Gopher server for it.
constexpr FactoryRow rows[] = {{'u', "", newsmenu}, {'1', "usenet:", newsmenu}};

constexpr ActionRow actions[] = {{op::newsgroup, location::newsgroup}};

constexpr SchemeRow schemes[] = {{"news", readnewsurl}, {"nntp", readnntpurl}, {"nntps", readnntpsurl}};

}

const Family& newsfamily()
{
    static const Family family{.rows = rows, .actions = actions, .schemes = schemes};
    return family;
}
