/*
 * Loads small pages written to the test directory into a web view and checks its address, title
 * and loading state. Each loading test attaches a log to the view before its first request, then
 * processes events in real time until the log has counted enough finished loads. Failed and
 * refused requests must finish too, which lets the tests wait for them in the same way as for good
 * pages.
 */
#include "Platform/Media/Web/WebView.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <memory>

using Platform::WebView;

namespace WebViewTestHelpers {

// Counts a signal's emissions and keeps the last success flag.
struct LoadLog {
    int size() const { return count; }
    int count = 0;
    bool lastOk = false;
};

// Call it before the request, or the end of a fast load could be missed. The connection holds a
// share of the log, and it ends with the view because the view is its context object.
std::shared_ptr<LoadLog> recordLoads(WebView* view)
{
    auto log = std::make_shared<LoadLog>();
    QObject::connect(view, &WebView::loadFinished, view, [log](bool ok) {
        ++log->count;
        log->lastOk = ok;
    });
    return log;
}

QUrl page(const QString& name, const QByteArray& html)
{
    const QString path = QDir(Testing::testRoot()).filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(html);
    // The file is flushed and closed as this function returns, before a caller can load the
    // address. Using a name again overwrites the earlier page.
    return QUrl::fromLocalFile(path);
}

// The page's own title, and a script that would replace it.
const QByteArray scriptedPage = "<html><head><title>static</title></head><body><p>text</p>"
                                "<script>document.title = 'script ran';</script></body></html>";

// The engine loads in real time, beside the tests' virtual run loop clock.
bool waitForLoad(const std::shared_ptr<LoadLog>& finished, int count = 1, int timeoutMs = 30000)
{
    QElapsedTimer clock;
    clock.start();
    // The count is the total since recording began, not a number of further loads. After one
    // finished load, a caller waits for the next by passing 2.
    while (finished->size() < count) {
        if (clock.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // Keeps the loop from using a full core when there are no events to process.
        QThread::msleep(5);
    }
    return true;
}

} // namespace WebViewTestHelpers

using namespace WebViewTestHelpers;

TEST(WebViewTest, LoadsNothingUntilAskedAndStartsWithScriptsAndPlugInsOff)
{
    WebView view(QRectF(0, 0, 400, 300));
    int started = 0;
    // Connected before the view is shown, so that a load set off by showing it would be counted.
    QObject::connect(&view, &WebView::loadStarted, &view, [&] { ++started; });
    view.show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(view.requestedUrl().isEmpty());
    // Both forms of an empty address are accepted, since neither means that a page was loaded.
    EXPECT_TRUE(view.url().isEmpty() || view.url() == QUrl(QStringLiteral("about:blank")));
    EXPECT_FALSE(view.isLoading());
    EXPECT_EQ(started, 0);
    EXPECT_FALSE(view.isJavaScriptEnabled());
    EXPECT_FALSE(view.arePlugInsEnabled());
}

TEST(WebViewTest, ALocalPageLoadsAndItsScriptRunsOnlyWhenSwitchedOn)
{
    struct Case {
        const char* name;
        bool javaScript;
        QString title;
    };
    const Case cases[] = {
        {"scripts off (default)", false, QStringLiteral("static")},
        {"scripts switched on", true, QStringLiteral("script ran")},
    };
    const QUrl url = page(QStringLiteral("page.html"), scriptedPage);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row gets a new view, so the script setting cannot carry over. It is switched on
        // before the request so that it applies to this page.
        WebView view(QRectF(0, 0, 400, 300));
        view.show();
        if (c.javaScript) view.setJavaScriptEnabled(true);
        auto finished = recordLoads(&view);
        view.loadRequest(url);
        EXPECT_EQ(view.requestedUrl(), url);
        ASSERT_TRUE(waitForLoad(finished));
        EXPECT_TRUE(finished->lastOk);
        EXPECT_FALSE(view.isLoading());
        EXPECT_EQ(view.url(), url);
        // A title set by script arrives after the load; give it the chance.
        QElapsedTimer clock;
        clock.start();
        while (view.title() != c.title && clock.elapsed() < 3000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // The scripted title may need up to 3 seconds after the load; the wait ends as soon as the
        // expected one is there.
        EXPECT_EQ(view.title(), c.title);
    }
}

TEST(WebViewTest, AddressesItMustNotLoadShowTheEmptyPage)
{
    WebView view(QRectF(0, 0, 400, 300));
    view.show();
    auto finished = recordLoads(&view);
    // A real page comes first, so that the blank page seen later is the result of the refusal and
    // not the view's starting state.
    view.loadRequest(page(QStringLiteral("first.html"), "<title>first</title>"));
    ASSERT_TRUE(waitForLoad(finished));
    const QUrl refused[] = {
        QUrl(QStringLiteral("mailto:someone@example.org")),
        QUrl(QStringLiteral("javascript:document.title='x'")),
        QUrl(QStringLiteral("ftp://127.0.0.1/file")),
        QUrl(),
        QUrl(QStringLiteral("http://[broken")),
    };
    // Starts at 1 for the first page. The five refused addresses then wait for totals 2 to 6, and
    // the last page for 7.
    int loads = finished->size();
    for (const QUrl& url : refused) {
        SCOPED_TRACE(url.toString().toStdString());
        view.loadRequest(url);
        // The refused address is not kept as the requested one, and the blank page still reports a
        // finished load.
        EXPECT_TRUE(view.requestedUrl().isEmpty());
        ASSERT_TRUE(waitForLoad(finished, ++loads));
        EXPECT_EQ(view.url(), QUrl(QStringLiteral("about:blank")));
        // The javascript: address would set this title if it were run.
        EXPECT_NE(view.title(), QStringLiteral("x"));
    }
    // Shows that the view can still load a good page after a series of refusals.
    view.loadRequest(page(QStringLiteral("second.html"), "<title>second</title>"));
    ASSERT_TRUE(waitForLoad(finished, ++loads));
    EXPECT_EQ(view.title(), QStringLiteral("second"));
}

// A failed load also emits loadFinished, with false, and must leave the loading state cleared.
TEST(WebViewTest, AMissingPageReportsAFailedLoad)
{
    WebView view(QRectF(0, 0, 400, 300));
    view.show();
    auto finished = recordLoads(&view);
    view.loadRequest(QUrl::fromLocalFile(QDir(Testing::testRoot()).filePath(QStringLiteral("missing.html"))));
    ASSERT_TRUE(waitForLoad(finished));
    EXPECT_FALSE(finished->lastOk);
    EXPECT_FALSE(view.isLoading());
}
