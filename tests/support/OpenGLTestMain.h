#pragma once

#include "support/PrivateXServer.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>

namespace Testing {

// The main of a test program that draws with OpenGL: a private X server and
// Qt's xcb platform before the application exists (the software renderer
// needs GLX; the offscreen platform has no OpenGL), then the shared headless
// main's set-up. With ORVANTA_TEST_OFFSCREEN=1 the program runs on the
// offscreen platform instead: the tests of a view without a context run it
// so, as a child process.
inline int runOpenGLTests(int argc, char** argv, const char* program)
{
    if (qEnvironmentVariable("ORVANTA_TEST_OFFSCREEN") == QLatin1String("1")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    } else {
        PrivateXServer::startForProcess(program);
    }
    qputenv("QT_QPA_PLATFORMTHEME", "");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    ::testing::InitGoogleTest(&argc, argv);
    prepareEnvironment();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Orvanta"));
    installHarness();
    return RUN_ALL_TESTS();
}

} // namespace Testing
