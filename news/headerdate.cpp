#include "news/headerdate.h"

#include <ctime>

#include "engine/string.h"

namespace {

bool digit(char c)
{
    return c >= '0' && c <= '9';
}

bool letter(char c)
{
    return (c | 0x20) >= 'a' && (c | 0x20) <= 'z';
}

void skipblanks(std::string_view& s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
}

// Up to most digits; -1 when there are none.
int number(std::string_view& s, std::size_t most)
{
    int n = 0;
    std::size_t i = 0;
    for (; i < s.size() && i < most && digit(s[i]); ++i)
        n = n * 10 + (s[i] - '0');
    s.remove_prefix(i);
    return i == 0 ? -1 : n;
}

std::string_view word(std::string_view& s)
{
    std::size_t i = 0;
    while (i < s.size() && letter(s[i]))
        ++i;
    std::string_view w = s.substr(0, i);
    s.remove_prefix(i);
    return w;
}

// 1 to 12 for a month's name or its first three letters, else 0.
int month(std::string_view name)
{
    static constexpr std::string_view names[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                                 "jul", "aug", "sep", "oct", "nov", "dec"};
    if (name.size() < 3)
        return 0;
    for (int m = 0; m < 12; ++m)
        if (sameword(name.substr(0, 3), names[m]))
            return m + 1;
    return 0;
}

// Minutes east of UTC of a zone written as a name.
int zoneminutes(std::string_view name)
{
    struct Zone {
        std::string_view name;
        int hours;
    };
    static constexpr Zone zones[] = {{"EST", -5}, {"EDT", -4}, {"CST", -6}, {"CDT", -5},
                                     {"MST", -7}, {"MDT", -6}, {"PST", -8}, {"PDT", -7}};
    for (const Zone& z : zones)
        if (sameword(name, z.name))
            return z.hours * 60;
    return 0;
}

// Days since 1970-01-01 of a date in the proleptic Gregorian calendar.
std::int64_t days(std::int64_t y, int m, int d)
{
    y -= m <= 2;
    std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    std::int64_t yoe = y - era * 400;
    std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

}

std::int64_t headerdate(std::string_view s)
{
    skipblanks(s);
    if (!s.empty() && letter(s.front())) {
        word(s);
        skipblanks(s);
        if (!s.empty() && s.front() == ',')
            s.remove_prefix(1);
        skipblanks(s);
    }
    int day = number(s, 2);
    skipblanks(s);
    int mon = month(word(s));
    skipblanks(s);
    std::size_t before = s.size();
    int year = number(s, 4);
    std::size_t yeardigits = before - s.size();
    skipblanks(s);
    int hour = number(s, 2);
    int minute = -1;
    int second = 0;
    if (!s.empty() && s.front() == ':') {
        s.remove_prefix(1);
        minute = number(s, 2);
    }
    if (!s.empty() && s.front() == ':') {
        s.remove_prefix(1);
        second = number(s, 2);
    }
    if (day < 1 || day > 31 || mon == 0 || year < 0 || hour < 0 || hour > 23 || minute < 0 || minute > 59 ||
        second < 0 || second > 60)
        return 0;
    if (yeardigits == 2)
        year += year < 50 ? 2000 : 1900;
    else if (yeardigits == 3)
        year += 1900;
    skipblanks(s);
    int offset = 0;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        int sign = s.front() == '-' ? -1 : 1;
        s.remove_prefix(1);
        int hhmm = number(s, 4);
        if (hhmm > 0)
            offset = sign * (hhmm / 100 * 60 + hhmm % 100);
    } else {
        offset = zoneminutes(word(s));
    }
    std::int64_t at = days(year, mon, day) * 86400 + hour * 3600 + minute * 60 + second - offset * 60;
    return at > 0 ? at : 0;
}

String shortdate(std::int64_t seconds)
{
    auto t = static_cast<std::time_t>(seconds);
    std::tm local{};
    char text[32];
    if (!localtime_r(&t, &local) || std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local) == 0)
        return String();
    return String(text);
}
