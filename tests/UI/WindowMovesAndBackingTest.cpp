#include "Platform/Base/NotificationCenter.h"
#include "Platform/UI/FullScreenWindow.h"
#include "Platform/UI/View.h"
#include "Platform/UI/Window.h"
#include "support/TestSupport.h"

#include <QApplication>

#include <gtest/gtest.h>

using namespace Platform;

namespace WindowMovesAndBackingTestFile {

// A view that writes every hook it hears into a shared log as
// "name:hook(argument)", with the superview it had at that moment.
class HookView : public View {
public:
    HookView(const QString& name, QStringList* log)
        : View(QRectF(0, 0, 40, 30)), name_(name), log_(log)
    {
    }
    void viewWillMoveToSuperview(View* newSuperview) override
    {
        *log_ << name_ + QStringLiteral(":willSuperview(") + nameOf(newSuperview) + QStringLiteral(") from ")
                     + nameOf(superview());
    }
    void viewWillMoveToWindow(QWidget* newWindow) override
    {
        *log_ << name_ + QStringLiteral(":willWindow(") + (newWindow ? newWindow->windowTitle() : QStringLiteral("null"))
                     + QStringLiteral(") from ") + (windowOfView() ? windowOfView()->windowTitle() : QStringLiteral("null"));
    }
    void viewDidMoveToSuperview() override { *log_ << name_ + QStringLiteral(":didSuperview"); }
    void viewDidChangeBackingProperties() override
    {
        *log_ << name_ + QStringLiteral(":backing(") + QString::number(backingScaleFactor()) + QLatin1Char(')');
    }

private:
    static QString nameOf(View* view)
    {
        if (!view) return QStringLiteral("null");
        return view->objectName().isEmpty() ? QStringLiteral("?") : view->objectName();
    }
    QString name_;
    QStringList* log_;
};

Window* makeWindow(const QString& title, std::vector<std::unique_ptr<Window>>& keep)
{
    keep.push_back(std::make_unique<Window>(QSizeF(200, 100)));
    Window* window = keep.back().get();
    window->setTitle(title);
    auto* content = new View(QRectF(0, 0, 200, 100));
    content->setObjectName(title + QStringLiteral("-content"));
    window->setContentView(content);
    return window;
}

} // namespace WindowMovesAndBackingTestFile

using namespace WindowMovesAndBackingTestFile;

// The will-hooks come before the move (superview and window still the old
// ones), superview first, then the view and its subviews for the window;
// moves inside one window and reorders leave the window hook out.
TEST(ViewMoves, HooksComeBeforeTheMoveInOrderAndNameTheNewPlace)
{
    std::vector<std::unique_ptr<Window>> windows;
    Window* a = makeWindow(QStringLiteral("A"), windows);
    Window* b = makeWindow(QStringLiteral("B"), windows);
    QStringList log;
    auto* view = new HookView(QStringLiteral("v"), &log);
    view->setObjectName(QStringLiteral("v"));
    auto* sub = new HookView(QStringLiteral("s"), &log);
    view->addSubview(sub);
    log.clear();

    a->contentView()->addSubview(view);
    EXPECT_EQ(log, QStringList({QStringLiteral("v:willSuperview(A-content) from null"),
                                QStringLiteral("v:willWindow(A) from null"), QStringLiteral("s:willWindow(A) from null"),
                                QStringLiteral("v:didSuperview")}));
    EXPECT_EQ(view->windowOfView(), a);
    EXPECT_EQ(sub->windowOfView(), a);

    log.clear();
    b->contentView()->addSubview(view);
    EXPECT_EQ(log, QStringList({QStringLiteral("v:willSuperview(B-content) from A-content"),
                                QStringLiteral("v:willWindow(B) from A"), QStringLiteral("s:willWindow(B) from A"),
                                QStringLiteral("v:didSuperview")}));

    // Within one window: a new superview, the same window.
    auto* holder = new View(QRectF(0, 0, 100, 100));
    holder->setObjectName(QStringLiteral("holder"));
    b->contentView()->addSubview(holder);
    log.clear();
    holder->addSubview(view);
    EXPECT_EQ(log, QStringList({QStringLiteral("v:willSuperview(holder) from B-content"), QStringLiteral("v:didSuperview")}));

    // Reordering among the siblings moves nothing.
    holder->addSubview(new View(QRectF(0, 0, 5, 5)));
    log.clear();
    holder->addSubview(view, WindowOrderingMode::Above, nullptr);
    EXPECT_FALSE(log.contains(QStringLiteral("v:willSuperview(holder) from holder")));
    EXPECT_TRUE(log.filter(QStringLiteral("willWindow")).isEmpty());

    // Leaving: null for both, the old places still in effect during the hooks.
    log.clear();
    view->removeFromSuperview();
    EXPECT_EQ(log, QStringList({QStringLiteral("v:willSuperview(null) from holder"), QStringLiteral("v:willWindow(null) from B"),
                                QStringLiteral("s:willWindow(null) from B"), QStringLiteral("v:didSuperview")}));
    EXPECT_EQ(view->windowOfView(), nullptr);

    // A detached tree is in no window: building it up calls no window hook.
    log.clear();
    auto* detached = new View(QRectF(0, 0, 50, 50));
    detached->addSubview(view);
    EXPECT_TRUE(log.filter(QStringLiteral("willWindow")).isEmpty());
    view->removeFromSuperview();
    delete detached;

    // Becoming a window's content view.
    log.clear();
    Window* c = makeWindow(QStringLiteral("C"), windows);
    c->setContentView(view);
    EXPECT_EQ(log, QStringList({QStringLiteral("v:willWindow(C) from null"), QStringLiteral("s:willWindow(C) from null")}));
    EXPECT_EQ(view->windowOfView(), c);

    // Replaced as content: it hears it leaves, before it is deleted.
    log.clear();
    QPointer<View> replaced = view;
    c->setContentView(new View(QRectF(0, 0, 10, 10)));
    EXPECT_EQ(log, QStringList({QStringLiteral("v:willWindow(null) from C"), QStringLiteral("s:willWindow(null) from C")}));
    EXPECT_TRUE(replaced.isNull());
}

