#pragma once

#include <functional>
#include <istream>

#include "engine/string.h"

// Hands each line of a mail text to take, without its line feed and one
// carriage return before it, until take answers false. A text that ends
// with a line feed (or is empty) yields one more, empty, line after it: the
// mail form's text and quoted documents are read this way on purpose.
void eachline(std::istream& in, const std::function<bool(const String& line)>& take);
