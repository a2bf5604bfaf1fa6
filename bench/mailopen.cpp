// mailopen: lists a mailbox as the inbox and opens its first message the way
// the program does when it is chosen (read into its parts, its text and
// attachment rows written to the local copy), behind a front end that shows
// nothing; prints the seconds the listing and the opening took and the bytes
// of the local copy, for the benchmark of a message with a large attachment.

#include <chrono>
#include <cstdio>
#include <string>
#include <sys/stat.h>

#include "app/families.h"
#include "bench/headless.h"
#include "bench/mailboxinbox.h"
#include "engine/messages.h"
#include "mail/mailmessage.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fputs("Usage: mailopen MAILBOX\n\nOpens the first message of MAILBOX and prints: SECONDS seconds "
                   "listing, SECONDS opening, BYTES bytes shown.\n",
                   stderr);
        return 2;
    }
    HeadlessFrontEnd fe;
    setfrontend(&fe);
    plugfamilies();

    using Clock = std::chrono::steady_clock;
    auto start = Clock::now();
    Menu* inbox = openasinbox(argv[1]);
    auto* message = inbox && inbox->count() > 0 ? dynamic_cast<MailMessage*>(inbox->item(0)) : nullptr;
    auto listed = Clock::now();
    if (!message || !message->fetch(true)) {
        std::fprintf(stderr, "mailopen: %s\n", errorpending() ? messagetext().text() : "no message opened");
        return 1;
    }
    std::chrono::duration<double> listing = listed - start;
    std::chrono::duration<double> opening = Clock::now() - listed;
    struct stat copy {};
    ::stat(message->filename().text(), &copy);
    std::printf("%.3f seconds listing, %.3f seconds opening, %lld bytes shown\n", listing.count(), opening.count(),
                static_cast<long long>(copy.st_size));
    return 0;
}
