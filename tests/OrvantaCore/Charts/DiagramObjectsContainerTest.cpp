/*
 * Checks how a container of chart objects keeps its objects, reports changes, orders by z and lays
 * the chart out on printed pages, and how line, text and block objects measure and draw
 * themselves. Delegates write what they hear into a string list, so a test compares the number and
 * order of reports as well as their content. Frames are in a space with y pointing up, so a
 * rectangle's y is its bottom edge, while the rows of a drawn image run from the top down. Zoom
 * and contents scale enter when an object is given a layer and drawn into it, and the tests
 * compute those sizes by hand.
 */
#include "OrvantaCore/Charts/BaseDiagramObjectLayer.h"
#include "OrvantaCore/Charts/DiagramLineObject.h"
#include "OrvantaCore/Charts/DiagramObjectsContainer.h"
#include "OrvantaCore/Charts/DiagramTextObject.h"
#include "Platform/UI/GraphicsContext.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <memory>

namespace DiagramObjectsContainerTestFile {

// Writes what it hears into a shared log, prefixed by its name.
class RecordingDelegate : public QObject, public DiagramObjectsContainerDelegateProtocol {
public:
    // The log is borrowed: the test declares it before the delegate, so that it is still there for
    // a late report.
    RecordingDelegate(QString name, QStringList* log) : name_(std::move(name)), log_(log) {}
    void objectsPropertiesDidChange(DiagramObjectsContainer*) override { *log_ << name_ + QStringLiteral(" changed"); }
    // Asks the object for its kind during the call, so the container has to report a removal while
    // the object is still alive.
    void objectHasBeenDeleted(BaseDiagramObject* object) override
    {
        *log_ << name_ + QStringLiteral(" deleted ") + object->diagramObjectKind();
    }
    void printInfoDidChange() override { *log_ << name_ + QStringLiteral(" print info"); }

private:
    QString name_;
    QStringList* log_;
};

// A plain rectangle: its lower half filled red, its upper half left clear,
// counting how often it is drawn.
class BlockObject : public BaseDiagramObject {
public:
    QString diagramObjectKind() const override { return QStringLiteral("block"); }
    // The fill starts at the object's own origin, not at its frame's position, and ignores the
    // zoom, so the caller must have set up the context for both. Half the height from y = 0 is the
    // lower half because y points up.
    void drawObjectWithMode(int mode, double zoomFactor, Platform::GraphicsContext& context) override
    {
        ++draws;
        lastMode = mode;
        lastZoom = zoomFactor;
        context.painter()->fillRect(QRectF(0, 0, frame().width(), frame().height() / 2), Qt::red);
    }
    int draws = 0;
    int lastMode = 0;
    double lastZoom = 0;
};

// The returned reference belongs to the test. Several tests rely on it to look at an object after
// its container has let it go.
Platform::Ref<BlockObject> block(const QRectF& frame, double z = 0)
{
    auto object = Platform::make<BlockObject>();
    object->setFrame(frame);
    object->setZPosition(z);
    return object;
}

// A sheet of 600 by 800 points with 50-point margins: 500 by 700 printable.
Platform::PrintInfo sheet(qreal scaling = 1)
{
    Platform::PrintInfo info;
    info.setPaperSize(QSizeF(600, 800));
    info.setLeftMargin(50);
    info.setRightMargin(50);
    info.setTopMargin(50);
    info.setBottomMargin(50);
    // The scaling counts when the chart is spread over multiple pages; a single page works out its
    // own factor. At 2 a page covers 250 by 350 units of the chart, at 0.5 it covers 1000 by 1400.
    info.setScalingFactor(scaling);
    return info;
}

} // namespace DiagramObjectsContainerTestFile

using namespace DiagramObjectsContainerTestFile;

