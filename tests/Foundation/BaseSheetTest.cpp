/*
 * Checks how BaseSheet builds its window from a nib, opens it as a sheet or modally, closes it and
 * paints its bars. SheetNib registers a nib factory under a name and TestSheet names that nib in
 * its setup; the window is built during create, so the SheetNib has to exist before the sheet.
 * TestSheet's hooks and TopmostWidgetHook write to one shared journal, whose line order the
 * opening tests compare. Lifetime is checked through shared_ptr counts, with Testing::advance(0)
 * running the release that close puts off.
 */
#include "Classes/Foundation/BaseSheet.h"
#include "Classes/Foundation/NibCache.h"
#include "Platform/Base/RunLoop.h"
#include "Platform/UI/Nib.h"
#include "Platform/UI/View.h"
#include "Platform/UI/Window.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>
#include <QTimer>

#include <cmath>

using namespace Platform;

namespace BaseSheetTestDetail {

// One list for the whole process. TopmostWidgetHook's constructor is what empties it, so a test
// that compares the journal builds a hook before its first sheet; the other tests just leave their
// lines behind.
QStringList& journal()
{
    static QStringList lines;
    return lines;
}

// Tests fill this by position, as in SheetSetup{nib, title, true}, so the order of the fields
// matters to them. Fields left out keep the defaults below.
struct SheetSetup {
    QString nib = QString();
    QString title = QString();      // null: no header
    bool resizable = false;
    qint64 style = 0;
    // The limits reach the window only when resizable is true; a fixed sheet's window is pinned to
    // the size it was built with.
    QSizeF minSize{500, 400};
    QSizeF maxSize{2000, 2000};
};

// A sheet answering its hooks from a setup and recording them in the journal.
class TestSheet : public BaseSheet {
    Q_OBJECT
public:
    explicit TestSheet(SheetSetup setup) : setup_(std::move(setup)) {}
    QString nibName() const override { return setup_.nib; }
    QString titleForHeader() const override { return setup_.title; }
    bool isResizable() const override { return setup_.resizable; }
    qint64 headerStyle() const override { return setup_.style; }
    QSizeF minSheetSize() const override { return setup_.minSize; }
    QSizeF maxSheetSize() const override { return setup_.maxSize; }
    // The null check becomes 0 or 1 in the text. Tests expect window=0, because the nib loads
    // before the window is made.
    void nibDidLoad() override { journal() << QStringLiteral("nibDidLoad window=%1").arg(sheet() != nullptr); }
    void sheetWillAppear() override
    {
        // Uses the window without a null check, so this hook may run only once a window exists;
        // the missing-nib test confirms that a failed opening does not reach it.
        journal() << QStringLiteral("willAppear visible=%1").arg(sheet()->isVisible());
    }
    void sheetDidAppear() override { journal() << QStringLiteral("didAppear visible=%1").arg(sheet()->isVisible()); }

private:
    SheetSetup setup_;
};

// Registers a nib with a content view of contentSize and, when barHeight > 0,
// a bottom bar of that height with two buttons.
struct SheetNib {
    // The factory captures the size and bar height by value because it runs later, when a sheet
    // loads the nib, and the constructor's arguments are gone by then.
    SheetNib(const QString& name, const QSizeF& contentSize, qreal barHeight) : name(name)
    {
        // The cache is emptied first so that a nib kept under the same name cannot stand in for
        // the new one; the geometry test reuses one name with different sizes.
        NibCache::removeAllNibs();
        Nib::registerNib(name, [contentSize, barHeight](NibContext& nib) {
            View* content = nib.make<View>(QRectF(QPointF(0, 0), contentSize));
            content->setObjectName(QStringLiteral("content"));
            // Flexible in both directions, which lets the content take up whatever height the bars
            // leave when the window is resized.
            content->setAutoresizingMask(ViewWidthSizable | ViewHeightSizable);
            auto* label = new QLabel(QStringLiteral("Name of the new tree:"), content);
            label->setGeometry(20, 24, 200, 20);
            auto* field = new QLineEdit(QStringLiteral("Miller family"), content);
            // Leaves 20 points on either side: a content width of 600 gives a field 560 wide.
            field->setGeometry(20, 48, int(contentSize.width()) - 40, 24);
            nib.addTopLevelObject(content);
            // The owner is the sheet being loaded. Outlets are matched by name, so these strings
            // must agree with what BaseSheet exposes.
            nib.connectOutlet(nib.owner(), QStringLiteral("contentView"), content);
            // Without a bar the bottomBarContentView outlet stays unconnected, and the sheet is
            // then expected to have no footer view.
            if (barHeight > 0) {
                View* bar = nib.make<View>(QRectF(0, 0, contentSize.width(), barHeight));
                bar->setObjectName(QStringLiteral("bar"));
                auto* cancel = new QPushButton(QStringLiteral("Cancel"), bar);
                // Placed from the right edge: at width 600 Cancel spans 400 to 488 and OK 496 to
                // 584, leaving 8 between them and 16 at the side.
                cancel->setGeometry(int(contentSize.width()) - 200, 8, 88, 24);
                auto* ok = new QPushButton(QStringLiteral("OK"), bar);
                ok->setGeometry(int(contentSize.width()) - 104, 8, 88, 24);
                nib.addTopLevelObject(bar);
                nib.connectOutlet(nib.owner(), QStringLiteral("bottomBarContentView"), bar);
            }
        });
    }
    // Takes the name out of the registry again, so a SheetNib must stay in scope for as long as
    // sheets are still being created from it.
    ~SheetNib()
    {
        Nib::unregisterNib(name);
        NibCache::removeAllNibs();
    }
    QString name;
};

// Counts the calls of the close-topmost-widget hook while in scope.
struct TopmostWidgetHook {
    TopmostWidgetHook()
    {
        // The handler holds this object's address, so the hook must not move while installed, and
        // the destructor has to replace the handler before the object goes away.
        BaseSheet::setCloseTopmostWidgetHandler([this] {
            ++calls;
            journal() << QStringLiteral("closeTopmostWidget");
        });
        // Clearing here means that a sheet created before the hook would lose its nibDidLoad line.
        journal().clear();
    }
    ~TopmostWidgetHook() { BaseSheet::setCloseTopmostWidgetHandler({}); }
    int calls = 0;
};

// Alpha (0...1) of an image pixel.
qreal alphaAt(const QImage& image, int x, int y)
{
    // Rows count down from the top of the image, unlike the bottom-up view frames. One alpha step
    // is 1/255, about 0.004, well inside the tolerances used below.
    return qAlpha(image.pixel(x, y)) / 255.0;
}

} // namespace BaseSheetTestDetail

