/*
 * Runs the web address pane against a real web view and a small HTTP server in the same process,
 * so that a load can be judged both by the view's state and by the requests that arrived. A test
 * opens the tree, which sets `medium`, and only then the pane, which is opened for that medium;
 * later changes go in through the model or as keystrokes. Two clocks are in play:
 * `Testing::advance` moves the virtual time that the pane's typing pause follows, while
 * `waitUntil` and `letTheEngineRun` let real time pass for the engine and the sockets.
 */
#include "FunctionPanes/Edit/MediaPaneTestSupport.h"

#include "Classes/Application/ApplicationMain.h"
#include "Classes/Application/MainWindowFunctionsList.h"
#include "Classes/EditSheet/EditSheetView.h"
#include "Classes/EditSheet/EditSheetViewContentView.h"
#include "Classes/Foundation/ButtonBar.h"
#include "Classes/Foundation/ButtonBarButtons.h"
#include "Classes/Foundation/LightBorderedControls.h"
#include "Classes/FunctionPanes/Edit/ClassesEditRegistration.h"
#include "Classes/FunctionPanes/Edit/EditURLMediaSheetPane.h"
#include "Classes/FunctionPanes/Edit/EditURLMediaSheetPane_InformationContentView.h"
#include "Classes/FunctionPanes/Edit/EditURLMediaSheetPane_TitleContentView.h"
#include "Classes/FunctionPanes/Edit/EditURLMediaSheetPane_URLSubView.h"
#include "Classes/FunctionPanes/FunctionPaneDescription.h"
#include "Classes/FunctionPanes/ObjectEditFunctionPaneDescriptions.h"
#include "Classes/FunctionPanes/Tools/ClassesToolsRegistration.h"
#include "OrvantaCore/Model/Media.h"
#include "OrvantaCore/Model/Person.h"
#include "Platform/Base/Localization.h"
#include "Platform/Base/Workspace.h"
#include "Platform/Media/Web/WebView.h"
#include "Platform/UI/Window.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QHash>
#include <QRegularExpression>
#include <QThread>

#include <cfloat>
#include <functional>
#include <optional>