// A window's scale reaches its views: the factor, the rectangles in backing
// pixels, and one call of viewDidChangeBackingProperties per view and change,
// also when a view moves into a window of another scale.
TEST(ViewBacking, ScaleChangesReachEveryViewAndConvertRectangles)
{
    std::vector<std::unique_ptr<Window>> windows;
    Window* a = makeWindow(QStringLiteral("A"), windows);
    Window* b = makeWindow(QStringLiteral("B"), windows);
    b->setBackingScaleFactorForTesting(1);
    QStringList log;
    auto* view = new HookView(QStringLiteral("v"), &log);
    auto* sub = new HookView(QStringLiteral("s"), &log);
    view->addSubview(sub);
    a->contentView()->addSubview(view);
    a->setBackingScaleFactorForTesting(1);
    log.clear();

    a->setBackingScaleFactorForTesting(2);
    EXPECT_EQ(log, QStringList({QStringLiteral("v:backing(2)"), QStringLiteral("s:backing(2)")}));
    EXPECT_EQ(a->backingScaleFactor(), 2);
    EXPECT_EQ(sub->backingScaleFactor(), 2);
    log.clear();
    a->setBackingScaleFactorForTesting(2);
    EXPECT_TRUE(log.isEmpty());

    struct Case {
        QRectF bounds;
        QRectF rect;
        QRectF backing;
    };
    const Case cases[] = {
        {QRectF(0, 0, 40, 30), QRectF(10, 10, 20, 20), QRectF(20, 20, 40, 40)},
        {QRectF(0, 0, 40, 30), QRectF(0, 0, 40, 30), QRectF(0, 0, 80, 60)},
        // Bounds half the frame: a point of the bounds covers two of the frame.
        {QRectF(0, 0, 20, 15), QRectF(1, 2, 3, 4), QRectF(4, 8, 12, 16)},
    };
    for (const Case& c : cases) {
        view->setBounds(c.bounds);
        EXPECT_EQ(view->convertRectToBacking(c.rect), c.backing);
        EXPECT_EQ(view->convertRectFromBacking(c.backing), c.rect);
    }

    log.clear();
    b->contentView()->addSubview(view);
    EXPECT_TRUE(log.contains(QStringLiteral("v:backing(1)")));
    EXPECT_TRUE(log.contains(QStringLiteral("s:backing(1)")));
    EXPECT_EQ(view->convertRectToBacking(QRectF(0, 0, 10, 10)), QRectF(0, 0, 20, 20)); // bounds still scaled by 2
}

TEST(WindowStyle, MaskFollowsTheDecorationsAndBorderlessIsZero)
{
    Window plain;
    EXPECT_EQ(plain.styleMask(),
              WindowStyleMaskTitled | WindowStyleMaskClosable | WindowStyleMaskMiniaturizable | WindowStyleMaskResizable);
    plain.setFixedSize(300, 200);
    EXPECT_EQ(plain.styleMask(), WindowStyleMaskTitled | WindowStyleMaskClosable | WindowStyleMaskMiniaturizable);

    FullScreenWindow full;
    EXPECT_EQ(full.styleMask(), 0u);

    const quint64 masks[] = {0, WindowStyleMaskTitled, WindowStyleMaskTitled | WindowStyleMaskClosable,
                             WindowStyleMaskTitled | WindowStyleMaskResizable,
                             WindowStyleMaskTitled | WindowStyleMaskClosable | WindowStyleMaskMiniaturizable | WindowStyleMaskResizable};
    for (quint64 mask : masks) {
        Window window;
        window.show();
        window.setStyleMask(mask);
        EXPECT_EQ(window.styleMask(), mask) << mask;
        EXPECT_TRUE(window.isVisible()) << mask;
    }
}

// The pointer in the window's base space: bottom left of the content, y up,
// also outside the window.
TEST(WindowPointer, MouseLocationFollowsTheTestCursor)
{
    Window window(QSizeF(200, 100));
    window.setContentView(new View(QRectF(0, 0, 200, 100)));
    window.move(300, 200);
    window.show();
    QWidget* content = window.contentView();
    struct Case {
        QPoint inContentWidget; // Qt's pixels, y down
        QPointF expected;
    };
    const Case cases[] = {
        {QPoint(30, 20), QPointF(30, 80)},
        {QPoint(0, 100), QPointF(0, 0)},
        {QPoint(-10, 150), QPointF(-10, -50)},
        {QPoint(250, -5), QPointF(250, 105)},
    };
    for (const Case& c : cases) {
        View::setCursorPositionForTesting(content->mapToGlobal(c.inContentWidget));
        EXPECT_EQ(window.mouseLocationOutsideOfEventStream(), c.expected);
    }
    View::setCursorPositionForTesting(std::nullopt);
}
