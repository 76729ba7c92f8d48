/*
 * Exercises the chart editor by feeding mouse and key events straight into the edit view and
 * checking selection, handles, frames, page sheets and notices afterwards. A fixture turns chart
 * points into view points and those into events, so each gesture takes the same steps: press,
 * drag, release. A press decides what the gesture does, either moving the selection, dragging a
 * handle or starting a rubber band, and the release ends it. Three coordinate systems meet here:
 * chart points, chart points times the zoom in the object layer, and view points. Small recording
 * helpers count the delegate calls, chart changes and selection notices that each step causes.
 */
#include "Classes/FunctionPanes/Charts/DiagramEditView.h"

#include "OrvantaCore/Charts/BaseDiagramObject.h"
#include "OrvantaCore/Charts/BaseDiagramObjectLayer.h"
#include "OrvantaCore/Charts/DiagramLineObject.h"
#include "OrvantaCore/Charts/DiagramObjectsContainer.h"
#include "Platform/Base/NotificationCenter.h"
#include "Platform/Base/RunLoop.h"
#include "Platform/UI/Events.h"
#include "Platform/UI/GraphicsContext.h"

#include "support/TestSupport.h"

#include <QPainter>
#include <gtest/gtest.h>

#include <memory>

namespace DiagramEditViewTestFile {

// A minimal chart object with a fixed frame, so tests control geometry exactly and do not depend
// on how text is laid out in a real box.
class EditBoxObject : public BaseDiagramObject {
public:
    explicit EditBoxObject(const QRectF& frame) { setFrame(frame); }
    QString diagramObjectKind() const override { return QStringLiteral("testBox"); }
    void drawObjectWithMode(int mode, double zoomFactor, Platform::GraphicsContext& context) override
    {
        Q_UNUSED(mode);
        Q_UNUSED(zoomFactor);
        // Drawing starts at the origin and uses only the size of the frame, since the context is
        // local to the object and its position in the chart does not count here.
        context.painter()->fillRect(QRectF(QPointF(0, 0), frame().size()), QColor(40, 90, 160));
    }
};

// A pane that would show a bubble on click: the editor must never ask it.
class RecordingDelegate : public QObject, public DiagramViewDelegateProtocol, public DiagramEditViewDelegateProtocol {
    Q_OBJECT
public:
    // The mouse callbacks and the key handler write to one shared log. An empty log therefore
    // proves that none of them ran, and a key leaves its characters behind, such as "key x".
    void diagramObjectHasBeenClicked(BaseDiagramObject* object) override
    {
        Q_UNUSED(object);
        log << QStringLiteral("clicked");
    }
    void mouseHasEnteredDiagramObject(BaseDiagramObject* object) override
    {
        Q_UNUSED(object);
        log << QStringLiteral("entered");
    }
    void handleKeyDownEvent(const Platform::Event& event) override { log << QStringLiteral("key ") + event.characters(); }
    QStringList log;
};

// Counts the container's change reports (one per finished bracket).
class ChangeCounter : public QObject, public DiagramObjectsContainerDelegateProtocol {
    Q_OBJECT
public:
    void objectsPropertiesDidChange(DiagramObjectsContainer* container) override
    {
        Q_UNUSED(container);
        // One drag step may move several objects and still has to arrive here once, so the number
        // of calls measures how well changes are grouped.
        ++changes;
    }
    int changes = 0;
};

// Holds an edit view inside a plain superview, with a chart that is attached only on request.
// Members are destroyed in reverse order of declaration, so the delegate, declared first, outlives
// the views that were told about it. The view is a raw pointer that the fixture never deletes, as
// it was handed to the superview.
struct EditFixture {
    EditFixture()
        : superview(std::make_unique<Platform::View>(QRectF(0, 0, 611, 411))),
          view(new DiagramEditView(QRectF(0, 0, 611, 411))),
          container(DiagramObjectsContainer::container())
    {
        superview->addSubview(view);
        view->setDelegate(&delegate);
    }
    // Returns a plain pointer whose lifetime depends on the chart. Once an object is removed from
    // the chart, a test needs its own reference to go on using it.
    EditBoxObject* add(const QRectF& frame)
    {
        auto object = Platform::make<EditBoxObject>(frame);
        container->addDiagramObject(object.get());
        return object.get();
    }
    // Attaching is a separate step so that a test can fill the chart and set stacking values
    // before the view first sees them.
    void show() { view->setObjectsContainer(container.get()); }
    // A point of the chart (zoom 1) as a point of the view.
    QPointF at(const QPointF& chartPoint) const
    {
        // Scaling comes first, because sublayers are placed at chart position times zoom. At zoom
        // 0.5 the chart point (200, 0) lies at (100, 0) in the object layer, and the layer
        // conversion does the rest.
        return inView(chartPoint * view->zoomFactor());
    }
    // A point where the object layer's sublayers lie, in the view.
    QPointF inView(const QPointF& point) const
    {
        // The object layer shifts its children with a sublayer transform. That has to be applied
        // by hand before converting to the host layer, or the events would miss their targets by
        // the size of the shift.
        Platform::Layer* layer = view->objectsContainerLayer();
        return view->hostLayer()->convertPointFromLayer(layer->sublayerTransform().map(point), layer);
    }
    QPointF centre(BaseDiagramObject* object) const { return at(object->frame().center()); }
    Platform::Event mouse(Platform::EventType type, const QPointF& point, bool shift = false) const
    {
        // Events do not carry view coordinates, so the point is converted out of the view first.
        // Helpers can then work in view points throughout.
        return Platform::Event::mouseEvent(type, view->convertPointToView(point, nullptr),
                                           shift ? Platform::EventModifierShift : 0, 0, superview.get(), 1);
    }
    void press(const QPointF& point, bool shift = false)
    {
        // The handler is called directly and no event queue is involved, so its effects can be
        // checked as soon as the call returns.
        view->mouseDown(mouse(Platform::EventType::LeftMouseDown, point, shift));
    }
    void dragTo(const QPointF& point, bool shift = false)
    {
        view->mouseDragged(mouse(Platform::EventType::LeftMouseDragged, point, shift));
    }
    void release(const QPointF& point, bool shift = false)
    {
        view->mouseUp(mouse(Platform::EventType::LeftMouseUp, point, shift));
    }
    void click(BaseDiagramObject* object, bool shift = false)
    {
        // Press and release fall on the same point with no drag between them, so a click can
        // change the selection but cannot move anything.
        press(centre(object), shift);
        release(centre(object), shift);
    }
    // A point of the view on a page sheet but on no object.
    QPointF emptyPoint() const { return at(QPointF(-60, -60)); }
    int handlesOf(BaseDiagramObject* object) const
    {
        // Counting by owner shows both missing handles and leftovers of objects that are no longer
        // selected.
        int count = 0;
        for (const auto& handle : view->handleLayers()) count += handle->diagramObject() == object;
        return count;
    }
    DiagramObjectEditHandleLayer* handle(BaseDiagramObject* object, int index) const
    {
        // The index is unique only within one object, so both the object and the index must match.
        // The result is null when the object is not selected.
        for (const auto& handle : view->handleLayers())
            if (handle->diagramObject() == object && handle->index() == index) return handle.get();
        return nullptr;
    }
    QPointF viewPointOfHandle(DiagramObjectEditHandleLayer* handle) const
    {
        // A handle's position already includes the zoom. It skips the scaling that chart points
        // need; going through at() would apply the zoom twice.
        return inView(handle->position());
    }

