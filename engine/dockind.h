#pragma once

#include <cstdint>

#include "engine/string.h"

// The document kind: the kind of file a document holds (a Node's kind()),
// which picks the viewer, annotates its menu line, names it to the user and
// says whether it travels as binary. Its one table is in dockind.cpp.
namespace dockind {

constexpr std::int16_t text = 1;
constexpr std::int16_t richtext = 2;
constexpr std::int16_t msdosbinary = 3;
constexpr std::int16_t unixbinary = 4;
constexpr std::int16_t sound = 5;
constexpr std::int16_t gif = 6;
constexpr std::int16_t html = 7;
constexpr std::int16_t mime = 8;
constexpr std::int16_t image = 9;
constexpr std::int16_t binary = 10;
constexpr std::int16_t postscript = 11;
// Every kind outside 1 to 11 stands for an unknown one.
constexpr std::int16_t unknown = 12;

}

// What a menu line shows after a document's name (" <GIF>"); a text of the
// program's own, as a Node's annotation is.
const char* kindannotation(int kind);
// The kind as a document's own texts name it ("a GIF (graphic)").
String kindtext(int kind);
// The kind as the refusal to view it names it, which differs for some kinds.
String kindunviewable(int kind);
bool kindbinary(int kind);
// The kind a Gopher type character stands for.
int gopherkind(char type);
