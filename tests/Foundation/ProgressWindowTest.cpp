#include "Classes/Foundation/NibCache.h"
#include "Classes/Foundation/ProgressIndicatorLayer.h"
#include "Classes/Foundation/ProgressWindow.h"
#include "OrvantaCore/Gedcom/GedcomImporter.h"
#include "OrvantaCore/Model/ModelClasses.h"
#include "OrvantaCore/Model/OrvantaModel.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "Platform/Base/RunLoop.h"
#include "Platform/UI/GraphicsContext.h"
#include "Platform/UI/Images.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace Platform;

namespace ProgressWindowTestDetail {

// Answers the cancel action by counting (a selector without argument).
class CancelTarget : public QObject {
    Q_OBJECT
public:
    Q_INVOKABLE void cancelImport() { ++cancels; }
    int cancels = 0;
};

// Notes every protocol call as it lands, with whether the window was open then.
class JournalingProgressWindow : public ProgressWindow {
public:
    using ProgressWindow::ProgressWindow;
    struct Landing {
        QString call;
        bool wasOpen;
    };
    void open() override { note("open"), ProgressWindow::open(); }
    void close() override { note("close"), ProgressWindow::close(); }
    void setProgress(float progress) override
    {
        note("setProgress");
        ProgressWindow::setProgress(progress);
        if (onProgress) onProgress(progress);
    }
    std::function<void(float)> onProgress;
    void setHeadlineTextString(const QString& text) override
    {
        note("setHeadlineTextString"), ProgressWindow::setHeadlineTextString(text);
    }
    QList<Landing> landings;

private:
    void note(const char* call) { landings.append({QString::fromLatin1(call), isOpen()}); }
};

// Runs the event loop until done() or a few real seconds have passed.
template <class Done>
bool spinUntil(Done done)
{
    QDeadlineTimer deadline(10000);
    while (!done() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return done();
}

struct ProgressWindowFixture : ::testing::Test {
    void SetUp() override
    {
        NibCache::removeAllNibs();
        ProgressWindow::registerNib();
    }
};

} // namespace ProgressWindowTestDetail

using namespace ProgressWindowTestDetail;

TEST_F(ProgressWindowFixture, LoadsItsNibWithTitleAndOutlets)
{
    auto window = ProgressWindow::initWithWindowForSheet(nullptr);
    ASSERT_NE(window->progressWindow(), nullptr);
    EXPECT_EQ(window->progressWindow()->title(), QStringLiteral("Progress"));
    EXPECT_NE(window->indicator(), nullptr);
    EXPECT_NE(window->headlineText(), nullptr);
    EXPECT_NE(window->informativeText(), nullptr);
    EXPECT_NE(window->progressText(), nullptr);
    EXPECT_NE(window->iconView(), nullptr);
    ASSERT_NE(window->cancelButton(), nullptr);
    EXPECT_TRUE(window->cancelButton()->isHidden());
    EXPECT_EQ(window->topLevelObjects().size(), 1);
}

TEST_F(ProgressWindowFixture, SwitchesBetweenDeterminateAndIndeterminate)
{
    auto window = ProgressWindow::initWithWindowForSheet(nullptr);
    window->open();
    ProgressWindow_Indicator* bar = window->indicator();

    window->setProgress(42.5f);
    EXPECT_FALSE(bar->isIndeterminate());
    EXPECT_FLOAT_EQ(window->progress(), 42.5f);
    EXPECT_EQ(bar->value(), 4250);

    // Indeterminate keeps the value for later.
    window->setProgress(-1);
    EXPECT_TRUE(bar->isIndeterminate());
    EXPECT_EQ(bar->maximum(), 0);
    EXPECT_FLOAT_EQ(window->progress(), 42.5f);

    window->setProgress(0.5f);
    EXPECT_FALSE(bar->isIndeterminate());
    EXPECT_FLOAT_EQ(window->progress(), 0.5f);
    EXPECT_EQ(bar->maximum(), 100 * 100);

    window->setProgress(100);
    EXPECT_FLOAT_EQ(window->progress(), 100.0f);
    EXPECT_EQ(bar->value(), bar->maximum());
    window->close();
}

TEST_F(ProgressWindowFixture, ShowsTextsAndIcon)
{
    auto window = ProgressWindow::initWithWindowForSheet(nullptr);
    window->setHeadlineTextString(QStringLiteral("Importing GEDCOM file"));
    window->setInformativeTextString(QStringLiteral("miller.ged"));
    window->setProgressTextUnderIndicator(QStringLiteral("1200 of 5000 persons"));
    window->setIcon(QStringLiteral("PreferencePaneDatabase"));
    EXPECT_EQ(window->headlineText()->text(), QStringLiteral("Importing GEDCOM file"));
    EXPECT_EQ(window->informativeText()->text(), QStringLiteral("miller.ged"));
    EXPECT_EQ(window->progressText()->text(), QStringLiteral("1200 of 5000 persons"));
    EXPECT_FALSE(window->iconView()->pixmap().isNull());
    EXPECT_LE(window->iconView()->pixmap().width(), 64);

    // A large image is scaled into the icon's box; a null one clears it.
    window->setIcon(Images::fallbackImage(QSizeF(256, 128)));
    EXPECT_EQ(window->iconView()->pixmap().size(), QSize(64, 32));
    window->setIcon(QImage());
    EXPECT_TRUE(window->iconView()->pixmap().isNull());
}

TEST_F(ProgressWindowFixture, CancelButtonNeedsBothTargetAndAction)
{
    auto window = ProgressWindow::initWithWindowForSheet(nullptr);
    CancelTarget target;
    QPushButton* cancel = window->cancelButton();

    window->setCancelTarget(&target);
    EXPECT_TRUE(cancel->isHidden());
    window->cancelButtonPressed(cancel);  // nothing to send yet
    EXPECT_EQ(target.cancels, 0);

    window->setCancelAction(QStringLiteral("cancelImport"));
    EXPECT_FALSE(cancel->isHidden());
    window->open();
    cancel->click();
    EXPECT_EQ(target.cancels, 1);
    EXPECT_TRUE(window->isOpen());  // the job closes it, not the button

    window->setCancelTarget(nullptr);
    EXPECT_TRUE(cancel->isHidden());

    // A target that goes away hides nothing by itself but sends nothing either.
    {
        CancelTarget shortLived;
        window->setCancelTarget(&shortLived);
    }
    window->cancelButtonPressed(cancel);
    EXPECT_EQ(target.cancels, 1);

    // The protocol's function form is target and action in one.
    int functionCancels = 0;
    window->setCancelTarget(nullptr);
    window->setCancelAction(QString());
    window->setCancelAction([&] { ++functionCancels; });
    EXPECT_FALSE(cancel->isHidden());
    cancel->click();
    EXPECT_EQ(functionCancels, 1);
    window->setCancelAction(std::function<void()>());
    EXPECT_TRUE(cancel->isHidden());
    window->close();
}

TEST_F(ProgressWindowFixture, OpensAsSheetOnAWindowOrCentredOnItsOwn)
{
    Window parent(QSizeF(700, 500));
    parent.makeKeyAndOrderFront();

    struct Case {
        const char* what;
        Window* parent;
    };
    const Case cases[] = {{"sheet", &parent}, {"free-standing", nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto window = ProgressWindow::initWithWindowForSheet(c.parent);
        Window* panel = window->progressWindow();
        window->open();
        window->open();  // open already: nothing
        EXPECT_TRUE(window->isOpen());
        EXPECT_TRUE(panel->isVisible());
        EXPECT_TRUE(window->indicator()->isAnimating());
        EXPECT_TRUE(window->indicator()->usesThreadedAnimation());
        if (c.parent) {
            EXPECT_EQ(parent.attachedSheet(), panel);
            EXPECT_EQ(panel->sheetParent(), &parent);
        } else {
            EXPECT_FALSE(panel->isSheet());
            const QPoint screenCentre = QGuiApplication::primaryScreen()->availableGeometry().center();
            // Within what the window frame adds once shown.
            EXPECT_LE((panel->frameGeometry().center() - screenCentre).manhattanLength(), 12);
        }

        window->close();
        window->close();  // closed already: nothing
        EXPECT_FALSE(window->isOpen());
        EXPECT_FALSE(panel->isVisible());
        EXPECT_FALSE(window->indicator()->isAnimating());
        EXPECT_EQ(parent.attachedSheet(), nullptr);
        EXPECT_FALSE(panel->isSheet());
    }
}

TEST_F(ProgressWindowFixture, KeepsItselfAliveWhileOpen)
{
    Window parent(QSizeF(700, 500));
    auto window = ProgressWindow::initWithWindowForSheet(&parent);
    QPointer<ProgressWindow> guard(window.get());
    window->open();
    window.reset();  // the creator lets go once it is open
    Testing::advance(1);
    ASSERT_TRUE(guard);
    EXPECT_TRUE(guard->isOpen());

    guard->close();
    EXPECT_TRUE(guard);  // still usable until the end of the event
    Testing::advance(0);
    EXPECT_FALSE(guard);
    EXPECT_EQ(parent.attachedSheet(), nullptr);
}

TEST_F(ProgressWindowFixture, WithoutItsNibNothingHappens)
{
    Nib::unregisterNib(QString::fromLatin1(ProgressWindow::kNibName));
    NibCache::removeAllNibs();
    Window parent(QSizeF(700, 500));
    Testing::clearCapturedLog();
    auto window = ProgressWindow::initWithWindowForSheet(&parent);
    EXPECT_EQ(window->progressWindow(), nullptr);
    window->setHeadlineTextString(QStringLiteral("x"));
    window->setProgress(50);
    window->setCancelAction([] {});
    window->open();
    EXPECT_FALSE(window->isOpen());
    EXPECT_EQ(parent.attachedSheet(), nullptr);
    EXPECT_FLOAT_EQ(window->progress(), 0.0f);
    window->close();
    EXPECT_TRUE(Testing::capturedLog().isEmpty());
    EXPECT_EQ(window.use_count(), 1);
}

// A worker drives the window through the proxy until the user cancels; the
// worker sees the flag, closes the window and stops.
TEST_F(ProgressWindowFixture, WorkerThreadReportsAndHonoursCancel)
{
    Window parent(QSizeF(700, 500));
    parent.makeKeyAndOrderFront();
    auto window = std::make_shared<JournalingProgressWindow>(&parent);
    QPointer<ProgressWindow> guard(window.get());
    auto proxy = std::make_unique<ProgressWindowProxy>(window.get(), window.get());
    EXPECT_FALSE(window->cancelButton()->isHidden());  // the proxy is somebody to cancel

    std::atomic<bool> workerCancelActionRan{false};
    std::atomic<bool> done{false};
    proxy->setCancelAction([&] { workerCancelActionRan = true; });
    std::thread worker([&] {
        proxy->open();
        proxy->setHeadlineTextString(QStringLiteral("Importing"));
        for (int step = 0; !proxy->isCancelled(); ++step) {
            proxy->setProgress(float(step % 101));
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        proxy->setProgress(-1);
        proxy->close();
        done = true;
    });

    // The bar moves while the worker runs.
    ASSERT_TRUE(spinUntil([&] { return window->isOpen() && window->progress() > 5; }));
    EXPECT_EQ(parent.attachedSheet(), window->progressWindow());
    window.reset();  // the window holds itself while open
    guard->cancelButton()->click();
    EXPECT_TRUE(proxy->isCancelled());
    EXPECT_TRUE(workerCancelActionRan);

    ASSERT_TRUE(spinUntil([&] { return done.load(); }));
    worker.join();
    ASSERT_TRUE(spinUntil([&] { return !guard || !guard->isOpen(); }));
    EXPECT_EQ(parent.attachedSheet(), nullptr);

    // Gone at the end of the event that closed it; calls made now land nowhere.
    Testing::advance(0);
    EXPECT_FALSE(guard);
    proxy->setProgress(10);
    proxy->close();
    QCoreApplication::processEvents();
}

TEST_F(ProgressWindowFixture, NoCallLandsAfterTheWorkerClosedTheWindow)
{
    auto window = std::make_shared<JournalingProgressWindow>(nullptr);
    ProgressWindowProxy proxy(window.get(), window.get());
    std::thread worker([&] {
        proxy.open();
        for (int step = 0; step <= 100; ++step) proxy.setProgress(float(step));
        proxy.setHeadlineTextString(QStringLiteral("Saving"));
        proxy.close();
    });
    worker.join();
    ASSERT_TRUE(spinUntil([&] { return !window->landings.isEmpty() && window->landings.last().call == QLatin1String("close"); }));
    QCoreApplication::processEvents();
    Testing::advance(0);

    ASSERT_GE(window->landings.size(), 4);
    EXPECT_EQ(window->landings.first().call, QStringLiteral("open"));
    EXPECT_EQ(window->landings.last().call, QStringLiteral("close"));
    for (qsizetype i = 1; i + 1 < window->landings.size(); ++i) EXPECT_TRUE(window->landings[i].wasOpen) << i;
    EXPECT_FLOAT_EQ(window->progress(), 100.0f);  // the coalesced values end at the last one
    EXPECT_EQ(window->headlineText()->text(), QStringLiteral("Saving"));
    EXPECT_FALSE(window->isOpen());
}

// The main caller: a GEDCOM import into a new tree fills it on a worker; the
// bar moves and the Cancel button stops the import.
TEST_F(ProgressWindowFixture, GedcomImportIntoANewTreeMovesAndCancels)
{
    // Large enough that the worker is still going when the main thread looks
    // a few times, however fast the import has become.
    QByteArray gedcom = "0 HEAD\n1 CHAR UTF-8\n";
    for (int i = 1; i <= 30000; ++i)
        gedcom += QStringLiteral("0 @I%1@ INDI\n1 NAME Anna%1 /Miller/\n1 SEX F\n1 BIRT\n2 DATE 12 MAR 1850\n").arg(i).toUtf8();
    gedcom += "0 TRLR\n";

    struct Case {
        const char* what;
        bool cancel;
    };
    const Case cases[] = {{"to the end", false}, {"cancelled", true}};
    registerModelClasses();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Platform::ManagedObjectContext context(orvantaModel());
        const QString storePath = Testing::testRoot() + QStringLiteral("/import-%1.sqlite").arg(c.cancel);
        ASSERT_TRUE(context.openStore(storePath, Platform::ManagedObjectContext::OpenMode::CreateIfMissing));
        auto window = std::make_shared<JournalingProgressWindow>(nullptr);
        QList<float> seen;
        bool pressed = false;
        window->onProgress = [&](float progress) {
            seen.append(progress);
            if (c.cancel && !pressed && progress >= 40) {
                pressed = true;
                window->cancelButton()->click();
            }
        };
        GedcomImporter importer(context);
        importer.setSaveWhileImporting(true);
        importer.setShouldImportMedia(false);
        importer.setChunkSize(50);
        importer.setProgressWindow(window.get());
        const Platform::Error error = importer.importData(gedcom);
        QCoreApplication::processEvents();
        Testing::advance(0);

        EXPECT_FALSE(window->isOpen());
        // Values are coalesced per turn of the main loop: how many arrive
        // depends on the machine, but the bar starts and then moves.
        ASSERT_GE(seen.size(), 2);
        EXPECT_LT(seen.first(), seen.last());  // it moved
        if (c.cancel) {
            EXPECT_EQ(error.code(), GedcomImportCancelledError);
            EXPECT_FALSE(importer.anyDataImported());
            EXPECT_LT(seen.last(), 100.0f);
        } else {
            EXPECT_TRUE(error.isNull()) << error.description().toStdString();
            EXPECT_FLOAT_EQ(seen.last(), 100.0f);
        }
        EXPECT_EQ(window->landings.last().call, QStringLiteral("close"));
    }
}

TEST_F(ProgressWindowFixture, RendersAsAFinishedPanel)
{
    auto window = ProgressWindow::initWithWindowForSheet(nullptr);
    CancelTarget target;
    window->setHeadlineTextString(QStringLiteral("Importing GEDCOM file"));
    window->setInformativeTextString(QStringLiteral("The persons, families and sources of “miller.ged” are added to a new tree."));
    window->setProgressTextUnderIndicator(QStringLiteral("Persons: 1 200 of 5 000"));
    window->setIcon(QStringLiteral("PreferencePaneDatabase"));
    window->setCancelTarget(&target);
    window->setCancelAction(QStringLiteral("cancelImport"));
    window->setProgress(37);
    window->open();
    const QImage image = window->progressWindow()->grab().toImage();
    EXPECT_EQ(image.size(), QSize(460, 164));
    const QString out = qEnvironmentVariable("ORVANTA_RENDER_DIR");
    if (!out.isEmpty()) image.save(out + QStringLiteral("/progress-window.png"));
    window->close();
}

// --- the spinner

TEST(ProgressIndicatorLayer, TicksClockwiseEveryTenthOfASecond)
{
    auto layer = ProgressIndicatorLayer::layer();
    EXPECT_EQ(layer->currentHighlightedRay(), 11);
    EXPECT_EQ(layer->color(), QColor(Qt::white));
    ASSERT_NE(layer->tickTimer(), nullptr);
    EXPECT_DOUBLE_EQ(layer->tickTimer()->interval(), 0.1);

    Testing::advance(0.1);
    EXPECT_EQ(layer->currentHighlightedRay(), 0);  // the first tick shows ray 0
    EXPECT_TRUE(layer->needsDisplay());
    Testing::advance(0.35);
    EXPECT_EQ(layer->currentHighlightedRay(), 3);
    Testing::advance(0.8);
    EXPECT_EQ(layer->currentHighlightedRay(), 11);
    Testing::advance(0.1);
    EXPECT_EQ(layer->currentHighlightedRay(), 0);  // wraps after ray 11

    // Destroying the layer stops its timer.
    auto shortLived = ProgressIndicatorLayer::layer();
    const int pendingWithIt = RunLoop::main().pendingCount();
    shortLived = nullptr;
    EXPECT_EQ(RunLoop::main().pendingCount(), pendingWithIt - 1);
    Testing::advance(0.5);  // no tick reaches the dead layer
    EXPECT_EQ(layer->currentHighlightedRay(), 5);
}

TEST(ProgressIndicatorLayer, DrawsTwelveRaysFadingAgainstTheClock)
{
    auto layer = ProgressIndicatorLayer::layer();
    layer->setBounds(QRectF(0, 0, 64, 64));
    layer->setColor(Qt::black);
    Testing::advance(0.1);  // ray 0 is current: transparent, ray 11 the brightest
    ASSERT_EQ(layer->currentHighlightedRay(), 0);

    QImage image;
    {
        ImageFocus focus(QSize(64, 64));
        layer->drawInContext(focus.context());
        image = focus.image();
    }
    // Rays run from radius 16 to 29 around (32, 32); sample each at radius 23.
    // The image is y down; the layer's space y up.
    auto alphaOfRay = [&](int ray) {
        const double angle = -2 * M_PI * ray / 12;
        const int x = int(std::lround(32 + 23 * std::cos(angle)));
        const int y = int(std::lround(32 - 23 * std::sin(angle)));
        return qAlpha(image.pixel(x, y)) / 255.0;
    };
    EXPECT_LT(alphaOfRay(0), 0.02);                 // transparent
    EXPECT_NEAR(alphaOfRay(1), 1.0 / 12, 0.03);     // faintest visible, just clockwise of it
    EXPECT_NEAR(alphaOfRay(6), 6.0 / 12, 0.03);
    EXPECT_NEAR(alphaOfRay(11), 11.0 / 12, 0.03);   // brightest, just before it
    EXPECT_LT(alphaOfRay(3), alphaOfRay(4));
    // Nothing in the middle or the corners.
    EXPECT_EQ(qAlpha(image.pixel(32, 32)), 0);
    EXPECT_EQ(qAlpha(image.pixel(1, 1)), 0);
    // Ray 3 (clockwise a quarter from ray 0) points down in a y-up space.
    EXPECT_GT(qAlpha(image.pixel(32, 55)), 0);

    const QString out = qEnvironmentVariable("ORVANTA_RENDER_DIR");
    if (!out.isEmpty()) image.scaled(256, 256).save(out + QStringLiteral("/spinner.png"));
}

#include "ProgressWindowTest.moc"
