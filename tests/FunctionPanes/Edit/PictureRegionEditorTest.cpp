#include "Classes/FunctionPanes/Edit/EditPictureMediaSheetPane_PictureSubView_ImageView.h"
#include "OrvantaCore/Model/Media.h"
#include "OrvantaCore/Model/Person.h"
#include "Platform/Base/UndoManager.h"
#include "Platform/UI/ScrollView.h"
#include "Platform/UI/Window.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>

#include <gtest/gtest.h>

#include "OrvantaCore/TreeFixture.h"

namespace PictureRegionEditorTestFile {

using ImageView = EditPictureMediaSheetPane_PictureSubView_ImageView;

// A plain grey picture: white outlines, the darker label boxes and the
// picture's own edge all stand out against it.
QByteArray greyPNG(int width, int height, QColor colour = QColor(128, 128, 128))
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

void expectRect(const QRectF& actual, const QRectF& expected)
{
    EXPECT_NEAR(actual.x(), expected.x(), 1e-6);
    EXPECT_NEAR(actual.y(), expected.y(), 1e-6);
    EXPECT_NEAR(actual.width(), expected.width(), 1e-6);
    EXPECT_NEAR(actual.height(), expected.height(), 1e-6);
}

// Counts the paints a widget receives and what they cover (widget pixels).
class PaintCounter : public QObject {
public:
    int paints = 0;
    QRegion painted;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            ++paints;
            painted += static_cast<QPaintEvent*>(event)->region();
        }
        return false;
    }
};

// A 200 by 100 picture shown at scaling 1 in a 400 by 300 scroll view, so
// that the picture lies at (100, 100) in the view. Two persons show it; the
// first one's region is the rectangle (150, 120, 100, 40) on screen.
class PictureRegionEditorTest : public TreeFixture {
protected:
    void SetUp() override
    {
        TreeFixture::SetUp();
        context->setUndoManager(&undo);
        picture = Platform::Ref<MediaPicture>(
            dynamic_cast<MediaPicture*>(context->insertNewObject(QStringLiteral("MediaPicture")).get()));
        picture->setPictureData(greyPNG(200, 100));
        first = person("Mira", "Holm");
        second = person("Tobin", "Vale");
        firstRelation = MediaContainer::addMedia(first.get(), picture.get());
        secondRelation = MediaContainer::addMedia(second.get(), picture.get());
        firstRelation->setHasMediaRelationAssignment(true);
        secondRelation->setHasMediaRelationAssignment(true);
        region(firstRelation)->setRect(QRectF(0.25, 0.2, 0.5, 0.4));
        region(secondRelation)->setRect(QRectF(0.8, 0.7, 0.15, 0.2));
        context->processPendingChanges();
        undo.removeAllActions();

        window = std::make_unique<Platform::Window>(QSizeF(400, 300));
        auto* content = new Platform::View(QRectF(0, 0, 400, 300));
        window->setContentView(content);
        scrollView = new Platform::ScrollView(QRectF(0, 0, 400, 300));
        content->addSubview(scrollView);
        view = new ImageView(picture.get(), scrollView);
        window->makeKeyAndOrderFront();
        QCoreApplication::processEvents();
    }

    void TearDown() override
    {
        window.reset();
        context->setUndoManager(nullptr);
    }

    Platform::Ref<Person> person(const char* firstName, const char* lastName)
    {
        Platform::Ref<Person> made(dynamic_cast<Person*>(context->insertNewObject(QStringLiteral("Person")).get()));
        made->setFirstName(QString::fromLatin1(firstName));
        made->setLastName(QString::fromLatin1(lastName));
        return made;
    }

    static Platform::Ref<MediaRelationAssignmentPicture> region(const MediaRelationRef& relation)
    {
        return relation->mediaRelationAssignment();
    }

