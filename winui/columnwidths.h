#pragma once

#include <vector>

// The widths the user gave a kind of list's columns, kept in the settings
// file under window.columns.KEY as pixel widths separated by commas.
namespace columnwidths {

// Empty when none were kept, or what is kept is not a list of widths.
std::vector<int> load(const char* key);
void store(const char* key, const std::vector<int>& widths);

}