TEST(DiagramObjectsContainer, ChangeBracketsNestAndReportOnceAtTheOutermostEnd)
{
    QStringList log;
    RecordingDelegate delegate(QStringLiteral("d"), &log);
    auto container = DiagramObjectsContainer::container();
    container->addDelegate(&delegate);

    container->beginChanges();
    container->beginChanges();
    auto object = block(QRectF(0, 0, 10, 10));
    // Adding and moving are two changes inside two open brackets. Both are held back and become
    // the single report of the outermost end.
    container->addDiagramObject(object.get());
    object->moveBy(5, 5);
    container->endChanges();
    EXPECT_TRUE(log.isEmpty()) << "an inner end reports nothing";
    EXPECT_TRUE(container->isChanging());
    container->endChanges();
    EXPECT_EQ(log, QStringList{QStringLiteral("d changed")});
    EXPECT_FALSE(container->isChanging());

    // A bracket with no change still reports, once.
    log.clear();
    container->beginChanges();
    container->endChanges();
    EXPECT_EQ(log, QStringList{QStringLiteral("d changed")});

    // Outside a bracket every change reports at once; an end without a begin
    // neither reports nor leaves the container changing.
    log.clear();
    object->moveBy(1, 0);
    object->setZPosition(4);
    // The two entries expected below come from the move and the new z. This unmatched end must add
    // no third one, and must not push the nesting count below zero, or a later begin would not
    // open a bracket.
    container->endChanges();
    EXPECT_EQ(log, (QStringList{QStringLiteral("d changed"), QStringLiteral("d changed")}));
    EXPECT_FALSE(container->isChanging());

    // Setting what is already there is no change.
    log.clear();
    // The z is already 4 from the block above, so both setters get equal values and have to notice
    // it by comparing.
    object->setFrame(object->frame());
    object->setZPosition(4);
    EXPECT_TRUE(log.isEmpty());
}

TEST(DiagramObjectsContainer, DelegatesAreKeptOnceAndForgottenWhenRemovedOrDestroyed)
{
    QStringList log;
    auto container = DiagramObjectsContainer::container();
    RecordingDelegate first(QStringLiteral("first"), &log);
    auto second = std::make_unique<RecordingDelegate>(QStringLiteral("second"), &log);
    QObject stranger; // adopts no protocol: ignored
    container->addDelegate(&first);
    // Were the second registration kept, the bracket below would log "first changed" twice.
    container->addDelegate(&first);
    container->addDelegate(second.get());
    container->addDelegate(&stranger);
    container->addDelegate(nullptr);

    container->beginChanges();
    container->endChanges();
    EXPECT_EQ(log, (QStringList{QStringLiteral("first changed"), QStringLiteral("second changed")}));

    log.clear();
    // Destroyed while still registered, without removeDelegate. The container has to notice this
    // itself, or the next report would go through a dangling pointer.
    second.reset();
    container->setPrintInfo(sheet(2));
    EXPECT_EQ(log, QStringList{QStringLiteral("first print info")}) << "a destroyed delegate is skipped";

    log.clear();
    container->removeDelegate(&first);
    // Both this switch to multiple pages and the bracket after it would be reported to a
    // registered delegate, so an empty log shows that the removal worked.
    container->setPrintToMultiplePages(true);
    container->beginChanges();
    container->endChanges();
    EXPECT_TRUE(log.isEmpty());
}

TEST(DiagramObjectsContainer, PageSetupChangesAreReportedOnlyWhenSomethingChanges)
{
    QStringList log;
    RecordingDelegate delegate(QStringLiteral("d"), &log);
    auto container = DiagramObjectsContainer::container();
    container->addDelegate(&delegate);
    container->setPrintInfo(sheet());
    container->setPrintInfo(sheet());
    container->setPrintToMultiplePages(true);
    container->setPrintToMultiplePages(true);
    // Four calls give two entries: the first sheet and the first switch to multiple pages. Page
    // setup goes through printInfoDidChange, so no "d changed" appears.
    EXPECT_EQ(log, (QStringList{QStringLiteral("d print info"), QStringLiteral("d print info")}));
    EXPECT_EQ(container->printInfo(), sheet());
    EXPECT_TRUE(container->printToMultiplePages());
}