using namespace BaseSheetTestDetail;

// The parts stack upwards from y 0: bar, content, header. With a bar of 40, content of 450 and a
// header of 38 the container is 528 high; header only gives 210 + 38 = 248.
TEST(BaseSheet, BuildsTheWindowAroundContentBarAndHeader)
{
    struct Case {
        const char* what;
        QSizeF content;
        qreal bar;      // 0: none
        QString title;  // null: none
        qreal height;   // of the window's content
        qreal contentY;
    };
    // In the fractional case the container keeps the full 450 + 40.7 = 490.7, yet the content
    // starts at the whole number 40.
    const Case cases[] = {
        {"bar and header", {600, 450}, 40, QStringLiteral("Edit Labels"), 528, 40},
        {"neither", {600, 450}, 0, QString(), 450, 0},
        {"fractional bar", {600, 450}, 40.7, QString(), 490.7, 40},
        {"header only", {320, 210}, 0, QStringLiteral("Title"), 248, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SheetNib nib(QStringLiteral("BaseSheetTestGeometry"), c.content, c.bar);
        const auto sheet = BaseSheet::create<TestSheet>(SheetSetup{nib.name, c.title});
        ASSERT_NE(sheet->sheet(), nullptr);
        View* container = sheet->sheet()->contentView();
        ASSERT_NE(container, nullptr);
        EXPECT_EQ(container->frame(), QRectF(0, 0, c.content.width(), c.height));
        // A widget's size is in whole pixels, so 490.7 becomes 491 here while the container's
        // frame above keeps its fraction.
        EXPECT_EQ(sheet->sheet()->size(), QSize(int(c.content.width()), qRound(c.height)));
        EXPECT_EQ(sheet->contentView()->superview(), container);
        EXPECT_EQ(sheet->contentView()->frame(), QRectF(QPointF(0, c.contentY), c.content));

        if (c.bar > 0) {
            BaseSheet_FooterView* footer = sheet->footerView();
            ASSERT_NE(footer, nullptr);
            EXPECT_EQ(footer->superview(), container);
            EXPECT_EQ(footer->frame(), QRectF(0, 0, c.content.width(), c.bar));
            // The effect of this mask and of the header's shows in the resizing test: the bars
            // widen with the window, keep their heights and stay at their edges.
            EXPECT_EQ(footer->autoresizingMask(), quint64(34));
            EXPECT_EQ(footer->baseSheet(), sheet.get());
            EXPECT_EQ(sheet->bottomBarContentView()->superview(), footer);
            EXPECT_EQ(sheet->bottomBarContentView()->frame(), QRectF(0, 0, c.content.width(), c.bar));
        } else {
            EXPECT_EQ(sheet->footerView(), nullptr);
        }
        // Null rather than empty is what decides: a null title means that no header is built.
        if (!c.title.isNull()) {
            BaseSheet_HeaderView* header = sheet->headerView();
            ASSERT_NE(header, nullptr);
            EXPECT_EQ(header->frame(), QRectF(0, c.contentY + c.content.height(), c.content.width(), 38));
            EXPECT_EQ(header->autoresizingMask(), quint64(10));
            EXPECT_EQ(header->title(), c.title);
            EXPECT_EQ(header->headerStyle(), 0);
            EXPECT_TRUE(header->isFlipped());
        } else {
            EXPECT_EQ(sheet->headerView(), nullptr);
        }
        // The booleans add 0 or 1, so bar and header give 3. The nib's bar view sits inside the
        // footer and is not counted here.
        EXPECT_EQ(container->subviews().size(), 1 + (c.bar > 0) + !c.title.isNull());
    }
}

TEST(BaseSheet, SizeLimitsAndResizing)
{
    SheetNib nib(QStringLiteral("BaseSheetTestResize"), QSizeF(600, 450), 40);

    const auto fixed = BaseSheet::create<TestSheet>(SheetSetup{nib.name, QStringLiteral("T")});
    EXPECT_EQ(fixed->minSize(), QSizeF(500, 400));
    EXPECT_EQ(fixed->maxSize(), QSizeF(2000, 2000));
    // Equal minimum and maximum are what stop a fixed sheet from resizing. The size is the built
    // one, 450 + 40 + 38 = 528 high, although minSize and maxSize still report the sheet's own
    // limits.
    EXPECT_EQ(fixed->sheet()->minimumSize(), QSize(600, 528));
    EXPECT_EQ(fixed->sheet()->maximumSize(), QSize(600, 528));

    const auto resizable = BaseSheet::create<TestSheet>(SheetSetup{nib.name, QStringLiteral("T"), true});
    Window* window = resizable->sheet();
    // Qt holds back the resize events of a hidden widget until it is shown, so the window has to
    // be visible before the frames below can follow its size.
    window->show();
    EXPECT_EQ(window->minimumSize(), QSize(500, 400));
    EXPECT_EQ(window->maximumSize(), QSize(2000, 2000));
    // Each axis is limited by itself: 3000 comes down to 2000 and 100 goes up to 400.
    window->resize(3000, 100);
    EXPECT_EQ(window->size(), QSize(2000, 400));
    // The bars keep to their edges as the window grows.
    window->resize(800, 700);
    // At height 700 the header's 38 start at 662 and the footer keeps 40, which leaves 700 - 38 -
    // 40 = 622 for the content.
    EXPECT_EQ(resizable->headerView()->frame(), QRectF(0, 662, 800, 38));
    EXPECT_EQ(resizable->footerView()->frame(), QRectF(0, 0, 800, 40));
    EXPECT_EQ(resizable->contentView()->frame(), QRectF(0, 40, 800, 622));

    // Limits of a subclass; a dialog built smaller than its minimum keeps its size.
    SheetNib small(QStringLiteral("BaseSheetTestSmall"), QSizeF(300, 200), 0);
    const auto custom = BaseSheet::create<TestSheet>(
        SheetSetup{small.name, QString(), true, 0, QSizeF(400, 250), QSizeF(900, 700)});
    EXPECT_EQ(custom->sheet()->size(), QSize(300, 200));
    EXPECT_EQ(custom->minSize(), QSizeF(400, 250));
    // The window's minimum drops to the built 300 by 200, because applying 400 by 250 would make
    // Qt enlarge the window at once. The maximum is not affected.
    EXPECT_EQ(custom->sheet()->minimumSize(), QSize(300, 200));
    EXPECT_EQ(custom->sheet()->maximumSize(), QSize(900, 700));
}

// While open, the sheet holds a reference to itself. Closing hides it at once but gives that
// reference up only on the next run loop turn.
TEST(BaseSheet, OpensAsSheetOnceAndKeepsItselfAliveUntilClosed)
{
    TopmostWidgetHook hook;
    SheetNib nib(QStringLiteral("BaseSheetTestOpen"), QSizeF(600, 450), 40);
    Window parent(QSizeF(900, 700));
    parent.makeKeyAndOrderFront();

    auto sheet = BaseSheet::create<TestSheet>(SheetSetup{nib.name, QStringLiteral("T")});
    EXPECT_EQ(journal(), QStringList{QStringLiteral("nibDidLoad window=0")});
    EXPECT_EQ(sheet->windowForSheet(), nullptr);

    sheet->openAsSheetModalForWindow(&parent);
    // Opening an open sheet must change nothing; a second pass would show up as repeated journal
    // lines and a hook count of 2.
    sheet->openAsSheetModalForWindow(&parent);
    // Floating widgets are closed before the sheet hears that it will appear, and the window
    // becomes visible between the two appearance hooks.
    EXPECT_EQ(journal(), (QStringList{QStringLiteral("nibDidLoad window=0"), QStringLiteral("closeTopmostWidget"),
                                      QStringLiteral("willAppear visible=0"), QStringLiteral("didAppear visible=1")}));
    EXPECT_EQ(hook.calls, 1);
    EXPECT_EQ(sheet.use_count(), 2); // the creator's and one of its own
    EXPECT_TRUE(sheet->isOpen());
    EXPECT_TRUE(sheet->openedAsSheet());
    EXPECT_EQ(sheet->windowForSheet(), &parent);
    EXPECT_EQ(parent.attachedSheet(), sheet->sheet());

    // The creator lets go; the sheet lives on until closed, and a little after.
    std::weak_ptr<BaseSheet> weak = sheet;
    // A plain pointer, fetched while the creator still holds the sheet. It is last used before the
    // deferred release runs.
    Window* window = sheet->sheet();
    sheet.reset();
    ASSERT_FALSE(weak.expired());
    // Calls close by name through Qt's meta-object system, so it has to stay invokable with a
    // QObject* argument. The temporary from lock keeps the sheet alive for the length of the call.
    QMetaObject::invokeMethod(weak.lock().get(), "close", Q_ARG(QObject*, nullptr));
    EXPECT_FALSE(weak.expired()); // code after close in the same action still may use it
    EXPECT_EQ(parent.attachedSheet(), nullptr);
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(weak.lock()->isOpen());
    // Runs the deferred release. It drops the last reference, which destroys the sheet.
    Testing::advance(0);
    EXPECT_TRUE(weak.expired());
}

TEST(BaseSheet, ReopensWithTheSameWindowAndCloseOnAClosedSheetOnlyClearsTheFlag)
{
    TopmostWidgetHook hook;
    SheetNib nib(QStringLiteral("BaseSheetTestReopen"), QSizeF(600, 450), 40);
    Window parent(QSizeF(900, 700));
    parent.makeKeyAndOrderFront();
    const auto sheet = BaseSheet::create<TestSheet>(SheetSetup{nib.name});
    Window* window = sheet->sheet();

    // Closing a sheet that was never opened must not give up a reference it never took, so the
    // count stays at the creator's 1.
    sheet->close(nullptr);
    EXPECT_FALSE(sheet->isOpen());
    EXPECT_EQ(sheet.use_count(), 1);

    sheet->openAsSheetModalForWindow(&parent);
    sheet->close(nullptr);
    // Two openings and one close have taken effect when the pending release runs. It may drop only
    // the first opening's reference, which leaves the creator's and the second opening's: 2.
    sheet->openAsSheetModalForWindow(&parent); // before the deferred release ran
    Testing::advance(0);
    EXPECT_EQ(sheet.use_count(), 2); // the second opening's reference survives the first one's release
    EXPECT_EQ(sheet->sheet(), window);
    EXPECT_EQ(parent.attachedSheet(), window);
    sheet->close(nullptr);
    Testing::advance(0);
    EXPECT_EQ(sheet.use_count(), 1);
    // One call for each opening as a sheet; closing adds none.
    EXPECT_EQ(hook.calls, 2);
}

TEST(BaseSheet, RunsApplicationModallyAndAnswersTheStoredResult)
{
    struct Case {
        const char* what;
        std::optional<qint64> stored;
        qint64 expected;
    };
    const Case cases[] = {{"stored", 1001, 1001}, {"nothing stored", std::nullopt, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TopmostWidgetHook hook;
        SheetNib nib(QStringLiteral("BaseSheetTestModal"), QSizeF(600, 450), 40);
        auto sheet = BaseSheet::create<TestSheet>(SheetSetup{nib.name, QStringLiteral("T")});
        bool visibleInside = false, modalInside = false;
        // Starts at a value openAsModal does not return here, so the later check for 0 also proves
        // that the inner call was reached.
        qint64 reopened = -1;
        // Queued beforehand because openAsModal blocks until the sheet closes; the timer fires
        // inside its nested event loop. Capturing by reference works since these locals outlive
        // that call.
        QTimer::singleShot(0, [&] {
            visibleInside = sheet->sheet()->isVisible();
            modalInside = ModalSession::modalWindow() == sheet->sheet();
            reopened = sheet->openAsModal(); // open already: 0 at once
            if (c.stored) sheet->setModalSessionResult(*c.stored);
            sheet->close(nullptr);
        });
        EXPECT_EQ(sheet->openAsModal(), c.expected);
        EXPECT_TRUE(visibleInside);
        EXPECT_TRUE(modalInside);
        EXPECT_EQ(reopened, 0);
        // The session's own state reads as stopped in both cases; the stored result travels
        // separately, as openAsModal's return value.
        EXPECT_EQ(sheet->modalSession(), ModalResponseStop);
        EXPECT_FALSE(sheet->openedAsSheet());
        EXPECT_FALSE(sheet->isOpen());
        EXPECT_FALSE(sheet->sheet()->isVisible());
        EXPECT_EQ(sheet->windowForSheet(), nullptr);
        EXPECT_EQ(hook.calls, 0); // floating widgets are left alone
        // Unlike a sheet opening, didAppear comes here before the window is visible, and no
        // closeTopmostWidget line precedes it.
        EXPECT_EQ(journal(), (QStringList{QStringLiteral("nibDidLoad window=0"), QStringLiteral("willAppear visible=0"),
                                          QStringLiteral("didAppear visible=0")}));
        Testing::advance(0);
        EXPECT_EQ(sheet.use_count(), 1);
    }
}

TEST(BaseSheet, MissingNibBuildsNoWindowAndOpensNothing)
{
    TopmostWidgetHook hook;
    Window parent(QSizeF(900, 700));
    // The checks compare the whole captured log, so earlier messages have to be dropped before
    // each step.
    Testing::clearCapturedLog();
    auto sheet = BaseSheet::create<TestSheet>(SheetSetup{QStringLiteral("BaseSheetTestNoSuchNib")});
    EXPECT_EQ(Testing::capturedLog(), QStringList{QStringLiteral("Failed to load Sheet Window Nib 'BaseSheetTestNoSuchNib'")});
    EXPECT_TRUE(journal().isEmpty()); // no nibDidLoad
    EXPECT_EQ(sheet->sheet(), nullptr);

    struct Case {
        const char* what;
        std::function<void()> open;
    };
    const Case cases[] = {
        {"as sheet", [&] { sheet->openAsSheetModalForWindow(&parent); }},
        {"modal", [&] { EXPECT_EQ(sheet->openAsModal(), 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Testing::clearCapturedLog();
        c.open();
        // The message holds the class name with its namespace, so renaming either TestSheet or the
        // namespace breaks this text.
        EXPECT_EQ(Testing::capturedLog(),
                  QStringList{QStringLiteral("Cannot open sheet BaseSheetTestDetail::TestSheet: its nib "
                                             "'BaseSheetTestNoSuchNib' did not load")});
        EXPECT_FALSE(sheet->isOpen());
        // A failed opening must not leave the sheet holding itself, since no close would follow to
        // let it go.
        EXPECT_EQ(sheet.use_count(), 1);
        EXPECT_EQ(parent.attachedSheet(), nullptr);
    }
    EXPECT_TRUE(journal().isEmpty());
    EXPECT_EQ(hook.calls, 0);
    // Closing has to cope with a sheet that has no window; getting past this line is the check.
    sheet->close(nullptr);

    // A null name is logged as such.
    Testing::clearCapturedLog();
    BaseSheet::create<TestSheet>(SheetSetup{});
    EXPECT_EQ(Testing::capturedLog(), QStringList{QStringLiteral("Failed to load Sheet Window Nib '(null)'")});
}

TEST(BaseSheet, NestedSheetHangsOnTheOuterSheetAndTakesTheTint)
{
    TopmostWidgetHook hook;
    SheetNib nib(QStringLiteral("BaseSheetTestNested"), QSizeF(600, 450), 40);
    Window parent(QSizeF(900, 700));
    parent.setTintColor(QColor(40, 90, 200));
    parent.makeKeyAndOrderFront();

    const auto outer = BaseSheet::create<TestSheet>(SheetSetup{nib.name, QStringLiteral("Outer")});
    const auto inner = BaseSheet::create<TestSheet>(SheetSetup{nib.name, QStringLiteral("Inner")});
    outer->openAsSheetModalForWindow(&parent);
    // The outer sheet's window acts as the parent, so the outer sheet is opened first and its
    // window must already exist.
    inner->openAsSheetModalForWindow(outer->sheet());
    EXPECT_EQ(outer->sheet()->attachedSheet(), inner->sheet());
    // No tint is set on the outer sheet's window, so the colour has to come through it from the
    // parent.
    EXPECT_EQ(inner->sheet()->effectiveTintColor(), QColor(40, 90, 200));

    // Closing the inner sheet detaches it from the outer one alone; the outer sheet stays open and
    // attached to the parent.
    inner->close(nullptr);
    EXPECT_EQ(outer->sheet()->attachedSheet(), nullptr);
    EXPECT_EQ(parent.attachedSheet(), outer->sheet());
    EXPECT_TRUE(outer->isOpen());
    outer->close(nullptr);
    EXPECT_EQ(parent.attachedSheet(), nullptr);
}

TEST(BaseSheet, BarsPaintTheTintAndTheirSeparators)
{
    SheetNib nib(QStringLiteral("BaseSheetTestPaint"), QSizeF(600, 450), 40);
    const QColor tint(200, 40, 40);
    // tint blended halfway to black, at alpha 0.1
    const QColor fill(100, 20, 20);
    struct Case {
        const char* what;
        bool tinted;
        qint64 style;
    };
    const Case cases[] = {{"tinted, line", true, 0}, {"tinted, no line", true, 1}, {"untinted", false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new parent for each case, so a tint set for one case cannot carry over into the
        // untinted one.
        Window parent(QSizeF(900, 700));
        if (c.tinted) parent.setTintColor(tint);
        const auto sheet = BaseSheet::create<TestSheet>(SheetSetup{nib.name, QString(), false, c.style});
        // The title is asked for once, when the window is built: no header here.
        EXPECT_EQ(sheet->headerView(), nullptr);
        const auto titled = BaseSheet::create<TestSheet>(SheetSetup{nib.name, QStringLiteral("T"), false, c.style});
        // Not opened: the parent it was last opened on (none yet, then this one) gives the tint.
        titled->setWindowForSheet(&parent);

        // Draws the bars straight into images, so the sheet need not be opened for this test.
        const QImage header = titled->headerView()->cacheDisplayInRect(titled->headerView()->bounds());
        const QImage footer = titled->footerView()->cacheDisplayInRect(titled->footerView()->bounds());
        ASSERT_EQ(header.size(), QSize(600, 38));
        const qreal fillAlpha = c.tinted ? 0.1 : 0.0;
        // Body of each bar (away from the title and the lines).
        EXPECT_NEAR(alphaAt(header, 590, 20), fillAlpha, 0.01);
        EXPECT_NEAR(alphaAt(footer, 5, 20), fillAlpha, 0.01);
        if (c.tinted) {
            const QColor body = QColor::fromRgba(header.pixel(590, 20)).toRgb();
            EXPECT_NEAR(body.red() / body.alphaF(), fill.red(), 12);
            EXPECT_NEAR(body.green() / body.alphaF(), fill.green(), 12);
        }
        // Header line along its lower edge unless style 1; footer line along its upper edge always.
        const qreal lineOver = fillAlpha + 0.2 * (1 - fillAlpha);
        // Row 37 is the last of the header's 38 rows and so its lower edge, where it meets the
        // content. The footer meets the content at row 0.
        EXPECT_NEAR(alphaAt(header, 300, 37), c.style == 0 ? lineOver : fillAlpha, 0.02);
        EXPECT_NEAR(alphaAt(header, 300, 0), fillAlpha, 0.01);
        EXPECT_NEAR(alphaAt(footer, 300, 0), lineOver, 0.02);
        EXPECT_NEAR(alphaAt(footer, 300, 39), fillAlpha, 0.01);
        // The title is drawn, centred, from 10 points below the top.
        qreal darkest = 0;
        // Stays at -1 if no ink is found, which also fails the check for row 10 or later.
        int firstInkRow = -1;
        // Searches 40 columns around the middle of the 600-wide bar and stops above the line in
        // row 37. The 0.5 threshold lies above both fill and line alpha, so only title ink counts,
        // and going row by row makes the first hit the topmost.
        for (int y = 0; y < 36; ++y)
            for (int x = 280; x < 320; ++x)
                if (alphaAt(header, x, y) > 0.5) {
                    darkest = std::max(darkest, alphaAt(header, x, y));
                    if (firstInkRow < 0) firstInkRow = y;
                }
        EXPECT_GT(darkest, 0.5);
        EXPECT_GE(firstInkRow, 10);
    }
}

TEST(BaseSheet, RendersAsAFinishedDialog)
{
    SheetNib nib(QStringLiteral("BaseSheetTestRender"), QSizeF(480, 120), 40);
    Window parent(QSizeF(700, 400));
    parent.setTintColor(QColor(46, 110, 190));
    parent.makeKeyAndOrderFront();
    auto sheet = BaseSheet::create<TestSheet>(SheetSetup{nib.name, QStringLiteral("New Family Tree")});
    sheet->openAsSheetModalForWindow(&parent);
    const QImage image = sheet->sheet()->grab().toImage();
    // Content 120, bar 40 and header 38 add up to 198. The image matches the window's size only at
    // a device pixel ratio of 1.
    EXPECT_EQ(image.size(), QSize(480, 198));
    const QString path = QDir(Testing::testRoot()).filePath(QStringLiteral("BaseSheet.png"));
    EXPECT_TRUE(image.save(path));
    // Setting this variable to a path saves a second copy there for viewing; whether that save
    // works has no influence on the test.
    if (const QByteArray keep = qgetenv("BASESHEET_TEST_PNG"); !keep.isEmpty()) image.save(QString::fromLocal8Bit(keep));
    sheet->close(nullptr);
}

#include "BaseSheetTest.moc"
