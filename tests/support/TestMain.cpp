#include "TestSupport.h"

#include <gtest/gtest.h>
#if ORVANTA_TEST_WIDGETS
#include <QApplication>
using TestApplication = QApplication;
#else
#include <QGuiApplication>
using TestApplication = QGuiApplication;
#endif

// The shared headless test main: offscreen platform before the application
// exists, every application path in a temporary folder, the virtual clock,
// and a captured log.
int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_QPA_PLATFORMTHEME", "");
    ::testing::InitGoogleTest(&argc, argv);
    Testing::prepareEnvironment();
    TestApplication app(argc, argv);
    TestApplication::setApplicationName(QStringLiteral("Orvanta"));
    Testing::installHarness();
    return RUN_ALL_TESTS();
}