TEST(DiagramObjectsContainer, RemovingObjectsTellsDelegatesAndReleasesTheObjects)
{
    QStringList log;
    RecordingDelegate delegate(QStringLiteral("d"), &log);
    auto container = DiagramObjectsContainer::container();
    auto line = DiagramLineObject::lineFromPoint(QPointF(0, 0), QPointF(10, 0));
    auto text = DiagramTextObject::textObject(QStringLiteral("Title"), QRectF(0, 20, 100, 30));
    container->addDiagramObject(line.get());
    container->addDiagramObject(text.get());
    container->addDiagramObject(line.get()); // already there
    ASSERT_EQ(container->objects().size(), 2);
    // Registered after the objects were added, so the log starts with the removal.
    container->addDelegate(&delegate);

    // The object's layer leaves the view with it.
    auto host = Platform::Layer::layer();
    // Asking for the layer creates it; it is put into a host here to stand in for a view.
    host->addSublayer(line->layerForZoomFactor(1));
    container->removeDiagramObject(line.get());
    // The deletion is reported before the general change, so a delegate can drop what it holds for
    // the object before it looks at the container again.
    EXPECT_EQ(log, (QStringList{QStringLiteral("d deleted diagramLineObject"), QStringLiteral("d changed")}));
    EXPECT_EQ(line->container(), nullptr);
    EXPECT_TRUE(host->sublayers().isEmpty());
    ASSERT_EQ(container->objects().size(), 1);

    // An object not in the container changes nothing; a change to a removed
    // object is not the container's.
    log.clear();
    container->removeDiagramObject(line.get());
    line->moveBy(3, 3);
    EXPECT_TRUE(log.isEmpty());

    // Moving an object into another container takes it out of this one.
    auto other = DiagramObjectsContainer::container();
    // The delegate listens to the first container, not to this one, so the log shows the removal
    // that adding elsewhere causes and nothing of the addition itself.
    other->addDiagramObject(text.get());
    EXPECT_EQ(log, (QStringList{QStringLiteral("d deleted diagramTextObject"), QStringLiteral("d changed")}));
    EXPECT_TRUE(container->objects().isEmpty());
    EXPECT_EQ(text->container(), other.get());

    log.clear();
    other->addDiagramObject(line.get());
    other->addDelegate(&delegate);
    other->removeAllObjects();
    // Objects are reported in the order they were added, text before line, and the whole removal
    // ends in one change report rather than one for each object.
    EXPECT_EQ(log, (QStringList{QStringLiteral("d deleted diagramTextObject"), QStringLiteral("d deleted diagramLineObject"),
                                QStringLiteral("d changed")}));
    EXPECT_EQ(text->container(), nullptr);

    // Objects outliving their container do not point back to it.
    auto last = block(QRectF(0, 0, 1, 1));
    {
        // The container dies at the end of this block while the test's reference keeps the object
        // alive, so the container must clear the object's back pointer as it goes.
        auto shortLived = DiagramObjectsContainer::container();
        shortLived->addDiagramObject(last.get());
    }
    EXPECT_EQ(last->container(), nullptr);
    last->moveBy(1, 1); // must not reach the destroyed container
}

TEST(DiagramObjectsContainer, ZOrderIsStableAndFrontAndBackGoPastTheOthers)
{
    auto container = DiagramObjectsContainer::container();
    auto a = block(QRectF(0, 0, 1, 1), 2);
    auto b = block(QRectF(0, 0, 1, 1), 1);
    auto c = block(QRectF(0, 0, 1, 1), 2);
    auto d = block(QRectF(0, 0, 1, 1), 1);
    for (auto* o : {a.get(), b.get(), c.get(), d.get()}) container->addDiagramObject(o);
    // Sorted by z, with equal values in the order of adding: b and d share 1, a and c share 2. An
    // unstable sort could swap such pairs and make overlapping objects change places.
    EXPECT_EQ(container->zOrderedObjects(), (QList<BaseDiagramObject*>{b.get(), d.get(), a.get(), c.get()}));

    // Fetched before the z changes, so the check below proves that an existing layer is updated
    // and not just a newly made one.
    BaseDiagramObjectLayer* layer = b->layerForZoomFactor(1);
    // The highest z among the others is 2, so b gets 2 + 1 = 3.
    container->bringObjectToFront(b.get());
    EXPECT_EQ(b->zPosition(), 3);
    EXPECT_EQ(layer->zPosition(), 3) << "the layer follows the object's z";
    // The lowest z among the others is now d's 1, so c gets 1 - 1 = 0. The order becomes c 0, d 1,
    // a 2, b 3.
    container->sendObjectToBack(c.get());
    EXPECT_EQ(c->zPosition(), 0);
    EXPECT_EQ(container->zOrderedObjects(), (QList<BaseDiagramObject*>{c.get(), d.get(), a.get(), b.get()}));

    // The only object keeps its z; an object of another container is not moved.
    auto lone = DiagramObjectsContainer::container();
    auto single = block(QRectF(0, 0, 1, 1), 7);
    lone->addDiagramObject(single.get());
    lone->bringObjectToFront(single.get());
    lone->sendObjectToBack(single.get());
    // The object a belongs to the first container. Were its membership not checked, it would be
    // lifted past the single object to 8.
    lone->bringObjectToFront(a.get());
    EXPECT_EQ(single->zPosition(), 7);
    EXPECT_EQ(a->zPosition(), 2);
}

