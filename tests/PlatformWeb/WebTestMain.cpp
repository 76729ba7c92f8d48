#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QQuickWindow>

// The web view's tests have a main of their own (the linker then takes no
// main from the shared test support library): the web engine reads its
// settings before the application exists. The rest is the shared headless
// main's.
int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_QPA_PLATFORMTHEME", "");
    // The engine's sandbox refuses to start as root (as on CI machines), and
    // the offscreen platform has no GPU to hand it. Pages beyond this machine
    // (a medium's web address) go to a closed local port; the tests' own
    // servers on 127.0.0.1 are reached directly.
    if (!qEnvironmentVariableIsSet("QTWEBENGINE_CHROMIUM_FLAGS"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox --disable-gpu --proxy-server=127.0.0.1:9");
    // The offscreen platform has no OpenGL: the engine's widget draws through
    // Qt Quick's software renderer instead (set here, after the engine's own
    // start-up code asked for OpenGL as the library was loaded).
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    ::testing::InitGoogleTest(&argc, argv);
    Testing::prepareEnvironment();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Orvanta"));
    Testing::installHarness();
    return RUN_ALL_TESTS();
}
