#pragma once

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

inline std::string readfile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    // A file that cannot be opened gives an empty string, as an empty one does.
    all << in.rdbuf();
    return all.str();
}

inline void writefile(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// The file's lines without their line feeds (a debug log, say).
inline std::vector<std::string> readlines(const std::string& path)
{
    std::istringstream in(readfile(path));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The text with every LF as CR LF, as a file or the wire may have it.
inline std::string crlf(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}