TEST(DiagramObjectsContainer, BoundsCoverEveryFrameAndMovesKeepTheShape)
{
    QStringList log;
    RecordingDelegate delegate(QStringLiteral("d"), &log);
    auto container = DiagramObjectsContainer::container();
    EXPECT_EQ(container->boundsForAllObjects(), QRectF());
    // A vertical line has no width but still belongs to the chart.
    auto line = DiagramLineObject::lineFromPoint(QPointF(-40, 10), QPointF(-40, 30));
    line->setStyle(QVariantMap{{QStringLiteral("lineWidth"), 0.0}});
    auto box = block(QRectF(10, 20, 30, 40));
    // An empty frame at a point still has to count. QRectF::united ignores a rectangle with
    // neither width nor height, so bounds built with it would miss this object, which alone sets
    // the right edge 300 and the lower edge -100.
    auto far = block(QRectF(300, -100, 0, 0));
    container->addDiagramObject(line.get());
    container->addDiagramObject(box.get());
    container->addDiagramObject(far.get());
    container->addDelegate(&delegate);
    const QRectF lineFrame = line->frame();
    // The left edge comes from the line, the upper edge 60 from the box (20 + 40), the other two
    // from the empty frame. The line's own frame is used because even a hairline's frame may be
    // slightly wider than its points.
    EXPECT_EQ(container->boundsForAllObjects(), QRectF(QPointF(lineFrame.left(), -100), QPointF(300, 60)));

    const QRectF before = container->boundsForAllObjects();
    // Every object is shifted by the negative of the bounds' centre. Three objects move, yet the
    // log below holds one entry, so the moves have to share a bracket.
    container->centerAllObjects();
    const QRectF centred = container->boundsForAllObjects();
    EXPECT_NEAR(centred.center().x(), 0, 1e-9);
    EXPECT_NEAR(centred.center().y(), 0, 1e-9);
    EXPECT_EQ(centred.size(), before.size());
    EXPECT_EQ(log, QStringList{QStringLiteral("d changed")}) << "one report for the whole move";
    EXPECT_EQ(line->points().first(), QPointF(-40, 10) - before.center()) << "the line's points move with it";

    container->moveAllObjectsToBottomLeft();
    const QRectF moved = container->boundsForAllObjects();
    EXPECT_NEAR(moved.x(), 0, 1e-9);
    EXPECT_NEAR(moved.y(), 0, 1e-9) << "y up: the rectangle's y is the chart's bottom";
    EXPECT_EQ(moved.size(), before.size());
    // Both moves are pure shifts, so the box's place relative to the first bounds survives them:
    // its y ends at 20 - (-100) = 120.
    EXPECT_EQ(box->frame().topLeft(), QPointF(10, 20) - before.topLeft());
}

