// mailopen: lists a mailbox as the inbox and opens its first message the way
// the program does when it is chosen (read into its parts, its text and
// attachment rows written to the local copy), behind a front end that shows
// nothing; prints the seconds the listing and the opening took and the bytes
// of the local copy, for the benchmark of a message with a large attachment.
// Then it reads the mailbox once more as cat does (256 KB at a time into one
// buffer on a page boundary) and prints the seconds that took, the floor in the same process.
// With --cold the mailbox leaves the page cache before each of the three.

#include <chrono>
#include <cstdio>
#include <string>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#include "app/families.h"
#include "bench/headless.h"
#include "bench/mailboxinbox.h"
#include "engine/ioblock.h"
#include "engine/messages.h"
#include "mail/mailmessage.h"

namespace {

// Drops the file's pages from the page cache, so that the next read is cold.
void dropcache(const char* path)
{
    int file = ::open(path, O_RDONLY | O_CLOEXEC);
    if (file >= 0) {
        ::posix_fadvise(file, 0, 0, POSIX_FADV_DONTNEED);
        ::close(file);
    }
}

}

int main(int argc, char** argv)
{
    bool cold = argc == 3 && std::string(argv[2]) == "--cold";
    if (argc != 2 && !cold) {
        std::fputs("Usage: mailopen MAILBOX [--cold]\n\nOpens the first message of MAILBOX and prints: SECONDS seconds "
                   "listing, SECONDS opening, BYTES bytes shown, SECONDS reading the file.\n",
                   stderr);
        return 2;
    }
    HeadlessFrontEnd fe;
    setfrontend(&fe);
    plugfamilies();

    using Clock = std::chrono::steady_clock;
    if (cold)
        dropcache(argv[1]);
    auto start = Clock::now();
    Menu* inbox = openasinbox(argv[1]);
    auto* message = inbox && inbox->count() > 0 ? dynamic_cast<MailMessage*>(inbox->item(0)) : nullptr;
    if (cold)
        dropcache(argv[1]);
    auto listed = Clock::now();
    if (!message || !message->fetch(true)) {
        std::fprintf(stderr, "mailopen: %s\n", errorpending() ? messagetext().text() : "no message opened");
        return 1;
    }
    std::chrono::duration<double> listing = listed - start;
    std::chrono::duration<double> opening = Clock::now() - listed;
    struct stat copy {};
    ::stat(message->filename().text(), &copy);

    if (cold)
        dropcache(argv[1]);
    auto reading = Clock::now();
    int file = ::open(argv[1], O_RDONLY | O_CLOEXEC);
    constexpr std::size_t block = 256 * 1024;
    IoBlock buffer = ioblock(block);
    while (file >= 0 && ::read(file, buffer.get(), block) > 0) {
    }
    std::chrono::duration<double> read = Clock::now() - reading;
    if (file >= 0)
        ::close(file);
    std::printf("%.4f seconds listing, %.4f seconds opening, %lld bytes shown, %.4f seconds reading the file\n",
                listing.count(), opening.count(), static_cast<long long>(copy.st_size), read.count());
    return 0;
}
