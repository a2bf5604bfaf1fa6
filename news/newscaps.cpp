#include "news/newscaps.h"

#include "engine/string.h"

void NewsCapabilities::take(std::string_view line)
{
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    std::string_view word = nextword(line);
    if (sameword(word, "READER"))
        reader = true;
    else if (sameword(word, "MODE-READER"))
        modereader = true;
    else if (sameword(word, "OVER"))
        over = true;
    else if (sameword(word, "XOVER"))
        xover = true;
    else if (sameword(word, "STARTTLS"))
        starttls = true;
    else if (sameword(word, "AUTHINFO"))
        for (std::string_view arg = nextword(line); !arg.empty(); arg = nextword(line))
            if (sameword(arg, "USER"))
                authinfouser = true;
}
