// gopherfetch: the engine's own Gopher fetch behind a front end that shows
// nothing, for scripts. A menu is opened as the gopher command opens one (rows
// and text panel filled) and printed; a document is fetched into its local
// copy and written out.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "app/families.h"
#include "bench/headless.h"
#include "engine/cancel.h"
#include "engine/engine.h"
#include "engine/factory.h"
#include "engine/frontend.h"
#include "engine/messages.h"
#include "engine/options.h"
#include "menus/leaf.h"
#include "menus/location.h"

namespace {

void usage()
{
    std::fputs("Usage: gopherfetch [--plus] [--quiet] [--out FILE] [--words TEXT] [--answer TEXT]...\n"
               "                   [--certificate refuse|once|remember] TYPE HOST PORT [SELECTOR]\n"
               "\n"
               "Fetches one Gopher item with WinMorlo's engine. A menu (TYPE 1, or 7 with --words)\n"
               "is printed as its rows, then its information lines; a document is written to FILE\n"
               "(standard output without --out). --plus marks the item Gopher+; --answer fills the\n"
               "next field of a form. HOST may be gophers://HOST for TLS; --certificate answers\n"
               "for a certificate that cannot be verified (refused by default), and the question is\n"
               "written to standard error. The settings of ./settings.CNF apply (tls.cafile).\n"
               "Errors go to standard error; the exit status is 1 on failure.\n",
               stderr);
}

// Gathers the failure text in one place: an engine error still pending is added after the messages
// the front end already recorded, so the last line printed is that error. The result is always 1,
// which lets main end with return fail(fe).
int fail(HeadlessFrontEnd& fe)
{
    if (errorpending())
        fe.messages.push_back(messagetext().str());
    for (const std::string& m : fe.messages)
        std::fprintf(stderr, "gopherfetch: %s\n", m.c_str());
    if (fe.messages.empty())
        std::fputs("gopherfetch: nothing was fetched\n", stderr);
    return 1;
}

// An empty out means standard output. Otherwise the file is renamed into place, and its bytes are
// copied only when the rename fails.
bool copyout(const String& file, const std::string& out)
{
    if (out.empty()) {
        std::ifstream in(file.str(), std::ios::binary);
        std::cout << in.rdbuf();
        std::cout.flush();
        return static_cast<bool>(std::cout);
    }
    // The local copy is ours to keep: moving it costs nothing on the same disk.
    if (std::rename(file.text(), out.c_str()) == 0)
        return true;
    // A rename cannot cross file systems, so this path writes the bytes anew and leaves the
    // fetched file where it was.
    std::ifstream in(file.str(), std::ios::binary);
    std::ofstream to(out, std::ios::binary | std::ios::trunc);
    to << in.rdbuf();
    return static_cast<bool>(to);
}

}

int main(int argc, char** argv)
{
    plugfamilies();
    options::load();
    HeadlessFrontEnd fe;
    setfrontend(&fe);
    bool plus = false;
    bool quiet = false;
    std::string out;
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        bool more = i + 1 < argc;
        if (arg == "--plus") {
            plus = true;
        } else if (arg == "--quiet") {
            quiet = true;
        } else if (arg == "--out" && more) {
            out = argv[++i];
        } else if (arg == "--words" && more) {
            fe.words = argv[++i];
        } else if (arg == "--answer" && more) {
            fe.answers.push_back(argv[++i]);
        } else if (arg == "--certificate" && more) {
            std::string choice = argv[++i];
            fe.certificate = choice == "once"       ? CertChoice::once
                             : choice == "remember" ? CertChoice::remember
                                                    : CertChoice::refuse;
        } else if (arg == "--help" || arg == "-h") {
            usage();
            return 0;
        } else if (!arg.empty() && arg[0] == '-' && arg != "-") {
            usage();
            return 2;
        } else {
            positional.push_back(arg);
        }
    }
    if (positional.size() < 3 || positional.size() > 4 || positional[0].size() != 1) {
        usage();
        return 2;
    }
    char type = positional[0][0];
    std::string descriptor = type + std::string("Fetched item\t") + (positional.size() == 4 ? positional[3] : "") +
                             "\t" + positional[1] + "\t" + positional[2] + (plus ? "\t+" : "");

    if (type == '1' || type == '7') {
        Node* shown = location::opendescriptor(Command(op::none, descriptor));
        HeadlessWindow* w = fe.windows.empty() ? nullptr : fe.windows.back().get();
        if (!shown || !w)
            return fail(fe);
        if (!quiet) {
            std::string text;
            for (const std::string& row : w->rows)
                (text += row) += '\n';
            text += w->panel;
            std::fwrite(text.data(), 1, text.size(), stdout);
            std::fputc('\n', stdout);
        }
        if (errorpending())
            return fail(fe);
        return 0;
    }

    std::unique_ptr<Node> item = makeobject(Command(op::none, descriptor), nullptr);
    auto* document = dynamic_cast<LeafFile*>(item.get());
    if (!document)
        return fail(fe);
    if (!document->fetch(false) || cancel::pressed())
        return fail(fe);
    if (!quiet)
        std::fprintf(stderr, "gopherfetch: kind %d\n", document->kind());
    if (!copyout(document->filename(), out)) {
        std::fprintf(stderr, "gopherfetch: could not write %s\n", out.empty() ? "the document" : out.c_str());
        return 1;
    }
    return 0;
}