TEST(DiagramObjectsContainer, PagesTileOrFitTheChartByThePageSetup)
{
    struct Case {
        const char* name;
        QRectF chart;        // empty: no objects
        bool multiple;
        qreal scaling;
        // Points on paper for each unit of the chart. A page therefore covers 500 / factor by 700
        // / factor units: at 0.5 that is 1000 by 1400.
        qreal factor;
        QList<QRectF> pages; // in object space, by index
        QRectF allPages;
    };
    // On one page the factor is the smallest of 1, 500 / width and 700 / height: the wide chart
    // gives 500 / 1000 = 0.5. The page is centred on the chart, so a 100 by 100 chart centred at
    // (50, 50) starts at (50 - 250, 50 - 350) = (-200, -300). On multiple pages the counts are
    // rounded up: 1200 / 500 gives 3 columns and 1000 / 700 gives 2 rows. Rows hang from the
    // chart's upper edge, so the first starts at 1000 - 700 = 300 and the second at -400.
    const QList<Case> cases = {
        // One page: a small chart is not enlarged; the page is centred on it.
        {"small chart on one page", QRectF(0, 0, 100, 100), false, 1, 1, {QRectF(-200, -300, 500, 700)}, QRectF(-200, -300, 500, 700)},
        {"wide chart shrinks to the width", QRectF(0, 0, 1000, 700), false, 1, 0.5, {QRectF(0, -350, 1000, 1400)}, QRectF(0, -350, 1000, 1400)},
        {"tall chart shrinks to the height", QRectF(0, 0, 250, 1400), false, 1, 0.5, {QRectF(-375, 0, 1000, 1400)}, QRectF(-375, 0, 1000, 1400)},
        {"one page ignores the scaling", QRectF(0, 0, 100, 100), false, 3, 1, {QRectF(-200, -300, 500, 700)}, QRectF(-200, -300, 500, 700)},
        {"empty chart is one page round the origin", QRectF(), false, 1, 1, {QRectF(-250, -350, 500, 700)}, QRectF(-250, -350, 500, 700)},
        // Multiple pages: rows from the top, left to right.
        {"three by two pages",
         QRectF(0, 0, 1200, 1000),
         true,
         1,
         1,
         {QRectF(0, 300, 500, 700), QRectF(500, 300, 500, 700), QRectF(1000, 300, 500, 700), QRectF(0, -400, 500, 700),
          QRectF(500, -400, 500, 700), QRectF(1000, -400, 500, 700)},
         QRectF(0, -400, 1500, 1400)},
        {"an exact fit needs no further page",
         QRectF(100, 100, 500, 700),
         true,
         2,
         2,
         {QRectF(100, 450, 250, 350), QRectF(350, 450, 250, 350), QRectF(100, 100, 250, 350), QRectF(350, 100, 250, 350)},
         QRectF(100, 100, 500, 700)},
        {"a smaller scaling takes fewer pages",
         QRectF(-600, -500, 1200, 1000),
         true,
         0.5,
         0.5,
         {QRectF(-600, -900, 1000, 1400), QRectF(400, -900, 1000, 1400)},
         QRectF(-600, -900, 2000, 1400)},
        {"empty chart on multiple pages", QRectF(), true, 1, 1, {QRectF(0, -700, 500, 700)}, QRectF(0, -700, 500, 700)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto container = DiagramObjectsContainer::container();
        container->setPrintInfo(sheet(c.scaling));
        container->setPrintToMultiplePages(c.multiple);
        if (!c.chart.isEmpty()) {
            // Two objects spanning the chart's corners.
            auto lowerLeft = block(QRectF(c.chart.topLeft(), QSizeF(10, 10)));
            // With y up, bottomRight() is the upper right corner, the one with the largest x and
            // y. Taking off the block's size of 10 makes its far corner land exactly on the
            // chart's edge.
            auto upperRight = block(QRectF(c.chart.bottomRight() - QPointF(10, 10), QSizeF(10, 10)));
            // The test's references end with this block while the checks below still need the
            // objects, so the container has to hold its own.
            container->addDiagramObject(lowerLeft.get());
            container->addDiagramObject(upperRight.get());
        }
        EXPECT_DOUBLE_EQ(container->perPageScalingFactor(), c.factor);
        // Asserted, not just expected, because the loop below compares page by page and means
        // nothing if the counts differ.
        ASSERT_EQ(container->requiredPagesCount(), c.pages.size());
        for (int i = 0; i < c.pages.size(); ++i) EXPECT_EQ(container->rectOfPageAtIndex(i), c.pages.at(i)) << "page " << i;
        EXPECT_EQ(container->boundsForAllPages(), c.allPages);
        // One past the last page and -1 both give an empty rectangle, so a caller may ask for a
        // page out of range.
        EXPECT_EQ(container->rectOfPageAtIndex(int(c.pages.size())), QRectF());
        EXPECT_EQ(container->rectOfPageAtIndex(-1), QRectF());
        if (!c.chart.isEmpty()) {
            EXPECT_TRUE(c.allPages.contains(container->boundsForAllObjects()));
        }
        // A page holds the printable area at the scaling.
        EXPECT_EQ(container->pageSizeInObjectSpace() * c.factor, QSizeF(500, 700));
    }
}

TEST(DiagramObjectsContainer, ObjectLayersFollowTheZoomAndDrawOncePerZoomAndScale)
{
    auto object = block(QRectF(10, 20, 40, 30));
    // The layer is made on first request; existingLayer looks without making one.
    EXPECT_EQ(object->existingLayer(), nullptr);
    BaseDiagramObjectLayer* layer = object->layerForZoomFactor(2);
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->diagramObject(), object.get());
    EXPECT_EQ(layer->frame(), QRectF(20, 40, 80, 60));
    EXPECT_EQ(object->layerForZoomFactor(0), layer) << "zoom 0 keeps the layer and its zoom";
    EXPECT_EQ(object->currentZoomFactor(), 2);
    EXPECT_EQ(object->boundsForZoomFactor(0), QRectF(20, 40, 80, 60));
    // Bounds can be asked for at another zoom without switching to it: 10, 20, 40, 30 halved. The
    // layer stays at zoom 2.
    EXPECT_EQ(object->boundsForZoomFactor(0.5), QRectF(5, 10, 20, 15));
    // The transform moves by the frame's origin (10, 20) and leaves out the zoom of 2, otherwise
    // the point would land at (22, 42).
    EXPECT_EQ(object->affineTransformForViewDrawing().map(QPointF(1, 1)), QPointF(11, 21));

    // Drawn at zoom × contents scale, upright: the red lower half is at the
    // image's bottom.
    layer->setContentsScale(2);
    object->displayLayer();
    ASSERT_TRUE(layer->hasDrawnContents());
    QImage image = layer->contents();
    // Frame size times zoom times contents scale: 40 × 2 × 2 = 160 and 30 × 2 × 2 = 120. The red
    // half fills rows 60 to 119, so row 110 is red and row 10 is clear.
    EXPECT_EQ(image.size(), QSize(160, 120));
    EXPECT_EQ(object->lastMode, int(DiagramDrawingModeScreen));
    EXPECT_EQ(object->lastZoom, 2);
    EXPECT_EQ(QColor(image.pixel(80, 110)), QColor(Qt::red));
    EXPECT_EQ(qAlpha(image.pixel(80, 10)), 0);

    object->displayLayer();
    EXPECT_EQ(object->draws, 1) << "already drawn for this zoom and scale";
    object->moveBy(5, 0);
    object->displayLayer();
    EXPECT_EQ(object->draws, 1) << "moving does not redraw";
    // The move of 5 is scaled by the zoom: (10 + 5) × 2 = 30. The pixels stay valid because
    // drawing does not depend on the position.
    EXPECT_EQ(layer->frame(), QRectF(30, 40, 80, 60));

    layer->setContentsScale(1);
    object->displayLayer();
    EXPECT_EQ(object->draws, 2);
    EXPECT_EQ(layer->contents().size(), QSize(80, 60));

    // A new zoom changes the frame at once but leaves the drawing to the next displayLayer, which
    // then counts as the third.
    object->layerForZoomFactor(1);
    EXPECT_EQ(layer->frame(), QRectF(15, 20, 40, 30));
    object->displayLayer();
    EXPECT_EQ(object->draws, 3);

    // A changed object on screen is drawn again at once; one discarded is
    // drawn only when shown again.
    object->objectPropertiesDidChange();
    EXPECT_EQ(object->draws, 4);
    object->discardLayerContents();
    EXPECT_TRUE(layer->contents().isNull());
    EXPECT_FALSE(layer->hasDrawnContents());
    // With the contents discarded the object counts as off screen, so the change is not drawn and
    // costs nothing until the next displayLayer.
    object->objectPropertiesDidChange();
    EXPECT_EQ(object->draws, 4);
    object->displayLayer();
    EXPECT_EQ(object->draws, 5);

    // The layer outlives its object in a view without drawing a dead object.
    Platform::Ref<BaseDiagramObjectLayer> kept(layer);
    auto host = Platform::Layer::layer();
    host->addSublayer(layer);
    // Drops the last reference to the object. Its end must clear the layer's back pointer and take
    // the layer out of the host, while the reference in kept holds the layer itself.
    object = nullptr;
    EXPECT_EQ(kept->diagramObject(), nullptr);
    EXPECT_TRUE(host->sublayers().isEmpty());
    kept->invalidateContents();
    // The contents were just invalidated, so this would normally draw; with no object behind the
    // layer it has to do nothing.
    kept->display();
}

