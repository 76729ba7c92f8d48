#include "Classes/Application/ApplicationMain.h"

#include "Classes/Application/ClassesApplicationRegistration.h"
#include "Classes/Foundation/ClassesFoundationRegistration.h"
#include "OrvantaCore/OrvantaCoreRegistration.h"
#include "Platform/Base/AppPaths.h"
#include "Platform/Base/PlatformBaseRegistration.h"
#include "Platform/Services/PlatformServicesRegistration.h"
#include "Platform/Store/PlatformStoreRegistration.h"
#include "Platform/UI/PlatformUIRegistration.h"

#include <QApplication>
#include <QImage>
#include <QMainWindow>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <ctime>

void registerAllClasses()
{
    registerPlatformBaseClasses();
    registerPlatformStoreClasses();
    registerPlatformUIClasses();
    registerPlatformServicesClasses();
    registerOrvantaCoreClasses();
    registerClassesFoundationClasses();
    registerClassesApplicationClasses();
}

QWidget* createStartWindow()
{
    auto* window = new QMainWindow;
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle(Platform::AppPaths::applicationName());
    window->resize(1100, 720);
    return window;
}

static QWidget* frontWindow()
{
    if (QWidget* active = QApplication::activeWindow()) return active;
    QWidget* front = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isWindow() && w->isVisible()) front = w; // the most recently made visible window
    return front;
}

bool renderFrontWindowToPng(const QString& path, QString* error)
{
    QWidget* window = frontWindow();
    if (!window) {
        if (error) *error = QStringLiteral("no window is open");
        return false;
    }
    const QImage image = window->grab().toImage();
    if (image.isNull() || !image.save(path, "PNG")) {
        if (error) *error = QStringLiteral("could not write %1").arg(path);
        return false;
    }
    return true;
}

int orvantaMain(int argc, char** argv, void (*registerLaterClasses)())
{
    std::srand(unsigned(std::time(nullptr)));

    QString screenshotPath;
    for (int i = 1; i < argc; ++i) {
        if (qstrcmp(argv[i], "--screenshot") == 0) {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "orvanta: --screenshot needs a file name\n");
                return 2;
            }
            screenshotPath = QString::fromLocal8Bit(argv[i + 1]);
        }
    }
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        // Screenshots need no display; otherwise X11, where popovers and sheets
        // can be placed where the callers expect them.
        if (!screenshotPath.isEmpty())
            qputenv("QT_QPA_PLATFORM", "offscreen");
        else if (qEnvironmentVariableIsSet("DISPLAY"))
            qputenv("QT_QPA_PLATFORM", "xcb");
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(Platform::AppPaths::applicationName());
    QApplication::setApplicationVersion(QStringLiteral(ORVANTA_VERSION));
    registerAllClasses();
    if (registerLaterClasses) registerLaterClasses();

    QWidget* window = createStartWindow();
    window->show();

    if (!screenshotPath.isEmpty()) {
        int status = 0;
        QTimer::singleShot(0, &app, [&] {
            QString error;
            if (!renderFrontWindowToPng(screenshotPath, &error)) {
                std::fprintf(stderr, "orvanta: screenshot failed: %s\n", qPrintable(error));
                status = 1;
            }
            QApplication::exit(status);
        });
        app.exec();
        return status;
    }
    return app.exec();
}