    void mouse(QEvent::Type type, const QPointF& point, Qt::MouseButtons buttons)
    {
        const QPointF p = view->widgetPointFromBounds(point);
        QMouseEvent event(type, p, view->mapToGlobal(p), Qt::LeftButton, buttons, Qt::NoModifier);
        event.setTimestamp(timestamp += 1000); // far apart: never a double click
        QCoreApplication::sendEvent(view, &event);
        Testing::advance(0.01); // the event loop's pass ends between events
    }
    void press(const QPointF& point) { mouse(QEvent::MouseButtonPress, point, Qt::LeftButton); }
    void dragTo(const QPointF& point) { mouse(QEvent::MouseMove, point, Qt::LeftButton); }
    void release(const QPointF& point) { mouse(QEvent::MouseButtonRelease, point, Qt::NoButton); }
    void click(const QPointF& point)
    {
        press(point);
        release(point);
    }
    // A whole drag: press, one step per point, release at the last.
    void drag(const QPointF& from, const QList<QPointF>& steps)
    {
        press(from);
        for (const QPointF& step : steps) dragTo(step);
        release(steps.last());
    }
    // Whether the key was taken (not passed on).
    bool key(int qtKey)
    {
        QKeyEvent event(QEvent::KeyPress, qtKey, Qt::NoModifier);
        QCoreApplication::sendEvent(view, &event);
        return event.isAccepted();
    }

    QImage render() const { return view->grab().toImage(); }
    // Qt's rows run downwards; the view's y runs upwards.
    QColor pixelAt(const QImage& image, const QPointF& point) const
    {
        const QPoint p = view->widgetPointFromBounds(point).toPoint();
        return image.pixelColor(p);
    }
    // How many pixels of a rectangle of the view are near white.
    int whitePixelsIn(const QImage& image, const QRectF& rect) const
    {
        int count = 0;
        for (int x = int(rect.left()); x < int(rect.right()); ++x)
            for (int y = int(rect.top()); y < int(rect.bottom()); ++y) {
                const QColor c = pixelAt(image, QPointF(x + 0.5, y + 0.5));
                if (c.red() > 230 && c.green() > 230 && c.blue() > 230) ++count;
            }
        return count;
    }

    Platform::UndoManager undo;
    Platform::Ref<MediaPicture> picture;
    Platform::Ref<Person> first, second;
    MediaRelationRef firstRelation, secondRelation;
    std::unique_ptr<Platform::Window> window;
    Platform::ScrollView* scrollView = nullptr;
    ImageView* view = nullptr;
    quint64 timestamp = 0;
};

TEST_F(PictureRegionEditorTest, RegionsSitOnThePictureInViewCoordinates)
{
    expectRect(view->pictureRect(), QRectF(100, 100, 200, 100));
    expectRect(view->rectForMediaRelatationAssignment(region(firstRelation).get()), QRectF(150, 120, 100, 40));
    // Corners 0 to 3: lower left, lower right, upper right, upper left.
    const QList<QPointF> corners = {{150, 120}, {250, 120}, {250, 160}, {150, 160}};
    for (int sector = 0; sector < 4; ++sector)
        EXPECT_EQ(view->rectForSector(sector, region(firstRelation).get()).center(), corners[sector]) << sector;
    EXPECT_EQ(view->rectForSector(4, region(firstRelation).get()).center(), QPointF(-1, -1));
    // An empty region is not shown.
    region(secondRelation)->setRect(QRectF(0.5, 0.5, 0, 0.2));
    EXPECT_EQ(view->rectForMediaRelatationAssignment(region(secondRelation).get()), QRectF(-1, -1, -1, -1));
    EXPECT_EQ(view->rectForMediaRelatationAssignment(nullptr), QRectF(-1, -1, -1, -1));

    // Bytes that are no picture: nothing is shown, hit or moved, and the
    // regions are kept for a readable picture.
    picture->setPictureData(QByteArray("not a picture"));
    EXPECT_TRUE(view->image().isNull());
    EXPECT_EQ(view->rectForMediaRelatationAssignment(region(firstRelation).get()), QRectF(-1, -1, -1, -1));
    drag(QPointF(200, 200), {{220, 210}});
    EXPECT_EQ(view->selectedAssignment(), nullptr);
    EXPECT_FALSE(render().isNull());
    view->scaleToFit();
    EXPECT_FALSE(view->isScaleToFit());
    expectRect(region(firstRelation)->rect(), QRectF(0.25, 0.2, 0.5, 0.4));
}