TEST(DiagramObjectsContainer, ObjectLayersMoveWithoutAnimationAndFindTheirView)
{
    // Derives from QObject as well as the protocol, which lets the layer notice the view's
    // destruction.
    struct View : QObject, BaseDiagramObjectLayerViewProtocol {
        QRectF currentlyVisibleRectForDiagramObjectLayer(BaseDiagramObjectLayer*) override { return QRectF(0, 0, 10, 10); }
        QRectF onScreenRectOfDiagramObjectLayer(BaseDiagramObjectLayer*) override { return {}; }
    };
    auto object = block(QRectF(0, 0, 10, 10));
    BaseDiagramObjectLayer* layer = object->layerForZoomFactor(1);
    // A null action turns off the implicit animation for that key. Without it a dragged or zoomed
    // object would glide after the pointer instead of staying with it.
    EXPECT_TRUE(Platform::Layer::isNullAction(layer->actionForKey(QStringLiteral("position"))));
    EXPECT_TRUE(Platform::Layer::isNullAction(layer->actionForKey(QStringLiteral("bounds"))));
    EXPECT_TRUE(Platform::Layer::isNullAction(layer->actionForKey(QStringLiteral("zPosition"))));
    EXPECT_FALSE(Platform::Layer::isNullAction(layer->actionForKey(QStringLiteral("shadowOpacity"))))
        << "a hover shadow fades in";
    EXPECT_EQ(layer->diagramLayerView(), nullptr);
    auto view = std::make_unique<View>();
    layer->setDiagramLayerView(view.get());
    ASSERT_NE(layer->diagramLayerView(), nullptr);
    EXPECT_EQ(layer->diagramLayerView()->currentlyVisibleRectForDiagramObjectLayer(layer), QRectF(0, 0, 10, 10));
    // The layer does not own its view, so its pointer must turn null when the view goes.
    view.reset();
    EXPECT_EQ(layer->diagramLayerView(), nullptr);
}

