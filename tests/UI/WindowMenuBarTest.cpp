/*
 * Checks how a window makes room for a menu bar: its outer height becomes the content's height
 * plus the bar's, while the content view keeps its own frame. Each test installs a bar over a 400
 * by 300 content and compares geometry in two systems, view frames with y up and Qt widgets with y
 * down. The bar's height is read from the window, since it depends on the style and font in use.
 */
#include "Platform/UI/Window.h"

#include "Platform/UI/View.h"

#include <QMenuBar>
#include <QPointer>
#include <gtest/gtest.h>

using namespace Platform;

namespace WindowMenuBarTestFile {

// The bar has no parent yet. The tests pass it to setMenuBar, after which the window deletes it
// when another bar takes its place.
QMenuBar* makeBar()
{
    auto* bar = new QMenuBar;
    bar->addMenu(QStringLiteral("File"));
    bar->addMenu(QStringLiteral("Edit"));
    return bar;
}

} // namespace WindowMenuBarTestFile

using namespace WindowMenuBarTestFile;

TEST(WindowMenuBar, TheWindowGrowsByTheBarAndTheContentKeepsItsSize)
{
    // Content set before the bar (as the nibs do) and after it.
    for (const bool contentFirst : {true, false}) {
        SCOPED_TRACE(contentFirst ? "content first" : "bar first");
        Window window(QSizeF(400, 300));
        auto* content = new View(QRectF(0, 0, 400, 300));
        auto* child = new View(QRectF(10, 20, 100, 50), content);
        // The flexible margin lies below the child, so extra height goes into its y: growing from
        // 300 to 400 moves y from 20 to 120.
        child->setAutoresizingMask(ViewMinYMargin);
        if (contentFirst) window.setContentView(content);
        QMenuBar* bar = makeBar();
        window.setMenuBar(bar);
        if (!contentFirst) window.setContentView(content);
        window.show();

        const int barHeight = window.menuBarHeight();
        ASSERT_GT(barHeight, 0);
        EXPECT_EQ(window.menuBar(), bar);
        EXPECT_EQ(window.size(), QSize(400, 300 + barHeight));
        EXPECT_EQ(content->frame(), QRectF(0, 0, 400, 300));
        EXPECT_EQ(bar->geometry(), QRect(0, 0, 400, barHeight));
        // The content lies below the bar; an unflipped child keeps its place from the bottom.
        EXPECT_EQ(content->mapTo(&window, QPoint(0, 0)), QPoint(0, barHeight));
        EXPECT_EQ(child->frame(), QRectF(10, 20, 100, 50));
        EXPECT_EQ(child->mapTo(&window, QPoint(0, 0)).y(), barHeight + 300 - 20 - 50);

        // Resizing the window resizes the content below the bar.
        window.resize(500, 400 + barHeight);
        EXPECT_EQ(content->frame(), QRectF(0, 0, 500, 400));
        EXPECT_EQ(bar->width(), 500);
        EXPECT_EQ(child->frame(), QRectF(10, 120, 100, 50));
    }
}

TEST(WindowMenuBar, ReplacingAndRemovingTheBar)
{
    Window window(QSizeF(400, 300));
    auto* content = new View(QRectF(0, 0, 400, 300));
    window.setContentView(content);
    // QPointer turns null when its object is deleted, so the deletion can be checked without
    // touching freed memory.
    QPointer<QMenuBar> first = makeBar();
    window.setMenuBar(first);
    const int barHeight = window.menuBarHeight();

    QMenuBar* second = makeBar();
    window.setMenuBar(second);
    EXPECT_TRUE(first.isNull());   // the window deleted the bar it had
    EXPECT_EQ(window.menuBar(), second);
    EXPECT_EQ(window.height(), 300 + barHeight);
    EXPECT_EQ(content->frame(), QRectF(0, 0, 400, 300));

    window.setMenuBar(nullptr);
    EXPECT_EQ(window.menuBar(), nullptr);
    EXPECT_EQ(window.menuBarHeight(), 0);
    EXPECT_EQ(window.size(), QSize(400, 300));
    EXPECT_EQ(content->frame(), QRectF(0, 0, 400, 300));
    EXPECT_EQ(content->parentWidget(), &window);
}

TEST(WindowMenuBar, SheetsHangFromTheContentBelowTheBar)
{
    Window window(QSizeF(400, 300));
    window.setContentView(new View(QRectF(0, 0, 400, 300)));
    window.setMenuBar(makeBar());
    window.move(100, 100);
    window.show();
    QRectF standard;
    // The positioner works with y up, so -33 moves the sheet down; in Qt's screen coordinates the
    // same shift shows as +33.
    window.setSheetPositioner([&](Window*, Window*, const QRectF& rect) {
        standard = rect;
        return rect.translated(0, -33);
    });
    Window sheet(QSizeF(200, 100));
    window.beginSheet(&sheet);
    // The standard rectangle is the content's top edge; the sheet hangs 33 points below it.
    EXPECT_EQ(standard, QRectF(0, 300, 400, 0));
    EXPECT_EQ(sheet.pos().y() - window.geometry().y(), window.menuBarHeight() + 33);
    window.endSheet(&sheet);
}
