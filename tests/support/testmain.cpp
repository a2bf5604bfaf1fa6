#include <gtest/gtest.h>

#include "app/families.h"

// Every test program runs against the program's own assembled families, so
// the factory and the location commands answer as in winmorlo itself.
int main(int argc, char** argv)
{
    plugfamilies();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
