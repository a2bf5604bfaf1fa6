#pragma once

#include <istream>
#include <vector>

#include "engine/descriptor.h"
#include "engine/string.h"

// One question of a Gopher+ question block and the answer that goes back.
struct Question {
    String text;
    String answer;
    // Password questions are typed hidden.
    bool hidden = false;
};

// The form shows at most this many questions; the rest go back with their
// default answers.
constexpr std::size_t maxquestions = 10;

// The form holds at most this many explanatory lines; later ones are dropped.
constexpr std::size_t maxsays = 10;

// More questions than this are no form a person answers: the reply is refused
// rather than collected without end.
constexpr std::size_t mostquestions = 1000;

// What the "+QUERY" blocks of an attribute reply hold: the lines the server
// says to explain its questions (its " Say" lines), and the questions.
struct QueryBlock {
    std::vector<String> says;
    std::vector<Question> questions;
};

// Reads an attribute reply, starting with its first line, up to its end or a
// "." line, and collects what its "+QUERY" blocks say and ask, in order. It
// keeps the first maxsays explanations and stops reading once it holds more
// than mostquestions questions.
QueryBlock readquestions(std::istream& in, String line);

// The request that sends the answers after the selector: the Gopher+ data
// flag, a "+-1" block with one answer per line, and a closing ".". The caller
// adds the final line end.
String queryrequest(const String& selector, const std::vector<Question>& questions);

// Fetches the item's questions, asks the user, and on success extends request
// (the selector on entry) to the whole request to send. False after reporting why not.
bool process_query(const ItemAddress& location, String& request);
