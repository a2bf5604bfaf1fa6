#pragma once

#include <cstdint>
#include <cstdio>
#include <iosfwd>

#include "engine/descriptor.h"
#include "engine/node.h"

// A phone-book server listed in a Gopher menu: a form of search criteria, one
// query line, and the matching records as a "Search results" document.
class PhoneBook final : public Node {
public:
    PhoneBook(Node* parent, const String& descriptor);

    Node* current(const Command& cmd) override;
    String descriptor() const override;

    // "query" and each criterion given, then " return all".
    String queryline() const;
    bool searched() const { return m_searched != 0; }

private:
    enum class Outcome { results, again, back };
    // One search with the criteria in the form; the results file name on success.
    Outcome search(String& results);
    // The parent's current; a phone book opened on its own has none.
    Node* back();

    ItemAddress m_address;
    std::int16_t m_searched = 0;
    String m_name;
    String m_phone;
    String m_addressfield;
    String m_email;
};

// Writes the records of a 102 reply, whose first line is given, as the
// results file: the count text, an empty line, then each match with its
// fields, matches separated by form-feed lines. False when the file failed.
bool writeresults(std::istream& in, const String& first, std::FILE* out);
