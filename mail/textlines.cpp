/*
 * Reads a stream line by line and hands each line to a callback that can stop it.
 */
#include "mail/textlines.h"

void eachline(std::istream& in, const std::function<bool(const String& line)>& take)
{
    String line;
    bool ended = true;
    while (String::readline(in, line)) {
        // A last line without a line feed meets the end here, so no extra empty line follows it.
        ended = !in.eof();
        line.stripcr();
        if (!take(line))
            return;
    }
    if (ended && !in.bad())
        take(String());
}
