// newsrcbench: times loading a newsrc file and saving it again, as the first
// news connection and the last release do, behind a front end that shows
// nothing. Prints one line a run: "load SECONDS save SECONDS GROUPS".

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "bench/headless.h"
#include "news/newsrc.h"

namespace {

double now()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

}

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fputs("Usage: newsrcbench NEWSRC COPY RUNS\n\nLoads NEWSRC and saves it as COPY, RUNS times.\n",
                   stderr);
        return 2;
    }
    HeadlessFrontEnd fe;
    setfrontend(&fe);
    String path(argv[1]);
    String copy(argv[2]);
    int runs = std::atoi(argv[3]);
    for (int run = 0; run < runs; ++run) {
        Newsrc rc;
        double t0 = now();
        rc.load(path);
        double loadtime = now() - t0;
        // Reading leaves it unchanged; a session that read anything saves.
        rc.setchanged();
        t0 = now();
        if (!rc.save(copy)) {
            std::fprintf(stderr, "newsrcbench: could not save %s\n", copy.text());
            return 1;
        }
        double savetime = now() - t0;
        std::printf("load %.6f save %.6f %zu\n", loadtime, savetime, rc.count());
        std::fflush(stdout);
    }
    return 0;
}
