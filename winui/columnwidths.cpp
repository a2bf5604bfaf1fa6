#include "winui/columnwidths.h"

#include <string>

#include "engine/options.h"

namespace {

std::string keyfor(const char* key)
{
    return std::string("window.columns.") + key;
}

}

namespace columnwidths {

std::vector<int> load(const char* key)
{
    std::vector<int> widths;
    std::string text = options::text(keyfor(key)).str();
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find(',', at);
        if (end == std::string::npos)
            end = text.size();
        std::string part = text.substr(at, end - at);
        // A width is a few digits; anything else makes the whole list void.
        if (part.empty() || part.size() > 5 || part.find_first_not_of("0123456789") != std::string::npos)
            return {};
        widths.push_back(std::stoi(part));
        at = end + 1;
    }
    return widths;
}

void store(const char* key, const std::vector<int>& widths)
{
    std::string text;
    for (int w : widths) {
        if (!text.empty())
            text += ',';
        text += std::to_string(w);
    }
    options::store(keyfor(key), String(text));
}

}
