#pragma once

#include <vector>

#include "menus/menu.h"

// The places opened, newest first: those of this run and the last ones of
// earlier runs, kept in history.CNF (one descriptor a line, oldest first) so
// that the file never holds more than limit lines.
namespace history {

constexpr std::size_t limit = 100;

// Records the place an object names, when a descriptor names it; a place
// opened again moves to the front.
void visit(Node* opened);
void record(const String& descriptor);
std::vector<String> places();
String path();

}

// The history as a menu; each row opens its place again.
class HistoryMenu final : public Menu {
public:
    explicit HistoryMenu(Node* parent);

    bool fetch() override;
};