// Which click selects which region: 10 points around a region still count,
// overlapping regions go to the first in the watch order, empty regions and
// the picture's bare parts clear the selection.
TEST_F(PictureRegionEditorTest, ClickSelectsTheFirstRegionWithinTenPoints)
{
    click(QPointF(200, 140));
    EXPECT_EQ(view->selectedAssignment(), region(firstRelation).get());
    click(QPointF(120, 140)); // nothing there
    EXPECT_EQ(view->selectedAssignment(), nullptr);
    click(QPointF(142, 140)); // 8 points left of the region
    EXPECT_EQ(view->selectedAssignment(), region(firstRelation).get());
    click(QPointF(138, 140)); // 12 points left
    EXPECT_EQ(view->selectedAssignment(), nullptr);

    // Both regions the same: the first watched wins.
    region(secondRelation)->setRect(QRectF(0.25, 0.2, 0.5, 0.4));
    const QList<MediaRelationRef> order = view->mediaRelationsRegisteredForObserving();
    ASSERT_EQ(order.size(), 2);
    click(QPointF(200, 140));
    EXPECT_EQ(view->selectedAssignment(), region(order.first()).get());

    // An empty region is never hit.
    region(order.first())->setRect(QRectF(0.25, 0.2, 0.5, 0.0));
    click(QPointF(200, 140));
    EXPECT_EQ(view->selectedAssignment(), region(order.last()).get());
}