    RecordingDelegate delegate;
    std::unique_ptr<Platform::View> superview;
    DiagramEditView* view;
    Platform::Ref<DiagramObjectsContainer> container;
};

// Counts the notices observers of "selectedObjects" hear, before and after.
struct SelectionNotices {
    explicit SelectionNotices(DiagramEditView* view)
    {
        // With the prior option, each change is reported twice, once before and once after, so
        // equal counts mean that every announced change was also completed. The callback captures
        // this struct, which must stay where it was built.
        view->addObserver(&owner, DiagramEditView::SelectedObjectsKey, Platform::KeyValueObservingOptionPrior,
                          [this](Platform::KeyValueCoding*, const QString&, const Platform::KeyValueChange& change) {
                              (change.isPrior ? before : after)++;
                          });
    }
    QObject owner;
    int before = 0;
    int after = 0;
};


TEST(DiagramEditView, ClicksSelectAndShiftClicksToggleWithEveryChangeAnnounced)
{
    // A click names its target by position in the array of boxes, since the boxes themselves are
    // created afresh for each case.
    struct Click {
        int object;
        bool shift;
    };
    struct Case {
        const char* name;
        QList<Click> clicks;
        QList<int> selection; // in the order selected
    };
    // The clicks run in order from an empty selection. In the fourth row the list grows from {0}
    // to {0, 1}, and the shift click on 0 then leaves {1}. In the fifth the plain click falls on a
    // selected object, so both stay selected and a group can be grabbed without losing it.
    const Case cases[] = {
        {"a click selects", {{0, false}}, {0}},
        {"a click elsewhere replaces", {{0, false}, {1, false}}, {1}},
        {"shift adds", {{0, false}, {1, true}, {2, true}}, {0, 1, 2}},
        {"shift on a selected one removes it", {{0, false}, {1, true}, {0, true}}, {1}},
        {"a plain click on a selected one keeps the rest", {{0, false}, {1, true}, {0, false}}, {0, 1}},
        {"shift on the only selected one empties", {{2, false}, {2, true}}, {}},
        {"shift onto nothing selected adds", {{1, true}}, {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new fixture for each case keeps selections and notices of one row out of the next.
        EditFixture f;
        BaseDiagramObject* objects[] = {f.add(QRectF(0, 0, 100, 60)), f.add(QRectF(200, 0, 100, 60)),
                                        f.add(QRectF(400, 0, 100, 60))};
        f.show();
        SelectionNotices notices(f.view);
        for (const Click& click : c.clicks) f.click(objects[click.object], click.shift);
        QList<BaseDiagramObject*> expected;
        for (int index : c.selection) expected << objects[index];
        // The lists are compared as they stand, so the order of selection is checked along with
        // the members.
        EXPECT_EQ(f.view->selectedObjectsList(), expected);
        for (BaseDiagramObject* object : objects) {
            const bool selected = expected.contains(object);
            EXPECT_EQ(object->isEditSelected(), selected);
            // A box carries eight handles while it is selected and none otherwise, so handles must
            // come and go with the selection.
            EXPECT_EQ(f.handlesOf(object), selected ? 8 : 0);
        }
        EXPECT_EQ(f.view->handleLayers().size(), 8 * expected.size());
        // Every click changed the selection at most once, announced on both sides.
        EXPECT_EQ(notices.before, notices.after);
        EXPECT_GE(notices.after, 1);
        // The count may be lower than the number of clicks, because a plain click on an object
        // that is already selected changes nothing and need not be announced.
        EXPECT_LE(notices.after, c.clicks.size());
        EXPECT_FALSE(f.view->currentViewIsLocked());
        EXPECT_FALSE(f.view->beginDraggingCalled());
    }
}

TEST(DiagramEditView, AClickNeverReachesThePaneCallbacks)
{
    EditFixture f;
    BaseDiagramObject* box = f.add(QRectF(0, 0, 100, 60));
    f.show();
    f.click(box);
    // Double click, enter and exit are called directly on the box's layer, as these are the other
    // ways in which a pane's callbacks could be triggered.
    f.view->mouseDoubleClickInLayer(f.mouse(Platform::EventType::LeftMouseUp, f.centre(box)), box->existingLayer(),
                                    true, false);
    EXPECT_TRUE(f.view->mouseEnteredInLayer(box->existingLayer()));
    EXPECT_TRUE(box->isEditHovered());
    EXPECT_TRUE(f.view->mouseExitedInLayer(box->existingLayer()));
    EXPECT_FALSE(box->isEditHovered());
    // Entering the layer that holds all objects is not entering an object, so it is not handled
    // and nothing becomes hovered.
    EXPECT_FALSE(f.view->mouseEnteredInLayer(f.view->objectsContainerLayer()));
    EXPECT_TRUE(f.delegate.log.isEmpty()) << f.delegate.log.join(u',').toStdString();
}

TEST(DiagramEditView, TheRemainingSelectionDragsInOneChangePerStep)
{
    EditFixture f;
    BaseDiagramObject* a = f.add(QRectF(0, 0, 100, 60));
    BaseDiagramObject* b = f.add(QRectF(200, 0, 100, 60));
    BaseDiagramObject* c = f.add(QRectF(400, 0, 100, 60));
    f.show();
    f.click(a);
    f.click(b, true);
    f.click(c, true);
    // The counter is attached only after the three clicks, so it counts nothing but the drag.
    ChangeCounter counter;
    f.container->addDelegate(&counter);
    // Shift-press on a removes it; the press still drags b and c.
    const QPointF start = f.centre(a);
    const double zoom = f.view->zoomFactor();
    f.press(start, true);
    // The selection already changes on the press, before any movement, and that smaller selection
    // is the one the drag picks up.
    EXPECT_EQ(f.view->selectedObjectsList(), (QList<BaseDiagramObject*>{b, c}));
    EXPECT_TRUE(f.view->beginDraggingCalled());
    EXPECT_TRUE(f.view->currentViewIsLocked());
    f.dragTo(start + QPointF(10, 0), true);
    // Two boxes move in this step but only one change is reported, so a delegate is never told
    // about a half-moved group.
    EXPECT_EQ(counter.changes, 1);
    f.dragTo(start + QPointF(30, 20), true);
    EXPECT_EQ(counter.changes, 2);
    f.release(start + QPointF(30, 20), true);
    EXPECT_FALSE(f.view->beginDraggingCalled());
    EXPECT_FALSE(f.view->currentViewIsLocked());
    // Measured from the press, not summed over steps; view points over the zoom.
    const QPointF moved(30 / zoom, 20 / zoom);
    EXPECT_NEAR(b->frame().x(), 200 + moved.x(), 1e-6);
    EXPECT_NEAR(b->frame().y(), 0 + moved.y(), 1e-6);
    EXPECT_NEAR(c->frame().x(), 400 + moved.x(), 1e-6);
    // The box under the mouse was dropped from the selection, so it stays put although the drag
    // began on it.
    EXPECT_EQ(a->frame(), QRectF(0, 0, 100, 60));
    // The handles went along.
    EXPECT_EQ(f.handle(b, 0)->position(), b->frame().topLeft() * zoom);
    f.container->removeDelegate(&counter);
}

TEST(DiagramEditView, RestackingPutsTheGroupJustAboveOrBelowTheOthers)
{
    struct Case {
        const char* name;
        bool front;
        QList<double> z;
        QList<int> group;
        QList<double> expected;
    };
    // The group moves as one, by a single offset. In the first row the others reach up to 3 and
    // the lowest member is 0, so 4 is added and 0, 1 become 4, 5. In the third the top is 10 and
    // the lowest member -3, so 14 is added, giving 11 and 14 with the gap of 3 kept. To the back,
    // members 2 and 3 against a bottom of 0 take -4 and end at -2 and -1.
    const Case cases[] = {
        {"front: lowest member one above the top", true, {0, 1, 2, 3}, {0, 1}, {4, 5, 2, 3}},
        {"front: a group already on top comes down to one above", true, {0, 1, 5, 7}, {2, 3}, {0, 1, 2, 4}},
        {"front: gaps inside the group stay", true, {-3, 10, 0}, {0, 2}, {11, 10, 14}},
        {"front: nothing else in the chart", true, {4, 9}, {0, 1}, {4, 9}},
        {"front: an empty group", true, {4, 9}, {}, {4, 9}},
        {"back: highest member one below the bottom", false, {0, 1, 2, 3}, {2, 3}, {0, 1, -2, -1}},
        {"back: a group already below comes up to one below", false, {-10, -5, 3}, {0, 1}, {-3, 2, 3}},
        {"back: nothing else in the chart", false, {4, 9}, {0, 1}, {4, 9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditFixture f;
        QList<BaseDiagramObject*> objects;
        for (int i = 0; i < c.z.size(); ++i) {
            // Boxes 100 wide are placed 120 apart so that they do not overlap.
            objects << f.add(QRectF(i * 120, 0, 100, 60));
            objects.last()->setZPosition(c.z.at(i));
        }
        f.show();
        QList<BaseDiagramObject*> group;
        for (int index : c.group) group << objects.at(index);
        if (c.front) f.view->bringObjectsToFront(group);
        else f.view->sendObjectsToBack(group);
        // All objects are read back, not just the group, so a change to the stacking of the others
        // would show as well.
        QList<double> z;
        for (BaseDiagramObject* object : objects) z << object->zPosition();
        EXPECT_EQ(z, c.expected);
    }
}

TEST(DiagramEditView, PageSheetsAreNumberedFromTwoPagesAndReused)
{
    EditFixture f;
    f.add(QRectF(0, 0, 100, 60));
    // The box reaches from 600 to 700 across, which makes the chart wide enough to need a second
    // page once printing on several pages is allowed.
    BaseDiagramObject* far = f.add(QRectF(600, 0, 100, 60));
    f.show();
    // One page: a sheet without a number.
    ASSERT_EQ(f.container->requiredPagesCount(), 1);
    ASSERT_EQ(f.view->pagesLayer().size(), 1);
    EXPECT_EQ(f.view->pagesLayer().first()->pageNumber(), -1);
    EXPECT_TRUE(f.view->pagesLayer().first()->pageNumberTextLayer()->isHidden());

    // Compares every sheet with the page rectangle the chart reports. A failed assertion inside a
    // lambda leaves only the lambda, so the test goes on with its next step.
    auto expectSheets = [&f](int count) {
        ASSERT_EQ(f.container->requiredPagesCount(), count);
        ASSERT_EQ(f.view->pagesLayer().size(), count);
        for (int i = 0; i < count; ++i) {
            DiagramEditViewPageLayer* page = f.view->pagesLayer().at(i).get();
            // Numbers start at 1 and appear only from two pages on; a single sheet has -1 and an
            // empty text.
            EXPECT_EQ(page->pageNumber(), count >= 2 ? i + 1 : -1);
            EXPECT_EQ(page->pageNumberTextLayer()->string(), count >= 2 ? QString::number(i + 1) : QString());
            const QRectF expected = f.container->rectOfPageAtIndex(i);
            const double zoom = f.view->zoomFactor();
            EXPECT_NEAR(page->frame().x(), expected.x() * zoom, 1e-6);
            EXPECT_NEAR(page->frame().width(), expected.width() * zoom, 1e-6);
            EXPECT_EQ(page->superlayer(), f.view->objectsContainerLayer());
            // A negative stacking value keeps the sheets beneath objects, which in these charts
            // are at zero.
            EXPECT_LT(page->zPosition(), 0);
        }
    };
    // The address is kept to prove later that the same layer was used again and not replaced by an
    // equal one.
    DiagramEditViewPageLayer* first = f.view->pagesLayer().first().get();
    // A chart two pages wide: the first sheet is reused and both get numbers.
    f.container->setPrintToMultiplePages(true);
    expectSheets(2);
    EXPECT_EQ(f.view->pagesLayer().first().get(), first);
    // The far box moved back: one page again, the surplus sheet leaves the tree.
    Platform::Ref<DiagramEditViewPageLayer> second = f.view->pagesLayer().at(1);
    far->setFrame(QRectF(200, 0, 100, 60));
    expectSheets(1);
    EXPECT_EQ(second->superlayer(), nullptr);
    // Zooming keeps the sheets in step.
    f.view->setZoomFactor(0.5f, false);
    expectSheets(1);
}

TEST(DiagramEditView, ThePageNumberGrowsWithTheSheetUpTo50)
{
    struct Case {
        double height;
        double fontSize;
    };
    // A tenth of the height, whole; at most 50; a sliver still gets 1.
    const Case cases[] = {{300, 30}, {95, 9}, {499, 49}, {500, 50}, {2000, 50}, {5, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.height);
        auto page = DiagramEditViewPageLayer::pageLayer();
        // The number is set before the frame, so the text layer has digits to measure when the
        // frame is laid out, and its width must be above zero.
        page->setPageNumber(12);
        page->setFrame(QRectF(40, 30, 200, c.height));
        EXPECT_EQ(page->frame(), QRectF(40, 30, 200, c.height));
        EXPECT_EQ(page->pageNumberTextLayer()->fontSize(), c.fontSize);
        // The number is moved in from the left by a sixth of the font size, so a size of 30 gives
        // an offset of 5.
        EXPECT_EQ(page->pageNumberTextLayer()->frame().topLeft(), QPointF(c.fontSize / 6, 0));
        EXPECT_GT(page->pageNumberTextLayer()->frame().width(), 0);
        EXPECT_EQ(page->pageNumber(), 12);
    }
}

TEST(DiagramEditView, TheRubberBandSelectsWhatItTouchesAndShiftKeepsTheSelection)
{
    struct Case {
        const char* name;
        bool shift;
        QList<int> expected;
    };
    // Objects: 0 at the left, 1 touched only at its corner by the band, 2
    // out of reach (and selected before the band).
    const Case cases[] = {
        {"replaces the selection", false, {0, 1}},
        {"adds to it with shift", true, {2, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditFixture f;
        // The band covers -10 to 160 across and -10 to 110 down the second axis. Object 0 lies
        // wholly inside it, object 1 starts at (150, 100) and overlaps by 10 each way, and object
        // 2 starts at 400 and is missed.
        BaseDiagramObject* objects[] = {f.add(QRectF(0, 0, 100, 60)), f.add(QRectF(150, 100, 100, 60)),
                                        f.add(QRectF(400, 0, 100, 60))};
        f.show();
        f.click(objects[2]);
        // From below right of object 0 to the left of it and into object 1's corner.
        const QPointF start = f.at(QPointF(160, -10));
        const QPointF end = f.at(QPointF(-10, 110));
        f.press(start, c.shift);
        // A press alone creates no band, since it may turn out to be a plain click. The layer
        // appears with the first drag.
        EXPECT_EQ(f.view->selectionRectLayer(), nullptr);
        f.dragTo(f.at(QPointF(100, 20)), c.shift);
        f.dragTo(end, c.shift);
        DiagramEditViewRectSelectionLayer* band = f.view->selectionRectLayer();
        ASSERT_NE(band, nullptr);
        EXPECT_EQ(band->superlayer(), f.view->hostLayer());
        EXPECT_TRUE(band->isTimerRunning());
        // Spanned by the two points whichever way the drag went.
        EXPECT_EQ(band->frame(), QRectF(QPointF(std::min(start.x(), end.x()), std::min(start.y(), end.y())),
                                        QPointF(std::max(start.x(), end.x()), std::max(start.y(), end.y()))));
        // Mid-drag nothing is selected yet.
        EXPECT_EQ(f.view->selectedObjectsList(), QList<BaseDiagramObject*>{objects[2]});
        // Releasing the mouse makes the view drop the band, so the test needs its own reference to
        // see that the layer left the tree and its timer stopped.
        Platform::Ref<DiagramEditViewRectSelectionLayer> keep(band);
        f.release(end, c.shift);
        EXPECT_EQ(f.view->selectionRectLayer(), nullptr);
        EXPECT_EQ(keep->superlayer(), nullptr);
        EXPECT_FALSE(keep->isTimerRunning());
        QList<BaseDiagramObject*> expected;
        // With shift the earlier selection stays in front and the newly touched objects follow,
        // hence 2, 0, 1.
        for (int index : c.expected) expected << objects[index];
        EXPECT_EQ(f.view->selectedObjectsList(), expected);
    }
}

TEST(DiagramEditView, APlainClickOnEmptySpaceClearsTheSelection)
{
    EditFixture f;
    BaseDiagramObject* box = f.add(QRectF(0, 0, 100, 60));
    f.show();
    f.click(box);
    // No drag happens between press and release, so this has to clear the selection without ever
    // creating a band.
    f.press(f.emptyPoint());
    f.release(f.emptyPoint());
    EXPECT_TRUE(f.view->selectedObjects().isEmpty());
    EXPECT_TRUE(f.view->handleLayers().isEmpty());
    EXPECT_EQ(f.view->selectionRectLayer(), nullptr);
}

// The band's bottom edge (3 points in, 4 wide) along one row: true where ink is.
QList<bool> bandEdgeInk(DiagramEditViewRectSelectionLayer* band)
{
    // The image has the same size as the band's bounds, so one pixel stands for one point.
    QImage image(120, 40, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // The inner block ends the painter before the pixels are read, so that all drawing has
        // reached the image.
        QPainter painter(&image);
        Platform::GraphicsContext context(&painter, false, image.height());
        band->drawInContext(context);
    }
    QList<bool> ink;
    // The row lies inside the stroke of the bottom edge. Starting at 20 and stopping before 100
    // leaves out the corners, where the side edges would add ink, and the threshold ignores the
    // faint pixels at the dash ends.
    for (int x = 20; x < 100; ++x) ink << (image.pixelColor(x, image.height() - 5).alpha() > 100);
    return ink;
}

TEST(DiagramEditView, TheRubberBandsDashesMarchWhileItIsInATree)
{
    auto band = DiagramEditViewRectSelectionLayer::selectionLayer();
    band->setBounds(QRectF(0, 0, 120, 40));
    auto parent = Platform::Layer::layer();
    parent->addSublayer(band.get());
    // Dashed: both ink and gaps along the edge, 8 on and 3 off.
    const QList<bool> before = bandEdgeInk(band.get());
    EXPECT_GE(before.count(true), 50);
    EXPECT_GE(before.count(false), 15);
    // The time is just over one step of 0.05 seconds, so the phase is 1. Another 0.1 seconds adds
    // two steps and makes it 3.
    Testing::advance(0.051);
    EXPECT_EQ(band->currentPhase(), 1);
    // A step later the dashes have moved on.
    EXPECT_NE(bandEdgeInk(band.get()), before);
    Testing::advance(0.1);
    EXPECT_EQ(band->currentPhase(), 3);
    band->removeFromSuperlayer();
    // This would be enough for four more steps, so an unchanged phase shows that the timer stopped
    // when the band left its parent.
    Testing::advance(0.2);
    EXPECT_EQ(band->currentPhase(), 3);
    // A null action means that changed contents appear at once. Without it each step could fade
    // into the next instead of marching.
    EXPECT_TRUE(Platform::Layer::isNullAction(band->actionForKey(QStringLiteral("contents"))));
}

TEST(DiagramEditView, HandleDragsResizeABoxAndMoveALinesEnd)
{
    EditFixture f;
    BaseDiagramObject* box = f.add(QRectF(0, 0, 100, 60));
    auto line = DiagramLineObject::lineFromPoint(QPointF(0, 200), QPointF(200, 200));
    f.container->addDiagramObject(line.get());
    f.show();
    const double zoom = f.view->zoomFactor();
    f.click(box);
    f.click(line.get(), true);
    // A line has one handle for each of its two ends, unlike the eight around a box.
    ASSERT_EQ(f.handlesOf(line.get()), 2);

    // The top right handle (index 4) of the box, dragged right and up.
    ChangeCounter counter;
    f.container->addDelegate(&counter);
    DiagramObjectEditHandleLayer* corner = f.handle(box, 4);
    ASSERT_NE(corner, nullptr);
    // The grip is worked out before the drag, because the handle moves along with the corner and
    // later points are meant relative to where it was pressed.
    const QPointF grip = f.viewPointOfHandle(corner);
    f.press(grip);
    EXPECT_TRUE(f.view->currentViewIsLocked());
    // A press on a handle neither changes the selection nor moves objects.
    EXPECT_EQ(f.view->selectedObjects().size(), 2);
    f.dragTo(grip + QPointF(10, 5));
    f.dragTo(grip + QPointF(20, 10));
    EXPECT_EQ(counter.changes, 2);
    f.release(grip + QPointF(20, 10));
    EXPECT_FALSE(f.view->currentViewIsLocked());
    // Only the last drag point counts: 20 and 10 view points over the zoom, which at zoom 0.5
    // would add 40 and 20. Dragging up makes the box taller because the vertical axis points
    // upwards.
    EXPECT_NEAR(box->frame().width(), 100 + 20 / zoom, 1e-6);
    EXPECT_NEAR(box->frame().height(), 60 + 10 / zoom, 1e-6);
    // Since y grows upwards, topLeft() with its smallest y is the lower left corner. It is
    // opposite the dragged handle, so it has to stay fixed.
    EXPECT_EQ(box->frame().topLeft(), QPointF(0, 0));
    // The line is selected too, but a handle works only on its own object, so its points are
    // unchanged.
    EXPECT_EQ(line->points(), (QList<QPointF>{QPointF(0, 200), QPointF(200, 200)}));
    // The handle sits on the new corner.
    EXPECT_EQ(f.handle(box, 4)->position(), box->editPositionOfHandleAtIndex(4) * zoom);

    // The line's second handle, dragged down.
    DiagramObjectEditHandleLayer* end = f.handle(line.get(), 1);
    ASSERT_NE(end, nullptr);
    const QPointF endGrip = f.viewPointOfHandle(end);
    f.press(endGrip);
    f.dragTo(endGrip + QPointF(0, -30));
    f.release(endGrip + QPointF(0, -30));
    const QList<QPointF> points = line->points();
    ASSERT_EQ(points.size(), 2);
    // Only the dragged end moves; the first point must be exactly the one the line was created
    // with.
    EXPECT_EQ(points.at(0), QPointF(0, 200));
    EXPECT_NEAR(points.at(1).x(), 200, 1e-6);
    EXPECT_NEAR(points.at(1).y(), 200 - 30 / zoom, 1e-6);
    EXPECT_NEAR((f.handle(line.get(), 1)->position() - points.at(1) * zoom).manhattanLength(), 0, 1e-6);
    f.container->removeDelegate(&counter);
}

TEST(DiagramEditView, DeletingASelectedObjectTakesItAndItsHandlesOutOfTheSelection)
{
    EditFixture f;
    BaseDiagramObject* a = f.add(QRectF(0, 0, 100, 60));
    BaseDiagramObject* b = f.add(QRectF(200, 0, 100, 60));
    f.show();
    f.view->selectAll();
    ASSERT_EQ(f.view->selectedObjectsList(), (QList<BaseDiagramObject*>{a, b}));
    // Removing the object from the chart may release its last reference, so this one keeps it
    // alive for the checks below.
    Platform::Ref<BaseDiagramObject> keepA(a);
    SelectionNotices notices(f.view);
    f.container->removeDiagramObject(a);
    EXPECT_EQ(f.view->selectedObjectsList(), QList<BaseDiagramObject*>{b});
    EXPECT_EQ(f.handlesOf(a), 0);
    EXPECT_EQ(f.handlesOf(b), 8);
    EXPECT_FALSE(a->isEditSelected());
    // Removing a selected object counts as one selection change, announced on both sides, even
    // though its eight handles go as well.
    EXPECT_EQ(notices.before, 1);
    EXPECT_EQ(notices.after, 1);
    // The Delete command takes the rest.
    Platform::Ref<BaseDiagramObject> keepB(b);
    f.view->deleteSelection();
    EXPECT_TRUE(f.container->objects().isEmpty());
    EXPECT_TRUE(f.view->selectedObjects().isEmpty());
    EXPECT_TRUE(f.view->handleLayers().isEmpty());
    // The deleted box's layer must have left the tree, or the box would still be drawn after it
    // had gone from the chart.
    EXPECT_EQ(b->existingLayer()->superlayer(), nullptr);
}

TEST(DiagramEditView, HandlesFollowTheZoom)
{
    EditFixture f;
    BaseDiagramObject* box = f.add(QRectF(30, 40, 100, 60));
    auto line = DiagramLineObject::lineFromPoint(QPointF(0, 200), QPointF(200, 260));
    f.container->addDiagramObject(line.get());
    f.show();
    f.view->selectAll();
    // Eight handles for the box and two for the line.
    ASSERT_EQ(f.view->handleLayers().size(), 10);
    // These zooms can be stored exactly as floats, so the value each handle remembers may be
    // compared for equality. Going up and then down again also shows that positions are computed
    // from the chart and not from the previous zoom.
    for (float zoom : {0.5f, 2.0f, 0.25f}) {
        SCOPED_TRACE(zoom);
        f.view->setZoomFactor(zoom, false);
        for (const auto& handle : f.view->handleLayers()) {
            const QPointF expected = handle->diagramObject()->editPositionOfHandleAtIndex(handle->index()) * zoom;
            EXPECT_NEAR((handle->position() - expected).manhattanLength(), 0, 1e-4);
            EXPECT_EQ(handle->usedZoomFactor(), zoom);
            EXPECT_EQ(handle->superlayer(), f.view->objectsContainerLayer());
            // Handles keep their size of 20 by 20 at every zoom, so they stay as easy to grab on a
            // small chart as on a large one.
            EXPECT_EQ(handle->bounds().size(), QSizeF(20, 20));
        }
    }
    Q_UNUSED(box);
}

TEST(DiagramEditView, ANewChartClearsTheSelectionAndFitsItsPages)
{
    EditFixture f;
    BaseDiagramObject* box = f.add(QRectF(0, 0, 100, 60));
    f.show();
    // The page fits the view at most at zoom 1; the scroll area is the page grown by 20.
    EXPECT_EQ(f.view->smallestScrollAreaRect(), f.container->boundsForAllPages().adjusted(-20, -20, 20, 20));
    EXPECT_LE(f.view->zoomFactor(), 1.0f);
    f.click(box);
    // Watching starts after the click, so only the change caused by the new chart is counted.
    SelectionNotices notices(f.view);
    auto other = DiagramObjectsContainer::container();
    f.view->setObjectsContainer(other.get());
    // The selected box belongs to the old chart, so its selection, handles and own flag must all
    // be cleared when the chart is replaced.
    EXPECT_TRUE(f.view->selectedObjects().isEmpty());
    EXPECT_TRUE(f.view->handleLayers().isEmpty());
    EXPECT_FALSE(box->isEditSelected());
    EXPECT_EQ(notices.before, 1);
    EXPECT_EQ(notices.after, 1);
    // The same list is read by key as well, since that is how observers and bindings get it.
    EXPECT_TRUE(f.view->valueForKey(DiagramEditView::SelectedObjectsKey).toList().isEmpty());
}

TEST(DiagramEditView, KeysGoToTheDelegateAndFontChangesAreAnnounced)
{
    EditFixture f;
    f.show();
    f.view->keyDown(Platform::Event::keyEvent(Platform::EventType::KeyDown, 0, 0, f.superview.get(),
                                              QStringLiteral("x"), 7));
    EXPECT_EQ(f.delegate.log, QStringList{QStringLiteral("key x")});
    // A delegate that does not handle keys: the key is dropped.
    QObject plain;
    // A plain QObject implements none of the delegate protocols, so the view has to find out
    // whether its delegate handles keys before it calls it.
    f.view->setDelegate(&plain);
    f.view->keyDown(Platform::Event::keyEvent(Platform::EventType::KeyDown, 0, 0, f.superview.get(),
                                              QStringLiteral("y"), 16));
    // The log still has only the entry for "x", so the second key did not reach the earlier
    // delegate either.
    EXPECT_EQ(f.delegate.log.size(), 1);

    QObject owner;
    QObject* poster = nullptr;
    // The empty variant sets no particular sender, so the callback records who posted the notice
    // and the test compares that with the view.
    Platform::NotificationCenter::defaultCenter().addObserver(
        &owner, QStringLiteral("fontDidChange"), QVariant(),
        [&poster](const Platform::Notification& n) { poster = n.object.value<QObject*>(); });
    f.view->changeFont();
    EXPECT_EQ(poster, f.view);
}

} // namespace DiagramEditViewTestFile

#include "DiagramEditViewTest.moc"
