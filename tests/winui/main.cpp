#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>

#include "app/families.h"

int main(int argc, char** argv)
{
    // The tests never open windows on the developer's display.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    plugfamilies();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