// Dragging the inside moves the region without resizing it and stops at the
// picture's edges; only the last point of the drag counts.
TEST_F(PictureRegionEditorTest, DraggingTheInsideMovesTheRegionUpToTheEdges)
{
    struct Case {
        const char* name;
        QList<QPointF> steps;
        QRectF expected;
    };
    const Case cases[] = {
        {"right and up", {{220, 150}}, {0.35, 0.3, 0.5, 0.4}},
        {"past the lower left", {{220, 150}, {20, 20}}, {0.0, 0.0, 0.5, 0.4}},
        {"past the upper right", {{390, 290}}, {0.5, 0.6, 0.5, 0.4}},
        {"left only", {{180, 140}}, {0.15, 0.2, 0.5, 0.4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        region(firstRelation)->setRect(QRectF(0.25, 0.2, 0.5, 0.4));
        drag(QPointF(200, 140), c.steps); // grabbed 50 and 20 points into the region
        expectRect(region(firstRelation)->rect(), c.expected);
        EXPECT_EQ(view->selectedAssignment(), region(firstRelation).get());
    }
    expectRect(region(secondRelation)->rect(), QRectF(0.8, 0.7, 0.15, 0.2));
}

// Each corner follows the mouse, the opposite corner stays put; past the
// picture's edge the region stops at it, and past the opposite corner it
// keeps 0.01 of the picture with the opposite sides where they were.
TEST_F(PictureRegionEditorTest, CornerHandlesResizeClampedToThePictureAndAMinimumSize)
{
    struct Case {
        const char* name;
        QPointF corner;
        QPointF to;
        QRectF expected;
    };
    const Case cases[] = {
        {"lower left out", {150, 120}, {130, 110}, {0.15, 0.1, 0.6, 0.5}},
        {"lower left past the picture", {150, 120}, {50, 50}, {0.0, 0.0, 0.75, 0.6}},
        {"lower left past the upper right", {150, 120}, {300, 200}, {0.74, 0.59, 0.01, 0.01}},
        {"lower right out", {250, 120}, {270, 110}, {0.25, 0.1, 0.6, 0.5}},
        {"lower right past the picture", {250, 120}, {350, 50}, {0.25, 0.0, 0.75, 0.6}},
        {"lower right past the upper left", {250, 120}, {100, 200}, {0.25, 0.59, 0.01, 0.01}},
        {"upper right out", {250, 160}, {270, 170}, {0.25, 0.2, 0.6, 0.5}},
        {"upper right past the picture", {250, 160}, {350, 250}, {0.25, 0.2, 0.75, 0.8}},
        {"upper right past the lower left", {250, 160}, {50, 50}, {0.25, 0.2, 0.01, 0.01}},
        {"upper left out", {150, 160}, {130, 170}, {0.15, 0.2, 0.6, 0.5}},
        {"upper left past the picture", {150, 160}, {50, 250}, {0.0, 0.2, 0.75, 0.8}},
        {"upper left past the lower right", {150, 160}, {300, 50}, {0.74, 0.2, 0.01, 0.01}},
        // Taken a few points off the corner: the handle keeps that offset.
        {"upper right held off centre", {255, 164}, {275, 174}, {0.25, 0.2, 0.6, 0.5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        region(firstRelation)->setRect(QRectF(0.25, 0.2, 0.5, 0.4));
        drag(c.corner, {c.to});
        const QRectF stored = region(firstRelation)->rect();
        expectRect(stored, c.expected);
        EXPECT_GT(stored.width(), 0);
        EXPECT_GT(stored.height(), 0);
        EXPECT_TRUE(QRectF(0, 0, 1, 1).adjusted(-1e-9, -1e-9, 1e-9, 1e-9).contains(stored));
    }
}

// A drag of many steps is one undo step; without a selection a drag changes nothing.
TEST_F(PictureRegionEditorTest, ADragUndoesAsOneStepAndNeedsASelection)
{
    drag(QPointF(200, 140), {{205, 142}, {210, 144}, {220, 150}});
    expectRect(region(firstRelation)->rect(), QRectF(0.35, 0.3, 0.5, 0.4));
    undo.undo();
    expectRect(region(firstRelation)->rect(), QRectF(0.25, 0.2, 0.5, 0.4));
    EXPECT_FALSE(undo.canUndo());

    drag(QPointF(120, 140), {{200, 140}, {220, 150}}); // pressed beside every region
    EXPECT_EQ(view->selectedAssignment(), nullptr);
    expectRect(region(firstRelation)->rect(), QRectF(0.25, 0.2, 0.5, 0.4));
    expectRect(region(secondRelation)->rect(), QRectF(0.8, 0.7, 0.15, 0.2));
}

// Delete (backspace or the forward Delete key) removes only the selected
// region, in one undo step; the record and its link to the picture stay.
TEST_F(PictureRegionEditorTest, DeleteRemovesTheSelectedRegionOnly)
{
    for (int qtKey : {int(Qt::Key_Backspace), int(Qt::Key_Delete)}) {
        SCOPED_TRACE(qtKey);
        click(QPointF(200, 140));
        ASSERT_EQ(view->selectedAssignment(), region(firstRelation).get());
        EXPECT_TRUE(key(qtKey));
        context->processPendingChanges();
        EXPECT_FALSE(firstRelation->hasMediaRelationAssignment());
        EXPECT_EQ(view->selectedAssignment(), nullptr);
        EXPECT_FALSE(firstRelation->isDeleted());
        EXPECT_EQ(firstRelation->mediaContainer().get(), first.get());
        EXPECT_EQ(picture->mediaContainerRelations().size(), 2);
        expectRect(region(secondRelation)->rect(), QRectF(0.8, 0.7, 0.15, 0.2));

        undo.undo();
        context->processPendingChanges();
        ASSERT_TRUE(firstRelation->hasMediaRelationAssignment());
        expectRect(region(firstRelation)->rect(), QRectF(0.25, 0.2, 0.5, 0.4));
    }

    // Without a selection nothing is removed; other keys go on.
    click(QPointF(120, 140));
    key(Qt::Key_Backspace);
    EXPECT_TRUE(firstRelation->hasMediaRelationAssignment());
    EXPECT_TRUE(secondRelation->hasMediaRelationAssignment());
    click(QPointF(200, 140));
    EXPECT_FALSE(key(Qt::Key_A));
    EXPECT_TRUE(firstRelation->hasMediaRelationAssignment());
}

// Selecting and dragging repaint the region's neighbourhood (handles and
// label included), not the whole picture.
TEST_F(PictureRegionEditorTest, SelectionAndDragsRepaintOnlyTheNeighbourhood)
{
    PaintCounter counter;
    view->installEventFilter(&counter);
    QCoreApplication::processEvents();
    const auto widgetRect = [&](const QRectF& r) {
        return QRectF(view->widgetPointFromBounds(r.topLeft()), view->widgetPointFromBounds(r.bottomRight()))
            .normalized()
            .toAlignedRect();
    };
    const QRect whole = view->rect();

    counter.painted = QRegion();
    press(QPointF(200, 140));
    QCoreApplication::processEvents();
    // The region (150, 120, 100, 40) with its handles and label.
    const QRect before = widgetRect(QRectF(140, 90, 120, 100));
    EXPECT_TRUE(counter.painted.contains(before));
    EXPECT_LT(counter.painted.boundingRect().width() * counter.painted.boundingRect().height(),
              whole.width() * whole.height() / 2);

    counter.painted = QRegion();
    dragTo(QPointF(220, 150)); // the region moves to (170, 130, 100, 40)
    QCoreApplication::processEvents();
    EXPECT_TRUE(counter.painted.contains(before));
    EXPECT_TRUE(counter.painted.contains(widgetRect(QRectF(160, 100, 120, 100))));
    EXPECT_LT(counter.painted.boundingRect().width() * counter.painted.boundingRect().height(),
              whole.width() * whole.height() / 2);
    release(QPointF(220, 150));
}

// The view repaints when a region is switched on or off, moved by undo, or a
// record starts showing the picture, and reloads a replaced picture.
TEST_F(PictureRegionEditorTest, ModelChangesRedrawAndReload)
{
    PaintCounter counter;
    view->installEventFilter(&counter);
    const auto paintsAfter = [&](const std::function<void()>& change) {
        QCoreApplication::processEvents();
        counter.paints = 0;
        change();
        context->processPendingChanges();
        QCoreApplication::processEvents();
        return counter.paints;
    };
    const QRectF firstOnScreen(150, 120, 100, 40);

    EXPECT_GT(whitePixelsIn(render(), firstOnScreen.adjusted(-3, -3, 3, 3)), 50);
    EXPECT_GT(paintsAfter([&] { firstRelation->setHasMediaRelationAssignment(false); }), 0);
    EXPECT_EQ(whitePixelsIn(render(), firstOnScreen.adjusted(-3, -3, 3, 3)), 0);
    EXPECT_GT(paintsAfter([&] { undo.undo(); }), 0);
    EXPECT_GT(whitePixelsIn(render(), firstOnScreen.adjusted(-3, -3, 3, 3)), 50);
    EXPECT_GT(paintsAfter([&] { region(firstRelation)->setRect(QRectF(0.0, 0.0, 0.2, 0.2)); }), 0);

    // A third record shows the picture: its region is watched, drawn and hit.
    Platform::Ref<Person> third = person("Ilse", "Brandt");
    MediaRelationRef thirdRelation;
    EXPECT_GT(paintsAfter([&] { thirdRelation = MediaContainer::addMedia(third.get(), picture.get()); }), 0);
    EXPECT_EQ(view->mediaRelationsRegisteredForObserving().size(), 3);
    EXPECT_GT(paintsAfter([&] { thirdRelation->setHasMediaRelationAssignment(true); }), 0);
    const QRectF thirdOnScreen(150, 125, 100, 50); // the middle half of the picture
    expectRect(view->rectForMediaRelatationAssignment(region(thirdRelation).get()), thirdOnScreen);
    EXPECT_GT(whitePixelsIn(render(), thirdOnScreen.adjusted(-3, -3, 3, 3)), 50);
    click(QPointF(200, 150));
    EXPECT_EQ(view->selectedAssignment(), region(thirdRelation).get());

    // A new picture: the regions keep their normalised rectangles on it.
    paintsAfter([&] { picture->setPictureData(greyPNG(100, 50, QColor(40, 60, 200))); });
    EXPECT_EQ(view->image().size(), QSize(100, 50));
    expectRect(view->pictureRect(), QRectF(150, 125, 100, 50));
    expectRect(region(thirdRelation)->rect(), QRectF(0.25, 0.25, 0.5, 0.5));
    EXPECT_EQ(pixelAt(render(), QPointF(200, 130)), QColor(40, 60, 200));
}

// The label needs 32 points of width; zooming in brings it back.
TEST_F(PictureRegionEditorTest, NarrowRegionsHaveNoLabelUntilZoomedIn)
{
    const auto labelShown = [&](const MediaRelationRef& relation) {
        const QRectF r = view->rectForMediaRelatationAssignment(region(relation).get());
        const QColor c = pixelAt(render(), QPointF(r.center().x(), r.top() + r.height() + 8 + 2));
        return c.red() < 100; // the half-black box over the grey picture
    };
    region(secondRelation)->setRect(QRectF(0.4, 0.1, 0.15, 0.2)); // 30 points wide at scaling 1
    EXPECT_TRUE(labelShown(firstRelation));
    EXPECT_FALSE(labelShown(secondRelation));
    view->setScaling(2);
    EXPECT_TRUE(labelShown(secondRelation));
}

TEST_F(PictureRegionEditorTest, ZoomClampsFitsAndKeepsTheCentre)
{
    view->setScaling(100);
    EXPECT_EQ(view->scaling(), ImageView::maximumScaling);
    view->setScaling(0.001);
    EXPECT_EQ(view->scaling(), ImageView::minimumScaling);
    EXPECT_EQ(view->frameSize(), scrollView->contentSize()); // never smaller than the visible area

    // Fitted: 95 percent of the tighter side, refitted while the pane is resized.
    view->scaleToFit();
    EXPECT_NEAR(view->scaling(), 0.95 * 2.0, 1e-6);
    EXPECT_TRUE(view->isScaleToFit());
    scrollView->setFrameSize(QSizeF(200, 300));
    EXPECT_NEAR(view->scaling(), 0.95 * 1.0, 1e-6);
    EXPECT_EQ(view->frameSize(), scrollView->contentSize());

    // An explicit zoom leaves fit mode: resizing then keeps the scaling.
    scrollView->setFrameSize(QSizeF(400, 300));
    view->setScaling(4);
    EXPECT_FALSE(view->isScaleToFit());
    EXPECT_EQ(view->frameSize(), QSizeF(800, 400));
    const QRectF visible = scrollView->contentView()->bounds();
    const QPointF centre = visible.center();
    view->setScaling(8);
    const QRectF after = scrollView->contentView()->bounds();
    EXPECT_NEAR(after.center().x(), centre.x() * 2, 1.0);
    EXPECT_NEAR(after.center().y(), centre.y() * 2, 1.0);
    scrollView->setFrameSize(QSizeF(300, 200));
    EXPECT_EQ(view->scaling(), 8);
    // Regions follow the zoom.
    expectRect(view->rectForMediaRelatationAssignment(region(firstRelation).get()),
              QRectF(0.25 * 1600, 0.2 * 800, 0.5 * 1600, 0.4 * 800));
}

} // namespace PictureRegionEditorTestFile
