#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/cancel.h"
#include "engine/frontend.h"
#include "fuzz/targets.h"
#include "tests/support/files.h"
#include "tests/support/scriptedfrontend.h"
#include "tests/support/tempdir.h"

namespace {

namespace fs = std::filesystem;

struct Kept {
    std::string target;
    fs::path file;
};

// Every input under fuzz/crashers (each once made a harness fail) and the
// seeds under fuzz/corpus, with the target whose folder holds it.
std::vector<Kept> keptinputs()
{
    std::vector<Kept> kept;
    for (const char* folder : {"crashers", "corpus"})
        for (const FuzzTarget& t : fuzztargets) {
            fs::path dir = fs::path(WINMORLO_FUZZ_DIR) / folder / t.name;
            if (!fs::is_directory(dir))
                continue;
            for (const auto& entry : fs::directory_iterator(dir))
                if (entry.is_regular_file() && entry.path().filename() != ".gitkeep")
                    kept.push_back({t.name, entry.path()});
        }
    return kept;
}

void (*targetnamed(const std::string& name))(std::string_view)
{
    for (const FuzzTarget& t : fuzztargets)
        if (name == t.name)
            return t.run;
    return nullptr;
}

}

// A crash or a broken promise ends the test program, so the file that did it
// is named first.
TEST(FuzzInputs, EveryKeptInputRunsThrough)
{
    TempDir dir;
    // The test program has plugged the families in; its front end stands in
    // for the harnesses' silent one.
    ScriptedFrontEnd fe;
    std::vector<Kept> kept = keptinputs();
    std::size_t crashers = 0;
    for (const Kept& k : kept) {
        SCOPED_TRACE(k.file.string());
        std::cerr << "replaying " << k.file.string() << '\n';
        crashers += k.file.parent_path().parent_path().filename() == "crashers";
        targetnamed(k.target)(readfile(k.file.string()));
        cancel::reset();
    }
    EXPECT_GT(crashers, 0u) << "the crashers folder holds the inputs that once failed";
    for (const FuzzTarget& t : fuzztargets)
        EXPECT_TRUE(fs::is_directory(fs::path(WINMORLO_FUZZ_DIR) / "corpus" / t.name)) << t.name;
}
