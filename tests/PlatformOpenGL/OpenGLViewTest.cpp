/*
 * Checks how a list of attribute codes becomes a pixel format, and how a view behaves with and
 * without an OpenGL context. The view tests build a shown window, wait for its first frame, then
 * compare the recorded hook calls, the frame counter or pixels read back. Tests that count paints
 * first let pending events drain, so that only the paints they asked for are measured. The case
 * without a context needs a different platform plugin, so one test starts this same program again
 * as a child process and judges its output.
 */
#include "OpenGLTestSupport.h"

#include "support/TestSupport.h"

#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QProcess>
#include <QSurfaceFormat>

#include <gtest/gtest.h>

using namespace Platform;
using namespace OpenGLTesting;

namespace {

// Needs a current context, since currentContext() is null otherwise. The tests hand it to the
// view's draw hook, which runs while the view is drawing.
void clearTo(float r, float g, float b)
{
    QOpenGLFunctions* f = QOpenGLContext::currentContext()->functions();
    f->glClearColor(r, g, b, 1.0f);
    f->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

} // namespace

// Some codes are flags and others take the next entry as their value: in {12, 24, 56, 4}, code 12
// reads 24 as the depth. The 56 there yields no samples because code 55 is absent. The colour size
// is 24 even in lists that never give one.
TEST(OpenGLPixelFormatTest, ReadsAppKitsAttributeList)
{
    struct Case {
        const char* name;
        QList<int> attributes;
        bool doubleBuffer;
        int depth, color, alpha, samples, unknown;
    };
    // An unknown code is taken to have no value, so only that one entry is skipped: in {5, 777,
    // 12, 16} reading resumes at 12 and the depth is still 16. A 0 ends the list, so in {5, 0, 12,
    // 16} the depth stays 0. The last column is 0 when no unknown code was met.
    const Case cases[] = {
        {"the engine views' list", OpenGLPixelFormat::defaultAttributes(), true, 32, 24, 8, 4, 0},
        {"the same list as AppKit's numbers", {80, 73, 5, 12, 32, 8, 24, 11, 8, 55, 1, 56, 4, 0}, true, 32, 24, 8, 4, 0},
        {"samples without sample buffers", {12, 24, 56, 4}, false, 24, 24, 0, 0, 0},
        {"what follows the end is not read", {5, 0, 12, 16}, true, 0, 24, 0, 0, 0},
        {"an unknown code is named and skipped", {5, 777, 12, 16}, true, 16, 24, 0, 0, 777},
        {"a value missing at the list's end", {12}, false, 0, 24, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const OpenGLPixelFormat format(c.attributes);
        EXPECT_EQ(format.doubleBuffer(), c.doubleBuffer);
        EXPECT_EQ(format.depthSize(), c.depth);
        EXPECT_EQ(format.colorSize(), c.color);
        EXPECT_EQ(format.alphaSize(), c.alpha);
        EXPECT_EQ(format.samples(), c.samples);
        EXPECT_EQ(format.firstUnknownAttribute(), c.unknown);
    }
    const QSurfaceFormat surface = OpenGLPixelFormat().surfaceFormat();
    EXPECT_EQ(surface.profile(), QSurfaceFormat::CoreProfile);
    // Major and minor version are folded into one number, so 3.3 gives 3 * 10 + 3 = 33.
    EXPECT_EQ(surface.majorVersion() * 10 + surface.minorVersion(), 33);
    EXPECT_EQ(surface.swapBehavior(), QSurfaceFormat::DoubleBuffer);
    EXPECT_EQ(surface.samples(), 4);
    EXPECT_EQ(surface.alphaBufferSize(), 8);
}

TEST(OpenGLViewTest, HasACoreContextWithTheAskedBuffers)
{
    ShownView shown;
    ASSERT_TRUE(shown.view->hasContext()) << qPrintable(shown.view->contextFailureReason());
    EXPECT_TRUE(shown.view->contextFailureReason().isEmpty());
    EXPECT_FALSE(shown.view->isOpenGLES());
    EXPECT_GE(shown.view->depthBufferSize(), 24); // the deepest llvmpipe offers
    EXPECT_EQ(shown.view->samples(), 4);
    EXPECT_FALSE(shown.view->rendererString().isEmpty());
    EXPECT_EQ(shown.view->drawableSize(), QSize(64, 64));
    // The context has to be made current first: the next line dereferences currentContext(), which
    // would be null without it.
    ASSERT_TRUE(shown.view->makeCurrentContext());
    const QSurfaceFormat format = QOpenGLContext::currentContext()->format();
    EXPECT_EQ(format.profile(), QSurfaceFormat::CoreProfile);
    // The driver may grant a newer version than the one asked for, so this is a lower bound, while
    // the profile has to match exactly.
    EXPECT_GE(format.majorVersion() * 10 + format.minorVersion(), 33);
    EXPECT_TRUE(QCoreApplication::testAttribute(Qt::AA_ShareOpenGLContexts));
}

TEST(OpenGLViewTest, CallsPrepareThenReshapeThenDrawAndReadsTheFrameBack)
{
    ShownView shown(QSize(80, 40));
    ASSERT_TRUE(shown.view->hasContext());
    ASSERT_GE(shown.view->calls.size(), 3);
    // Only the first three calls are compared, because further paints may already have followed
    // the first one.
    EXPECT_EQ(shown.view->calls.mid(0, 3), (QStringList{"prepare", "reshape 80x40", "draw"}));

    // The hook is set after the first paint, so blue can only appear if readFrame() draws a new
    // frame. Opposite corners are checked to show that the clear covers the whole 80 by 40 area.
    shown.view->draw = [] { clearTo(0.0f, 0.0f, 1.0f); };
    const QImage frame = shown.view->readFrame();
    ASSERT_EQ(frame.size(), QSize(80, 40));
    EXPECT_EQ(frame.devicePixelRatio(), 1.0);
    EXPECT_EQ(frame.pixelColor(0, 0), QColor(0, 0, 255));
    EXPECT_EQ(frame.pixelColor(79, 39), QColor(0, 0, 255));

    // A new size reshapes once before the next draw.
    shown.view->calls.clear();
    shown.window.resize(100, 50);
    // The view gets its new size here, and drawableSize() must follow at once, before any paint.
    // The reshape hook is counted only after readFrame() has forced a draw.
    shown.view->setFrame(QRectF(0, 0, 100, 50));
    EXPECT_EQ(shown.view->drawableSize(), QSize(100, 50));
    shown.view->readFrame();
    EXPECT_EQ(shown.view->calls.count(QStringLiteral("reshape 100x50")), 1);
    EXPECT_FALSE(shown.view->calls.contains(QStringLiteral("prepare")));
}

TEST(OpenGLViewTest, ADisplayRequestPaintsOnceOnTheNextPass)
{
    ShownView shown;
    ASSERT_TRUE(shown.view->hasContext());
    // Lets the paints caused by showing the window finish, so that the count taken next is a
    // stable baseline.
    for (int i = 0; i < 20; ++i) QApplication::processEvents(QEventLoop::AllEvents, 10);
    const qint64 before = shown.view->frameCount();
    for (int i = 0; i < 100; ++i) QApplication::processEvents();
    EXPECT_EQ(shown.view->frameCount(), before) << "painted without being asked";

    shown.view->requestDisplay();
    // Two requests before the next pass must merge into one paint, hence before + 1 at the end.
    // The extra passes after the wait give a second paint the chance to show up.
    shown.view->requestDisplay();
    EXPECT_EQ(shown.view->frameCount(), before) << "a request paints on the next pass, not at once";
    ASSERT_TRUE(waitUntil([&] { return shown.view->frameCount() > before; }));
    for (int i = 0; i < 20; ++i) QApplication::processEvents();
    EXPECT_EQ(shown.view->frameCount(), before + 1);
}

TEST(OpenGLViewTest, SetNeedsDisplayPaintsTheSurfaceOnTheNextPass)
{
    ShownView shown;
    ASSERT_TRUE(shown.view->hasContext());
    for (int i = 0; i < 20; ++i) QApplication::processEvents(QEventLoop::AllEvents, 10);
    const qint64 before = shown.view->frameCount();
    shown.view->setNeedsDisplay(true);
    ASSERT_TRUE(waitUntil([&] { return shown.view->frameCount() > before; }));
    for (int i = 0; i < 20; ++i) QApplication::processEvents();
    EXPECT_EQ(shown.view->frameCount(), before + 1);
}

// childAt() answers the innermost child that accepts the mouse at that point. A drawing surface
// inside the view would be returned in its place if it took pointer events itself.
TEST(OpenGLViewTest, PointerEventsReachTheViewNotTheSurface)
{
    ShownView shown;
    EXPECT_EQ(shown.window.childAt(QPoint(10, 10)), shown.view);
}

// With the share attribute Qt keeps the context when the view changes
// window; were it remade, the view would prepare again before drawing.
TEST(OpenGLViewTest, KeepsDrawingInANewWindow)
{
    ShownView shown;
    ASSERT_TRUE(shown.view->hasContext());
    QWidget other;
    other.resize(64, 64);
    other.show();
    shown.view->calls.clear();
    shown.view->setParent(&other);
    // Changing the parent hides a widget in Qt, so without this call no draw would follow.
    shown.view->show();
    ASSERT_TRUE(waitUntil([&] { return shown.view->calls.contains(QStringLiteral("draw")); }));
    EXPECT_TRUE(shown.view->hasContext());
    shown.view->draw = [] { clearTo(0.0f, 1.0f, 0.0f); };
    EXPECT_EQ(shown.view->readFrame().pixelColor(5, 5), QColor(0, 255, 0));
    delete shown.view; // before the window it is in now
}

// Run in a child process on the offscreen platform (see the test main).
TEST(OpenGLViewWithoutContextTest, DrawsAMessageAndLogsTheReasonOnce)
{
    // Skipped in a normal run, where a context is expected. The child process started by the next
    // test sets the variable.
    if (qEnvironmentVariable("ORVANTA_TEST_OFFSCREEN") != QLatin1String("1"))
        GTEST_SKIP() << "runs in a child process on the offscreen platform";
    ShownView shown(QSize(200, 60));
    EXPECT_FALSE(shown.view->hasContext());
    EXPECT_FALSE(shown.view->makeCurrentContext());
    EXPECT_TRUE(shown.view->contextFailureReason().contains(QStringLiteral("offscreen")));
    EXPECT_TRUE(shown.view->readFrame().isNull());
    const QImage first = shown.view->grab().toImage();
    // A second grab paints the message again, so the log check below shows that the reason is not
    // logged with each paint.
    shown.view->grab();
    int light = 0;
    for (int y = 0; y < first.height(); ++y)
        for (int x = 0; x < first.width(); ++x)
            if (first.pixelColor(x, y).lightness() > 128) ++light;
    // Light pixels stand for the text: a view left plainly dark would count none of its 12000
    // pixels.
    EXPECT_GT(light, 20) << "no message drawn";
    EXPECT_EQ(Testing::capturedLog().filter(QStringLiteral("no OpenGL context")).size(), 1);
}

TEST(OpenGLViewWithoutContextTest, ChildProcessOnTheOffscreenPlatformPasses)
{
    // Stops a child that runs the whole suite from starting children of its own.
    if (qEnvironmentVariable("ORVANTA_TEST_OFFSCREEN") == QLatin1String("1")) GTEST_SKIP();
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ORVANTA_TEST_OFFSCREEN"), QStringLiteral("1"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=OpenGLViewWithoutContextTest.DrawsAMessageAndLogsTheReasonOnce")});
    ASSERT_TRUE(child.waitForFinished(120000));
    const QString output = QString::fromLocal8Bit(child.readAll());
    EXPECT_EQ(child.exitCode(), 0) << qPrintable(output);
    // The exit code is not enough, since a skipped test also ends with 0. The summary counts one
    // passed test only if the filtered test really ran.
    EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << qPrintable(output);
}