TEST(DiagramLineObject, PointsLiveInTheFrameWhichTheLineWidthGrows)
{
    auto line = DiagramLineObject::lineThroughPoints({QPointF(0, 100), QPointF(0, 50), QPointF(80, 50)});
    line->setStyle(QVariantMap{{QStringLiteral("lineWidth"), 4.0}});
    // The points span (0, 50) to (80, 100). Half the width of 4 is added on each side, which gives
    // -2, 48 and a size of 84 by 54.
    EXPECT_EQ(line->frame(), QRectF(-2, 48, 84, 54)) << "the style set after the points still grows the frame";
    line->moveBy(10, -10);
    EXPECT_EQ(line->points(), (QList<QPointF>{QPointF(10, 90), QPointF(10, 40), QPointF(90, 40)}));

    // A straight line keeps an area even with a hairline.
    auto flat = DiagramLineObject::lineFromPoint(QPointF(0, 0), QPointF(50, 0));
    flat->setStyle(QVariantMap{{QStringLiteral("lineWidth"), 0.0}});
    EXPECT_GT(flat->frame().height(), 0);
    // The area given to the flat frame must not shift the points, which are expected back exactly
    // as they were set.
    EXPECT_EQ(flat->points(), (QList<QPointF>{QPointF(0, 0), QPointF(50, 0)}));

    // Points in a container: a change reports.
    QStringList log;
    RecordingDelegate delegate(QStringLiteral("d"), &log);
    auto container = DiagramObjectsContainer::container();
    container->addDiagramObject(flat.get());
    container->addDelegate(&delegate);
    flat->setPoints({QPointF(0, 0), QPointF(0, 50)});
    EXPECT_EQ(log, QStringList{QStringLiteral("d changed")});
}

