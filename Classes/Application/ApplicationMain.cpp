#include "Classes/Application/ApplicationMain.h"

#include "Platform/UI/ResponderChain.h"

#include "Classes/Application/ClassesApplicationRegistration.h"
#include "Classes/Application/MainWindowFunctionsList.h"
#include "Classes/Application/MyDocument.h"
#include "Classes/Application/MyDocumentController.h"
#include "Classes/EditSheet/ClassesEditSheetRegistration.h"
#include "Classes/EditSheet/SharedSections/ClassesEditSheetSectionsRegistration.h"
#include "Classes/Media/ClassesMediaRegistration.h"
#include "Classes/Foundation/ClassesFoundationRegistration.h"
#include "Classes/SharedSubViews/ClassesSharedSubViewsRegistration.h"
#include "OrvantaCore/OrvantaCoreRegistration.h"
#include "OrvantaCore/Services/DatabasesManager.h"
#include "OrvantaCore/Services/FindCoordinatesWrapper.h"
#include "Platform/Base/Localization.h"
#include "Platform/Base/SafeFile.h"
#include "Platform/Base/AppPaths.h"
#include "Platform/Base/PlatformBaseRegistration.h"
#include "Platform/Services/PlatformServicesRegistration.h"
#include "Platform/Services/Handoff/ActivityChannel.h"
#include "Platform/Services/Handoff/UserActivity.h"
#include "Platform/Base/Log.h"
#include "Platform/Base/RunLoop.h"
#include "Platform/Store/PlatformStoreRegistration.h"
#include "Platform/UI/View.h" // complete before the window header needs it
#include "Platform/UI/Document.h"
#include "Platform/UI/PlatformUIRegistration.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMainWindow>
#include <QPointer>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>

void registerAllClasses()
{
    registerPlatformBaseClasses();
    registerPlatformStoreClasses();
    registerPlatformUIClasses();
    registerPlatformServicesClasses();
    registerOrvantaCoreClasses();
    registerClassesFoundationClasses();
    registerClassesApplicationClasses();
    registerClassesEditSheetClasses();
    registerClassesSharedSubViewsClasses();
    registerClassesMediaClasses();
    registerClassesEditSheetSectionsClasses();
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

namespace ApplicationMainFile {

// Linux has no application that lives on without windows: once the last one
// has closed and nothing opened another meanwhile (the chooser reopens 0.1
// seconds after the last tree closes), the application quits.
void quitWhenNoWindowIsLeft(QApplication& app)
{
    QObject::connect(&app, &QGuiApplication::lastWindowClosed, &app, [&app] {
        Platform::RunLoop::main().performAfterDelay(&app, QStringLiteral("quitWhenNoWindowIsLeft"), 0.5, [] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->isWindow() && w->isVisible()) return;
            QApplication::quit();
        }, Platform::RunLoopMode::Common);
    });
}

// The activity of "--continue-activity": inline JSON when the argument starts
// with "{", otherwise the path of a JSON file (read no further than the size
// an activity may have). Empty with the reason on failure.
QByteArray activityArgumentData(const QString& argument, QString* error)
{
    if (argument.trimmed().startsWith(QLatin1Char('{'))) return argument.toUtf8();
    bool ok = false;
    QString why;
    const QByteArray data = Platform::SafeFile::read(argument, {Platform::UserActivityMessage::MaximumSize, QString(), true}, &ok, &why);
    if (!ok) {
        *error = QFileInfo(argument).size() > Platform::UserActivityMessage::MaximumSize
            ? QStringLiteral("%1 is larger than an activity may be").arg(argument)
            : QStringLiteral("%1 cannot be read: %2").arg(argument, why);
        return QByteArray();
    }
    return data;
}

} // namespace ApplicationMainFile

// The sample tree is there to be looked at: when it has no stored choice of
// function yet, it opens on its persons (once the stored choice would have
// been restored).
static void showPersonsOfSampleTree(MyDocument* document)
{
    if (!document) return;
    QPointer<MyDocument> guard(document);
    Platform::RunLoop::main().performAfterDelay(document, MyDocument::RestoreFunctionPaneSelectionDelay + 0.05, [guard] {
        MainWindowFunctionsList* list = guard ? guard->mainWindowFunctionsList() : nullptr;
        if (!list || list->selectedItem()) return;
        MainWindowFunctionsListCategory* category = list->categoryForIdentifier(QStringLiteral("editCategory"));
        if (MainWindowFunctionsListItem* persons = category ? category->itemForFunctionIdentifier(QStringLiteral("EditPersonSheet")) : nullptr)
            list->setSelectedItem(persons, category);
    });
}

