// Test entry point: a real QApplication on the offscreen platform, then GoogleTest.
#include "widgetkit/accessible_widgets.h"
#include "widgetkit/plain_text.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    // gtest_discover_tests runs the binary without ctest's environment, so set the platform here.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Test binaries do not sit beside the reader process the program starts for outside files.
    if (qEnvironmentVariableIsEmpty("VELOR_READER"))
        qputenv("VELOR_READER", VELOR_READER_PROGRAM);
    QApplication app(argc, argv);
    // As the program does: every label shows plain text.
    velor::widgetkit::PlainTextLabels::install(app);
    // As the program does: a drop-down keeps its caption as its name for a screen reader.
    velor::widgetkit::installAccessibleWidgets();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
