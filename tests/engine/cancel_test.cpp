#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "engine/cancel.h"

namespace {

// Each step, then what a wait (pressed) and a caller that would throw a
// result away (unanswered) see after it.
struct Step {
    const char* name;
    std::function<void()> run;
    bool pressed;
    bool unanswered;
};

}

TEST(Cancel, StandsUntilResetAndAnAnswerKeepsItPressed)
{
    const std::vector<Step> steps = {
        {"nothing yet", [] {}, false, false},
        {"an answer without a press", cancel::answer, false, false},
        {"pressed", cancel::press, true, true},
        {"answered: waits still stop", cancel::answer, true, false},
        {"pressed again", cancel::press, true, true},
        {"reset for the next command", cancel::reset, false, false},
    };
    cancel::reset();
    for (const Step& s : steps) {
        s.run();
        EXPECT_EQ(cancel::pressed(), s.pressed) << s.name;
        EXPECT_EQ(cancel::unanswered(), s.unanswered) << s.name;
    }
}