namespace URLMediaPaneTestFile {

using Platform::ManagedObjectRef;

// A web server on 127.0.0.1 that answers every path with a page titled after
// the path, whose script would retitle it if scripts ran, and that notes each
// page asked for.
class PageServer : public QObject {
public:
    PageServer()
    {
        // No port is given, so the system picks a free one and `base()` reports it. The result is
        // not looked at here; `SetUp` asserts that the server listens.
        server.listen(QHostAddress::LocalHost);
        QObject::connect(&server, &QTcpServer::newConnection, this, [this] {
            // Several connections may be queued by the time the slot runs, so all of them are
            // taken.
            while (QTcpSocket* socket = server.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { answer(socket); });
                // Sockets from the server are its children and would otherwise stay until it is
                // destroyed.
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    QString base() const { return QStringLiteral("127.0.0.1:%1").arg(server.serverPort()); }
    // The pages asked for, the browser's own icon request left out.
    QStringList pages() const { return requested.filter(QRegularExpression(QStringLiteral("^(?!/favicon)"))); }

    // Public because the tests and the fixture read its port and its listening state.
    QTcpServer server;
    // Paths in order of arrival, exactly as sent, so percent escapes are kept and icon requests
    // are included.
    QStringList requested;

private:
    // Runs on each arrival of data, since a request may come in pieces; the pieces gather in
    // `buffers` until the headers are complete.
    void answer(QTcpSocket* socket)
    {
        QByteArray& buffer = buffers[socket];
        buffer += socket->readAll();
        // An empty line ends the headers. Until it arrives the bytes stay in the buffer for the
        // next call.
        if (!buffer.contains("\r\n\r\n")) return;
        // "GET /first HTTP/1.1" splits into three parts, of which the second is the path. A line
        // without a second part gives an empty path, which is still noted and answered.
        const QList<QByteArray> first = buffer.left(buffer.indexOf("\r\n")).split(' ');
        const QString path = first.size() > 1 ? QString::fromLatin1(first.at(1)) : QString();
        requested.append(path);
        // `buffer` refers into the hash and must not be used after this; the path was copied out
        // above.
        buffers.remove(socket);
        // The title tells a test which page has arrived, "page /first" for "/first", and a title
        // of "script ran" would betray a running script.
        const QByteArray body = "<html><head><title>page " + path.toLatin1() + "</title></head><body><p>A page of the test server</p>"
                                "<script>document.title = 'script ran';</script></body></html>";
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\nContent-Length: "
                      + QByteArray::number(body.size()) + "\r\n\r\n" + body);
        // Closes only after the pending bytes are written; the disconnected signal then disposes
        // of the socket.
        socket->disconnectFromHost();
    }
    // Bytes of requests whose headers are not complete yet, by socket.
    QHash<QTcpSocket*, QByteArray> buffers;
};

class URLMediaPaneTest : public MediaPaneTestSupport::AnnasTreeFixture {
protected:
    using Pane = EditURLMediaSheetPane;
    using Viewer = EditURLMediaSheetPane_URLSubView;
    using Form = EditURLMediaSheetPane_InformationContentView;
    // Expected texts come from the pane's own strings table, so the checks do not depend on the
    // language.
    static QString text(const char* key) { return Platform::localizedString(QString::fromLatin1(key), Pane::StringsTable); }

    void SetUp() override
    {
        AnnasTreeFixture::SetUp();
        catchDesktopOpens();
        // A fatal failure in `SetUp` keeps the test body from running, so no test waits for pages
        // that cannot come.
        ASSERT_TRUE(server.server.isListening());
    }

    // A tree with Anna, her pane open, and a web address of hers.
    MyDocument* openTreeWithAddress(const QString& name, const QString& address)
    {
        MyDocument* document = openAnnasTree(name);
        // Callers assert the returned document, so a null ends the test before `medium` is used.
        if (!document) return nullptr;
        const Platform::Ref<MediaURL> made = MediaContainer::createNewMediaURL(anna);
        // `medium` is a plain pointer, so a reference is kept beyond the end of this method.
        held.append(ManagedObjectRef(made.get()));
        made->setTitle(QStringLiteral("Parish records"));
        // A null address leaves the url unset, which is not the same as setting an empty one. The
        // tests that load pages pass null and set the address afterwards.
        if (!address.isNull()) made->setUrl(address);
        made->managedObjectContext()->processPendingChanges();
        medium = made.get();
        return document;
    }

    // Needs `openTreeWithAddress` first, as `medium` is null until then.
    Pane* openUrlPane(MyDocument* document) { return openPane<Pane>(document, medium); }

    static Form* form(Pane* pane) { return section<Form>(pane, "EditURLMediaSheetPane_InformationContentView"); }

    // The engine loads in real time, beside the tests' virtual clock.
    static bool waitUntil(const std::function<bool()>& done, int timeoutMs = 30000)
    {
        QElapsedTimer clock;
        clock.start();
        // The condition is tested before the time, so one that already holds returns at once. On a
        // timeout the result is false and the caller's assertion reports it.
        while (!done()) {
            if (clock.elapsed() > timeoutMs) return false;
            // The page server lives in this thread too, so its sockets are answered only while
            // events are processed; sleeping alone would stall the load being waited for.
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            QThread::msleep(5);
        }
        return true;
    }
    // Real time for requests that would have been made to arrive (none should).
    static void letTheEngineRun(int ms = 600)
    {
        QElapsedTimer clock;
        clock.start();
        // Always runs the full time, because the absence of a request is no condition that could
        // end the wait early.
        while (clock.elapsed() < ms) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            QThread::msleep(5);
        }
    }
    static bool showsBlank(Platform::WebView* web)
    {
        // A view that never loaded anything has an empty url, one that was cleared may report
        // about:blank; both count, provided nothing is requested or still loading.
        return web->requestedUrl().isEmpty() && !web->isLoading()
               && (web->url().isEmpty() || web->url() == QUrl(QStringLiteral("about:blank")));
    }

    QUrl pageUrl(const QString& path) const { return QUrl(QStringLiteral("http://") + server.base() + path); }

    // The fixture is built anew for each test, so every test starts with an empty list of
    // requests.
    PageServer server;
    // Set by `openTreeWithAddress`, which also keeps the object referenced.
    MediaURL* medium = nullptr;
};

} // namespace URLMediaPaneTestFile

using URLMediaPaneTestFile::URLMediaPaneTest;

// The web address's pane: its title, the two-row form (the address row 100
// points high), the pane name in the path, the open command at the centre of
// the bar aimed at the web view, the settings, and a web view with scripts
// and plug-ins off.
TEST_F(URLMediaPaneTest, SheetFormBarAndSettings)
{
    MyDocument* document = openTreeWithAddress(QStringLiteral("UrlSheet"), QString());
    ASSERT_TRUE(document);
    Pane* pane = openUrlPane(document);
    ASSERT_TRUE(pane);
    EXPECT_EQ(pane->mediaURL(), medium);
    EXPECT_EQ(pane->functionPaneDescription()->displayTitle(), text("_MediaURLSheetPaneName") + QStringLiteral(" Parish records"));
    const QStringList sections = pane->contentSubViewClassNamesForEditSheetView(pane->editSheetView());
    ASSERT_EQ(sections.size(), 8);
    EXPECT_EQ(sections.at(0), QStringLiteral("EditURLMediaSheetPane_TitleContentView"));
    auto* title = qobject_cast<EditURLMediaSheetPane_TitleContentView*>(
        pane->editSheetView()->currentContentView()->subViewWithClass(sections.at(0)));
    ASSERT_TRUE(title);
    EXPECT_EQ(title->title(), QStringLiteral("Parish records"));
    medium->setTitle(QString());
    EXPECT_EQ(title->title(), text("_UnnamedURL"));

    Form* information = form(pane);
    ASSERT_TRUE(information);
    EXPECT_EQ(information->title(), text("_EditURLMediaSheetPane_InformationContentView_Title"));
    ASSERT_EQ(information->numberOfRows(), 2);
    // Column 0 holds the row's label; the editable field of the same row is reached through
    // `textFieldAtRow`.
    auto* label = qobject_cast<ControlMatrixLabelTextField*>(information->getControlAtRow(1, 0));
    ASSERT_TRUE(label);
    EXPECT_EQ(label->stringValue(), text("_URLTextField"));
    EXPECT_EQ(information->heightOfRow(0), 22);
    EXPECT_EQ(information->heightOfRow(1), 100);
    ASSERT_TRUE(information->textFieldAtRow(1));
    EXPECT_TRUE(information->textFieldAtRow(1)->stringValue().isEmpty());

    Viewer* viewer = pane->urlSubView();
    ASSERT_TRUE(viewer && viewer->webView());
    EXPECT_FALSE(viewer->webView()->isJavaScriptEnabled());
    EXPECT_FALSE(viewer->webView()->arePlugInsEnabled());
    EXPECT_TRUE(viewer->webView()->requestedUrl().isEmpty()) << "no address, nothing loaded";
    ButtonBar* bar = document->pathPaneContainerController()->bottomButtonBar();
    ASSERT_TRUE(bar);
    ASSERT_TRUE(pane->safariButton());
    EXPECT_TRUE(bar->centerViews().contains(pane->safariButton()));
    // The button sends its action to the web section rather than to the pane, which is why the
    // last test calls `openInSafari` on that section.
    EXPECT_EQ(pane->safariButton()->target(), viewer);
    EXPECT_EQ(pane->safariButton()->action(), QStringLiteral("openInSafari:"));
    EXPECT_EQ(pane->safariButton()->label(), text("_OpenInSafariButton"));

    EXPECT_EQ(Pane::classDefaultValueForKey(QStringLiteral("SharedSubView_EditSheetView_layoutGridPath")).toString(),
              QStringLiteral("L;0.5;V"));
    EXPECT_EQ(Pane::classDefaultValueForKey(Pane::URLSubViewName + QStringLiteral("_layoutGridPath")).toString(), QStringLiteral("R"));
    EXPECT_EQ(Viewer::classDefaultValueForKey(QStringLiteral("minFrameSize")).toString(), QStringLiteral("{200, 200}"));
    // The expected text is built with the same helper that formats sizes, which spares writing out
    // FLT_MAX.
    EXPECT_EQ(Viewer::classDefaultValueForKey(QStringLiteral("maxFrameSize")).toString(),
              SubViewFrameSizes::stringFromSize(QSizeF(FLT_MAX, FLT_MAX)));
    EXPECT_EQ(viewer->backgroundMode(), 10);
    EXPECT_FALSE(viewer->showHeaderTab());
}

// The stored address loads as the pane opens (its script does not run).
// Typed addresses load once typing rests for half a second, one request for
// the whole address rather than one per keystroke; Return loads at once and
// leaves nothing for the pause; an emptied field shows the blank page.
TEST_F(URLMediaPaneTest, LoadsWhenTypingRestsOrOnReturn)
{
    MyDocument* document = openTreeWithAddress(QStringLiteral("UrlTyping"), QString());
    ASSERT_TRUE(document);
    // Set before the pane opens, so the first load comes from opening it and not from a change.
    // The check below runs without any advance of the virtual clock, so this load must not wait
    // for the pause.
    medium->setUrl(server.base() + QStringLiteral("/first"));
    Pane* pane = openUrlPane(document);
    ASSERT_TRUE(pane && pane->urlSubView());
    Platform::WebView* web = pane->urlSubView()->webView();
    ASSERT_TRUE(web);
    EXPECT_EQ(web->requestedUrl(), pageUrl(QStringLiteral("/first"))) << "http:// taken for an address without a scheme";
    // Both halves matter: a view that has not begun is not loading either, and the title shows
    // that the right page is there.
    ASSERT_TRUE(waitUntil([&] { return !web->isLoading() && web->title() == QStringLiteral("page /first"); }))
        << web->title().toStdString();
    // Gives the page's script time to retitle it, if it ran at all.
    letTheEngineRun(300);
    EXPECT_EQ(web->title(), QStringLiteral("page /first")) << "scripts are off";
    EXPECT_EQ(server.pages(), QStringList{QStringLiteral("/first")});

    LightBorderedTextField* field = form(pane) ? form(pane)->textFieldAtRow(1) : nullptr;
    ASSERT_TRUE(field);
    auto* window = qobject_cast<Platform::Window*>(field->window());
    ASSERT_TRUE(window);
    // The field must have the focus before keys are sent to it.
    window->makeFirstResponder(field);

    // Typed key by key, with pauses shorter than half a second.
    field->selectAll();
    Testing::pressKey(field, Qt::Key_Backspace);
    for (const QChar c : server.base() + QStringLiteral("/second")) {
        Testing::typeText(field, QString(c));
        // Each key comes 0.2 seconds after the last and starts the pause over. With a five-digit
        // port the 22 characters take 4.4 virtual seconds, far beyond the pause, yet nothing may
        // load.
        Testing::advance(0.2);
    }
    EXPECT_EQ(medium->url(), server.base() + QStringLiteral("/second")) << "the medium follows every keystroke";
    EXPECT_EQ(web->requestedUrl(), pageUrl(QStringLiteral("/first"))) << "nothing loaded while typing";
    EXPECT_TRUE(pane->urlSubView()->isLoadPending());
    // The last key was already followed by 0.2 seconds, so this makes 0.45, just short of the
    // pause; the next step makes 0.75 and passes it.
    Testing::advance(0.25);
    EXPECT_EQ(web->requestedUrl(), pageUrl(QStringLiteral("/first")));
    Testing::advance(0.3);
    EXPECT_FALSE(pane->urlSubView()->isLoadPending());
    EXPECT_EQ(web->requestedUrl(), pageUrl(QStringLiteral("/second")));
    ASSERT_TRUE(waitUntil([&] { return !web->isLoading() && web->title() == QStringLiteral("page /second"); }));
    EXPECT_EQ(server.pages(), (QStringList{QStringLiteral("/first"), QStringLiteral("/second")})) << "one request for the address";

    // Return: at once, and only once.
    Testing::typeText(field, QStringLiteral("/third"));
    Testing::pressKey(field, Qt::Key_Return);
    EXPECT_EQ(web->requestedUrl(), pageUrl(QStringLiteral("/second/third")));
    EXPECT_FALSE(pane->urlSubView()->isLoadPending());
    // A pause left over from the typing would run out within this second and cause a second
    // request.
    Testing::advance(1.0);
    ASSERT_TRUE(waitUntil([&] { return !web->isLoading() && web->title() == QStringLiteral("page /second/third"); }));
    letTheEngineRun(300);
    EXPECT_EQ(server.pages().count(QStringLiteral("/second/third")), 1);

    // Emptied: the blank page, and no request for "http://".
    const qsizetype before = server.requested.size();
    field->selectAll();
    Testing::pressKey(field, Qt::Key_Backspace);
    EXPECT_TRUE(medium->url().isEmpty());
    Testing::advance(0.5);
    ASSERT_TRUE(waitUntil([&] { return showsBlank(web); })) << web->url().toString().toStdString();
    letTheEngineRun(300);
    EXPECT_EQ(server.requested.size(), before);
}

// Addresses that are no well-formed http or https address are not loaded:
// the web view shows the blank page and the server is never asked; a blank
// in the path is escaped and the page loads.
TEST_F(URLMediaPaneTest, OnlyWellFormedWebAddressesAreLoaded)
{
    MyDocument* document = openTreeWithAddress(QStringLiteral("UrlRefused"), QString());
    ASSERT_TRUE(document);
    medium->setUrl(server.base() + QStringLiteral("/start"));
    Pane* pane = openUrlPane(document);
    ASSERT_TRUE(pane && pane->urlSubView());
    Platform::WebView* web = pane->urlSubView()->webView();
    ASSERT_TRUE(waitUntil([&] { return !web->isLoading() && web->title() == QStringLiteral("page /start"); }));

    // Some refused addresses carry this server's own port, so a request let through by mistake
    // would reach it and show in its list.
    const QString port = QString::number(server.server.serverPort());
    const QString refused[] = {
        QStringLiteral("ftp://127.0.0.1:%1/file").arg(port),
        QStringLiteral("mailto:someone@example.org"),
        QStringLiteral("MAILTO:someone@example.org"),
        QStringLiteral("javascript:document.title='x'"),
        QStringLiteral("file:///etc/hostname"),
        QStringLiteral("http://127.0 .0.1:%1/spaced-host").arg(port),
        QStringLiteral("http://127.0.0.1:port/no-number"),
        QStringLiteral("http://"),
        QStringLiteral("   "),
    };
    for (const QString& address : refused) {
        SCOPED_TRACE(address.toStdString());
        // Set on the model, not typed: the pane follows such changes too, after the same half
        // second.
        medium->setUrl(address);
        Testing::advance(0.5);
        ASSERT_TRUE(waitUntil([&] { return showsBlank(web); })) << web->url().toString().toStdString();
        // The javascript address would set exactly this title if it were run.
        EXPECT_NE(web->title(), QStringLiteral("x"));
    }
    // From the second address on the view is already blank and the waits end at once, so real time
    // is allowed here for any stray request before counting.
    letTheEngineRun();
    EXPECT_EQ(server.pages(), QStringList{QStringLiteral("/start")}) << "the server was asked for nothing more";

    // Scheme in capitals, a blank in the path.
    medium->setUrl(QStringLiteral("HTTP://") + server.base() + QStringLiteral("/a page"));
    Testing::advance(0.5);
    // The scheme is compared in small letters, as QUrl normalizes it.
    EXPECT_EQ(web->requestedUrl().scheme(), QStringLiteral("http"));
    // Waits for the server's count, the earlier "/start" being the first of the two, since the
    // path as it was sent is what is checked next.
    ASSERT_TRUE(waitUntil([&] { return !web->isLoading() && server.pages().size() == 2; }));
    EXPECT_EQ(server.pages().last(), QStringLiteral("/a%20page"));
}

// The open command hands the escaped address to the desktop: web addresses
// with http:// when they name no scheme, mail addresses as they are; without
// an address, or with another scheme, nothing is opened.
TEST_F(URLMediaPaneTest, OpenCommandHandsTheEscapedAddressToTheDesktop)
{
    MyDocument* document = openTreeWithAddress(QStringLiteral("UrlOpen"), QString());
    ASSERT_TRUE(document);
    Pane* pane = openUrlPane(document);
    ASSERT_TRUE(pane && pane->urlSubView());
    struct Case {
        // Without a value the url is set to null, which is a different case from an empty text.
        std::optional<QString> address;
        QString opened; // empty: nothing
    };
    const Case cases[] = {
        {QStringLiteral("example.org/parish records"), QStringLiteral("http://example.org/parish%20records")},
        {QStringLiteral("HTTPS://example.org/x"), QStringLiteral("https://example.org/x")},
        {QStringLiteral("mailto:clerk@example.org"), QStringLiteral("mailto:clerk@example.org")},
        {QStringLiteral("  example.org  "), QStringLiteral("http://example.org")},
        {std::nullopt, QString()},
        {QString(QLatin1String("")), QString()},
        {QStringLiteral("file:///etc/hostname"), QString()},
        {QStringLiteral("ftp://example.org/file"), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address.value_or(QStringLiteral("(none)")).toStdString());
        // Cleared for each case, so the count below covers one command only.
        opened.clear();
        // Goes through the keyed setter because a null QVariant can stand for no address at all.
        medium->setValueForKey(c.address ? QVariant(*c.address) : QVariant(), QStringLiteral("url"));
        // Called right after the change, with no advance of the clock, so the command must use the
        // medium's present address and not the page last loaded.
        pane->urlSubView()->openInSafari(pane->safariButton());
        if (c.opened.isEmpty()) {
            EXPECT_TRUE(opened.isEmpty());
        } else {
            ASSERT_EQ(opened.size(), 1);
            // Compares the encoded form, as the plain text of a QUrl would show %20 as a blank
            // again.
            EXPECT_EQ(opened.first().toEncoded(), c.opened.toLatin1());
        }
    }
}