int orvantaMain(int argc, char** argv, void (*registerLaterClasses)())
{
    std::srand(unsigned(std::time(nullptr)));

    QString screenshotPath;
    QString openPath;
    QString continueActivityArgument;
    bool openSampleTree = false;
    for (int i = 1; i < argc; ++i) {
        if (qstrcmp(argv[i], "--sample") == 0) {
            openSampleTree = true;
            continue;
        }
        if (qstrcmp(argv[i], "--screenshot") == 0) {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "orvanta: --screenshot needs a file name\n");
                return 2;
            }
            screenshotPath = QString::fromLocal8Bit(argv[++i]);
        } else if (qstrcmp(argv[i], "--continue-activity") == 0) {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "orvanta: --continue-activity needs an activity: the path of a JSON file, or inline JSON\n"
                                     "  {\"type\": \"com.velmora.orvanta7.openPaneInTree\", \"title\": \"...\",\n"
                                     "   \"userInfo\": {\"fileName\": \"Tree.qvzpkg\", \"functionPaneIdentifier\": \"...\", ...}}\n"
                                     "  A running instance continues it; otherwise this one does once it has started.\n");
                return 2;
            }
            continueActivityArgument = QString::fromLocal8Bit(argv[++i]);
        } else if (qstrcmp(argv[i], "--open") == 0) {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "orvanta: --open needs a tree database or GEDCOM file\n");
                return 2;
            }
            openPath = QFileInfo(QString::fromLocal8Bit(argv[++i])).absoluteFilePath();
            if (!QFileInfo::exists(openPath)) {
                std::fprintf(stderr, "orvanta: %s does not exist\n", qPrintable(openPath));
                return 2;
            }
        }
    }
    // An activity goes to the instance already running when there is one.
    std::optional<Platform::UserActivityMessage> activityToContinue;
    if (!continueActivityArgument.isEmpty()) {
        QString error;
        const QByteArray data = ApplicationMainFile::activityArgumentData(continueActivityArgument, &error);
        if (error.isEmpty()) activityToContinue = Platform::UserActivityMessage::decode(data, &error);
        if (!activityToContinue) {
            std::fprintf(stderr, "orvanta: --continue-activity: %s\n", qPrintable(error));
            return 2;
        }
        const QString socketPath = Platform::ActivityChannel::defaultSocketPath();
        const auto handedOver = socketPath.isEmpty() ? Platform::ActivityChannel::SendResult::NoInstance
                                                     : Platform::ActivityChannel::sendMessage(socketPath, activityToContinue->encode(), &error);
        switch (handedOver) {
        case Platform::ActivityChannel::SendResult::Taken:
            return 0;
        case Platform::ActivityChannel::SendResult::NoInstance:
            break; // this instance continues it once started
        case Platform::ActivityChannel::SendResult::Refused:
        case Platform::ActivityChannel::SendResult::Failed:
            std::fprintf(stderr, "orvanta: the activity could not be handed over: %s\n", qPrintable(error));
            return 1;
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
    // The world's cities, made by the build beside the sample tree.
    FindCoordinatesWrapper::setBundledGazetteerPath(
        QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../share/orvanta/Gazetteer/cities.sqlite")));

    // The shared document controller is the application's delegate as well.
    MyDocumentController controller;
    Platform::DocumentController::setSharedDocumentController(&controller);
    // Menu commands travel the responder chain up to the document controller.
    Platform::ResponderChain::install();
    Platform::ResponderChain::setApplicationDelegate(&controller);
    QApplication::setQuitOnLastWindowClosed(false);
    ApplicationMainFile::quitWhenNoWindowIsLeft(app);
    QObject::connect(&app, &QGuiApplication::applicationStateChanged, &controller, [&controller](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive) controller.applicationDidBecomeActive();
    });
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &controller, [&controller] { controller.applicationWillTerminate(); });

    controller.applicationStarted();
    if (const QString socketPath = Platform::ActivityChannel::defaultSocketPath(); screenshotPath.isEmpty() && !socketPath.isEmpty()) {
        // Later starts hand their activities to this instance.
        Platform::Error channelError;
        if (!controller.startReceivingHandoffActivities(socketPath, &channelError))
            Platform::logf(QStringLiteral("Handoff: not receiving activities: %@"), channelError.localizedDescription());
    }
    if (activityToContinue) controller.receiveHandoffActivity(*activityToContinue);
    if (openSampleTree && openPath.isEmpty()) {
        // The user's own copy in the databases folder, made at the first launch.
        const QString sample = QDir(DatabasesManager::sharedDatabasesManager()->localDatabasesURL())
                                   .filePath(Platform::localizedString(QStringLiteral("_MyDocumentController_SampleTreeName"))
                                             + QStringLiteral(".qvzpkg"));
        if (QFileInfo(sample).isDir())
            openPath = sample;
        else
            std::fprintf(stderr, "orvanta: there is no sample tree in the databases folder\n");
    }
    if (!openPath.isEmpty()) {
        const bool showSamplePersons = openSampleTree;
        controller.openDocumentWithContentsOfURL(
            QUrl::fromLocalFile(openPath), true,
            [&controller, showSamplePersons](Platform::Document* document, bool, const Platform::Error* error) {
                if (error && !error->isNull()) controller.presentError(*error);
                if (showSamplePersons) showPersonsOfSampleTree(qobject_cast<MyDocument*>(document));
            });
    }

    int status = 0;
    if (!screenshotPath.isEmpty()) {
        // Late enough for the delayed work of opening (selection, placeholder, counts).
        QTimer::singleShot(1500, &app, [&] {
            QString error;
            if (!renderFrontWindowToPng(screenshotPath, &error)) {
                std::fprintf(stderr, "orvanta: screenshot failed: %s\n", qPrintable(error));
                status = 1;
            }
            QApplication::exit(status);
        });
        app.exec();
    } else {
        status = app.exec();
    }
    // Documents close before the controller goes.
    for (Platform::Document* document : controller.documents())
        if (document) document->close();
    Platform::DocumentController::setSharedDocumentController(nullptr);
    // What is still queued (a progress window's delayed close, timers) may
    // hold windows: it runs or goes while the application still exists, not
    // among the static destructors after it.
    Platform::RunLoop::main().flushEndOfPass();
    Platform::RunLoop::main().cancelAll();
    return status;
}