TEST(DiagramLineObject, DrawsItsPolylineInTheStyleColourInItsOwnSpace)
{
    auto line = DiagramLineObject::lineThroughPoints({QPointF(100, 100), QPointF(100, 140), QPointF(160, 140)});
    line->setStyle(QVariantMap{{QStringLiteral("lineWidth"), 4.0}, {QStringLiteral("lineColor"), QStringLiteral("#0000ff")}});
    // The points span 60 by 40 from (100, 100), so with 2 added on each side the frame starts at
    // (98, 98) and the image is 64 by 44.
    const QSize size = line->frame().size().toSize();
    Platform::ImageFocus focus(size);
    line->drawObjectWithMode(DiagramDrawingModeOutput, 1, focus.context());
    const QImage image = focus.image();
    // Own space: the first point (100, 100) is at the frame's bottom left
    // corner plus half the width; image rows run top down.
    const auto at = [&image](qreal x, qreal y) { return QColor(image.pixel(int(x), image.height() - 1 - int(y))); };
    // The vertical leg runs along x = 100 - 98 = 2 and the horizontal one along y = 140 - 98 = 42,
    // so each covers 2 units to either side of that.
    EXPECT_EQ(at(2, 5), QColor(Qt::blue)) << "vertical leg";
    EXPECT_EQ(at(40, 42), QColor(Qt::blue)) << "horizontal leg at the top";
    // Reads the alpha directly, because a QColor made from a pixel value drops it and a clear
    // pixel would look like solid black.
    EXPECT_EQ(qAlpha(image.pixel(40, image.height() - 1 - 5)), 0) << "inside the elbow nothing is drawn";
}

TEST(DiagramTextObject, WrapsToItsWidthAndAnswersItsKeys)
{
    auto text = DiagramTextObject::textObject(QStringLiteral("The descendants of a long line of farmers and weavers"),
                                              QRectF(10, 20, 600, 10));
    // Wide enough to keep the text on one line, so this height serves as the unit for the wrapped
    // one. The height is worked out for the given width, not for the frame's.
    const qreal oneLine = text->heightForWidth(5000);
    const qreal narrow = text->heightForWidth(120);
    EXPECT_GT(narrow, 2.5 * oneLine) << "a narrow text wraps to several lines";
    text->setFrame(QRectF(10, 20, 120, 10));
    text->sizeToFitHeight();
    // The frame's y is its lower edge, so a growing height extends upwards and leaves (10, 20) in
    // place.
    EXPECT_EQ(text->frame(), QRectF(10, 20, 120, narrow)) << "the bottom left stays";

    EXPECT_EQ(text->valueForKey(QStringLiteral("text")).toString(), text->text());
    // The value comes first and the key second.
    text->setValueForKey(QStringLiteral("A title"), QStringLiteral("text"));
    EXPECT_EQ(text->text(), QStringLiteral("A title"));
    text->setValueForKey(QStringLiteral("Serif,10"), QStringLiteral("font"));
    const qreal small = text->heightForWidth(600);
    text->setValueForKey(QStringLiteral("Serif,40"), QStringLiteral("font"));
    EXPECT_EQ(text->style().value(QStringLiteral("font")).toString(), QStringLiteral("Serif,40"));
    // The style keeps the font as the string it was given, while the key answers with a QFont; the
    // number in the string is its size in pixels.
    EXPECT_EQ(text->valueForKey(QStringLiteral("font")).value<QFont>().pixelSize(), 40);
    // The sizes differ by 30 pixels; asking for 20 leaves room for differences between installed
    // fonts.
    EXPECT_GT(text->heightForWidth(600), small + 20) << "a larger font takes more room";
    // A value out of range is accepted and ends up as 2, so callers need not check it first.
    text->setAlignment(7);
    EXPECT_EQ(text->alignment(), 2);
}

TEST(DiagramTextObject, DrawsItsTextInsideTheFrameFromTheTop)
{
    auto text = DiagramTextObject::textObject(QStringLiteral("Family"), QRectF(0, 0, 200, 100));
    text->setStyle(QVariantMap{{QStringLiteral("font"), QStringLiteral("Sans,20")}, {QStringLiteral("textColor"), QStringLiteral("#000000")}});
    text->setAlignment(0);
    Platform::ImageFocus focus(QSize(200, 100));
    text->drawObjectWithMode(DiagramDrawingModeOutput, 1, focus.context());
    const QImage image = focus.image();
    // Counts clearly inked pixels and leaves out faint antialiased edges. Image rows start at the
    // top, so y below 40 is the upper part of the frame, with room for one line at size 20.
    int inked = 0, inkedTop = 0, inkedRight = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 128) {
                ++inked;
                if (y < 40) ++inkedTop;
                if (x > 120) ++inkedRight;
            }
    // Must come first: with nothing drawn, both comparisons below would hold as 0 = 0.
    ASSERT_GT(inked, 0);
    EXPECT_EQ(inkedTop, inked) << "the text starts at the frame's top, upright";
    EXPECT_EQ(inkedRight, 0) << "left aligned";
}
