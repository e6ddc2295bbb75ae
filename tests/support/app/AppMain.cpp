// The main of test programs that run inside one Application, as the program does.
#include <gtest/gtest.h>

#include <cstdlib>

#include "framework/WidgetApplication.h"

int main(int argc, char** argv) {
    // No display is needed; the environment of a test run may already choose one.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    testing::InitGoogleTest(&argc, argv);
    rvk::framework::WidgetApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
