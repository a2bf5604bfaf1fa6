#pragma once

#include <string_view>

// What each fuzz harness feeds its input to. Every target also checks what
// the code promises of its result and aborts when a promise is broken, so a
// wrong answer is found as surely as a crash. The unit tests replay the kept
// inputs through the same functions.

// Sets up what the targets need, once, in a harness: the families plugged
// into the factory and a front end that shows nothing. (The unit tests have
// both already.)
void fuzzsetup();

// A menu line through the object factory and the item address reader.
void fuzzmenuline(std::string_view input);
// Rich Text Format source through the RTF reader, to its end.
void fuzzrtf(std::string_view input);
// The bytes of a configuration file through its reader.
void fuzzconfig(std::string_view input);
// A Gopher+ attribute reply through the question reader.
void fuzzquestions(std::string_view input);
// Range-set text parsed, grown and written back.
void fuzzrangeset(std::string_view input);
// A newsrc file read, written and read again.
void fuzznewsrc(std::string_view input);
// Lines of NNTP replies: GROUP replies, XHDR, overview and LIST lines, and
// every line as a capabilities line.
void fuzznntp(std::string_view input);
// A mail file split into its messages, and header values reduced.
void fuzzmbox(std::string_view input);
// A message's raw bytes read into its parts: the text shown, the attachment
// rows and their saves, and the first line as a header value.
void fuzzmime(std::string_view input);
// Lines of Bellvar replies: topic lines, note lines and a permission listing.
void fuzzbellvar(std::string_view input);
// An address given on the command line or handed over, through the URL reader.
void fuzzurl(std::string_view input);
// FTP server text: the first line as a passive reply (EPSV and PASV), a
// PWD reply and a SIZE reply, every line as a FEAT line and an MLSD line.
void fuzzftp(std::string_view input);
// Every line as an EHLO keyword line, and as base64 decoded and encoded.
void fuzzsmtp(std::string_view input);
// IMAP server responses one after another, literals and nested lists
// included; every string read back goes out as an argument and reads the same.
void fuzzimap(std::string_view input);
// A settings file through the settings reader.
void fuzzsettings(std::string_view input);
// A remembered-certificates file read, written and read again.
void fuzzcerts(std::string_view input);

class RangeSet;
// The range-set invariants: ranges ordered and apart, lower <= upper, none negative.
bool valid(const RangeSet& set);

struct FuzzTarget {
    const char* name;
    void (*run)(std::string_view input);
};

// Every target by its name, which is also the name of its harness and of its
// folders under fuzz/corpus and fuzz/crashers.
inline constexpr FuzzTarget fuzztargets[] = {
    {"menuline", fuzzmenuline}, {"rtf", fuzzrtf},           {"config", fuzzconfig},
    {"questions", fuzzquestions}, {"rangeset", fuzzrangeset}, {"newsrc", fuzznewsrc},
    {"nntp", fuzznntp},           {"mbox", fuzzmbox},         {"bellvar", fuzzbellvar},
    {"url", fuzzurl},           {"mime", fuzzmime},         {"ftp", fuzzftp},
    {"imap", fuzzimap},         {"smtp", fuzzsmtp},         {"settings", fuzzsettings},
    {"certs", fuzzcerts},
};
