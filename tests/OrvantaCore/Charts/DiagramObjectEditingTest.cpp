/*
 * Plays editing sessions on chart objects without a window, beginning a drag and then sending its
 * steps, and checks the resulting frames, points, styles and pixels. A step carries the drag's
 * start point and the current one, so the result must follow from the state at the start, not from
 * earlier steps. Values also go in and out by key, and the last test archives an edited chart and
 * reads it back. Frames have y going up, so QRectF::top() is the lower edge and bottom() the upper
 * one.
 */
#include "OrvantaCore/Charts/DiagramBackdropObject.h"
#include "OrvantaCore/Charts/DiagramGridObject.h"
#include "OrvantaCore/Charts/DiagramLineObject.h"
#include "OrvantaCore/Charts/DiagramObjectsContainer.h"
#include "OrvantaCore/Charts/DiagramPersonObject.h"
#include "OrvantaCore/Charts/DiagramStyles.h"
#include "OrvantaCore/Charts/DiagramTextObject.h"
#include "OrvantaCore/Charts/FanDiagramPersonObject.h"
#include "OrvantaCore/Charts/GenogramSymbolObject.h"
#include "OrvantaCore/Charts/NameDistributionBarObject.h"
#include "OrvantaCore/Charts/OrvantaCoreChartsRegistration.h"
#include "OrvantaCore/Charts/StatisticsChartObjects.h"
#include "OrvantaCore/Charts/TimelineDiagramPersonObject.h"
#include "OrvantaCore/Charts/TreeDiagramBox.h"
#include "OrvantaCore/Charts/TreeDiagramBranchLinkNumberBadge.h"
#include "Platform/Base/Log.h"
#include "Platform/UI/GraphicsContext.h"

#include <QColor>
#include <QFont>
#include <QImage>

#include <gtest/gtest.h>

namespace DiagramObjectEditingTestFile {

// Turns a frame into text with at most six significant digits per number, so that rounding noise
// from the arithmetic does not fail a comparison: 0.1 + 0.2 and 0.3 both read 0.3.
QString rectText(const QRectF& r)
{
    return QStringLiteral("(%1, %2, %3 x %4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// A person box with two event lines and one note line.
Platform::Ref<DiagramPersonObject> personBox(const QRectF& frame)
{
    auto box = DiagramPersonObject::personObject();
    box->setName(QStringLiteral("Maren Solvik"));
    box->setEventInfoDictionaries({
        QVariantMap{{QStringLiteral("enabled"), true}, {QStringLiteral("text"), QStringLiteral("b. 3 May 1871, Tromsø")},
                    {QStringLiteral("localizedEventTypeString"), QStringLiteral("Birth")}},
        QVariantMap{{QStringLiteral("enabled"), true}, {QStringLiteral("text"), QStringLiteral("d. 9 Jan 1950, Bodø")},
                    {QStringLiteral("localizedEventTypeString"), QStringLiteral("Death")}},
    });
    box->setNoteInfoDictionaries({QVariantMap{{QStringLiteral("enabled"), true}, {QStringLiteral("text"), QStringLiteral("Teacher")}}});
    // Set last and not fitted to the text, so a test starts from exactly the frame it passed in.
    box->setFrame(frame);
    return box;
}

// Draws the object and then its edit outline into an image of the frame's size, at scale 1. The
// outline call is made in both modes, so the mode and the object's state alone decide whether an
// outline shows.
QImage rendered(BaseDiagramObject& object, int mode)
{
    const QSize size = object.frame().size().toSize();
    Platform::ImageFocus focus(size);
    object.drawObjectWithMode(mode, 1, focus.context());
    object.drawEditOutlineWithMode(mode, 1, focus.context());
    return focus.image();
}

// Collects log lines while alive.
class LogCapture {
public:
    // The handler holds this, so the object must stay in place while it is installed. Lines go to
    // the list and are not passed on to the previous handler.
    LogCapture() { previous_ = Platform::setLogHandler([this](const QString& line) { lines.append(line); }); }
    // Puts the earlier handler back before lines is destroyed, so nothing is logged into a dead
    // list. Captures that overlap have to end in the reverse order.
    ~LogCapture() { Platform::setLogHandler(previous_); }
    QStringList lines;

private:
    Platform::LogHandler previous_;
};

} // namespace DiagramObjectEditingTestFile

using namespace DiagramObjectEditingTestFile;

TEST(DiagramObjectEditing, ABoxHasEightHandlesCounterClockwiseFromTheBottomLeft)
{
    auto box = personBox(QRectF(10, 20, 100, 50));
    ASSERT_EQ(box->editHandlesCount(), 8);
    // Even numbers are corners and odd ones the middles of edges, which the drag test relies on.
    // For x 10 to 110 and y 20 to 70 the right middle, handle 3, is at (110, 45).
    const QList<QPointF> expected{{10, 20}, {60, 20}, {110, 20}, {110, 45}, {110, 70}, {60, 70}, {10, 70}, {10, 45}};
    for (int i = 0; i < 8; ++i) {
        EXPECT_TRUE(box->editIsHandleAtIndexEnabled(i)) << i;
        EXPECT_EQ(box->editPositionOfHandleAtIndex(i), expected.at(i)) << "handle " << i;
    }
    // An index on either side of 0 to 7 counts as a disabled handle.
    EXPECT_FALSE(box->editIsHandleAtIndexEnabled(8));
    EXPECT_FALSE(box->editIsHandleAtIndexEnabled(-1));
}

TEST(DiagramObjectEditing, HandleDragsResizeFromTheDragStartAndStopAtTheMinimumSize)
{
    // The box spans x 100...300 and y 100...200 (y up).
    const QRectF start(100, 100, 200, 100);
    struct Case {
        const char* what;
        int handle;
        QPointF delta;
        QRectF expected;
    };
    // The edge opposite the handle stays fixed, also when the minimum of 10 takes over. Pulling
    // the bottom right corner by (-195, 95) leaves 5 by 5, which is raised to 10 by 10 against the
    // left edge 100 and the top 200, so y becomes 190. Dragging the left edge past the right one
    // ends at x 300 - 10 = 290.
    const Case cases[] = {
        {"bottom left", 0, {-10, -20}, {90, 80, 210, 120}},
        {"bottom middle ignores x", 1, {50, -20}, {100, 80, 200, 120}},
        {"bottom right raised", 2, {30, 40}, {100, 140, 230, 60}},
        {"right middle ignores y", 3, {30, 999}, {100, 100, 230, 100}},
        {"top right shrunk", 4, {-50, -30}, {100, 100, 150, 70}},
        {"top middle", 5, {0, 25}, {100, 100, 200, 125}},
        {"top left", 6, {20, 10}, {120, 100, 180, 110}},
        {"left middle", 7, {-40, 0}, {60, 100, 240, 100}},
        {"right edge to just the minimum", 3, {-190, 0}, {100, 100, 10, 100}},
        {"bottom right corner beyond the minimum", 2, {-195, 95}, {100, 190, 10, 10}},
        {"left edge dragged across the right", 7, {500, 0}, {290, 100, 10, 100}},
        {"top edge dragged below the bottom", 5, {0, -300}, {100, 100, 200, 10}},
        {"top right corner across both", 4, {-400, -400}, {100, 100, 10, 10}},
    };
    auto container = DiagramObjectsContainer::container();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto box = personBox(start);
        container->addDiagramObject(box.get());
        const QPointF grab = box->editPositionOfHandleAtIndex(c.handle);
        box->editBeginDragginHandleAtIndex(c.handle, grab);
        // Steps arrive measured from the start: a half-way step must not add up.
        box->editHandleDraggedWithIndex(c.handle, grab, grab + c.delta / 2);
        // Were the steps added up, the first case would move the left edge by -5 and then -10 to
        // 85; it must end at 90.
        box->editHandleDraggedWithIndex(c.handle, grab, grab + c.delta);
        box->editEndDraggingHandle();
        EXPECT_EQ(rectText(box->frame()), rectText(c.expected));
        EXPECT_GE(box->frame().width(), BaseDiagramObject::editMinimumSize);
        EXPECT_GE(box->frame().height(), BaseDiagramObject::editMinimumSize);
        // The handle sits under the pointer unless the minimum stopped it.
        if (box->frame() == c.expected && c.expected.width() > 10 && c.expected.height() > 10 && c.handle % 2 == 0)
            EXPECT_EQ(box->editPositionOfHandleAtIndex(c.handle), grab + c.delta);
        container->removeDiagramObject(box.get());
    }
}

TEST(DiagramObjectEditing, MovesAreMeasuredFromTheDragStartAndReportEachStep)
{
    auto container = DiagramObjectsContainer::container();
    auto box = personBox(QRectF(0, 0, 120, 60));
    auto fan = FanDiagramPersonObject::fanPersonObject();
    fan->setSector(QPointF(200, 200), 50, 100, 0, 45);
    auto backdrop = DiagramBackdropObject::backdropObject();
    backdrop->setFrame(QRectF(-20, -20, 500, 500));
    auto tree = TreeDiagramBox::treeBox();
    tree->setFrame(QRectF(300, 0, 100, 40));
    auto badge = TreeDiagramBranchLinkNumberBadge::badge();
    badge->setFrame(QRectF(390, 30, 18, 18));
    tree->addSeparateBranchesLinkNumberBadge(badge.get());
    // The order fixes the indices used for starts below: box 0, fan 1, backdrop 2, tree box 3,
    // badge 4.
    const QList<BaseDiagramObject*> all{box.get(), fan.get(), backdrop.get(), tree.get(), badge.get()};
    for (BaseDiagramObject* object : all) container->addDiagramObject(object);

    QList<QRectF> starts;
    for (BaseDiagramObject* object : all) starts.append(object->frame());
    // Everything selected (the badge too): each gets the same calls.
    const QPointF from(50, 30);
    // All drags begin before any object moves. Otherwise the tree box could have shifted its badge
    // before the badge took down its own start.
    for (BaseDiagramObject* object : all) object->editBeginDraggingAtPoint(from);
    // Only the last point counts: (65, 45) - (50, 30) = (15, 15). Added up, the three steps would
    // come to (50, 0).
    for (const QPointF to : {QPointF(55, 35), QPointF(80, 10), QPointF(65, 45)}) {
        for (BaseDiagramObject* object : all) object->editObjectDraggedFromPoint(from, to);
    }
    for (BaseDiagramObject* object : all) object->editEndDragging();

    const QPointF moved(15, 15);
    EXPECT_EQ(box->frame(), starts.at(0).translated(moved));
    EXPECT_EQ(fan->frame(), starts.at(1).translated(moved));
    EXPECT_EQ(fan->center(), QPointF(215, 215)) << "the sector moves with its frame";
    EXPECT_EQ(backdrop->frame(), starts.at(2)) << "the backdrop stays behind the chart";
    EXPECT_EQ(tree->frame(), starts.at(3).translated(moved));
    // The badge is placed twice per step, by the tree box and by its own call. Both have to place
    // it from its start, so the shift is 15 and not 30.
    EXPECT_EQ(badge->frame(), starts.at(4).translated(moved)) << "moved once, though both box and badge moved it";

    // The box alone takes its badge along; a badge no longer in the chart stays.
    tree->editBeginDraggingAtPoint(QPointF());
    tree->editObjectDraggedFromPoint(QPointF(), QPointF(-5, 0));
    EXPECT_EQ(badge->frame(), starts.at(4).translated(moved + QPointF(-5, 0)));
    container->removeDiagramObject(badge.get());
    // The tree box was not told to drop the badge, so membership in the container must decide
    // whether it is moved along. The local reference keeps the badge alive to be looked at.
    const QRectF removedAt = badge->frame();
    tree->editBeginDraggingAtPoint(QPointF());
    tree->editObjectDraggedFromPoint(QPointF(), QPointF(0, 100));
    EXPECT_EQ(badge->frame(), removedAt);

    // The container hears of every step of a drag.
    int reports = 0;
    class Counter : public QObject, public DiagramObjectsContainerDelegateProtocol {
    public:
        explicit Counter(int* count) : count_(count) {}
        void objectsPropertiesDidChange(DiagramObjectsContainer*) override { ++*count_; }
        void objectHasBeenDeleted(BaseDiagramObject*) override {}
        void printInfoDidChange() override {}

    private:
        int* count_;
    } counter(&reports);
    container->addDelegate(&counter);
    box->editBeginDraggingAtPoint(QPointF());
    box->editObjectDraggedFromPoint(QPointF(), QPointF(1, 0));
    box->editObjectDraggedFromPoint(QPointF(), QPointF(2, 0));
    // Two steps give two reports, so beginning a drag reports nothing.
    EXPECT_EQ(reports, 2);
    // Taken off before counter goes out of scope, as it is destroyed before the container.
    container->removeDelegate(&counter);
}

TEST(DiagramObjectEditing, KindsThatAreNotRectanglesHaveNoBoxHandles)
{
    auto fan = FanDiagramPersonObject::fanPersonObject();
    fan->setSector(QPointF(0, 0), 50, 100, 0, 45);
    auto timeline = Platform::make<TimelineDiagramPersonObject>();
    auto grid = Platform::make<DiagramGridObject>();
    auto symbol = GenogramSymbolObject::symbol();
    auto badge = TreeDiagramBranchLinkNumberBadge::badge();
    auto bar = Platform::make<NameDistributionBarObject>();
    auto statsBar = StatisticsBarObject::barObject();
    auto slice = StatisticsPieSliceObject::sliceObject();
    auto backdrop = DiagramBackdropObject::backdropObject();
    for (BaseDiagramObject* object : std::initializer_list<BaseDiagramObject*>{
             fan.get(), timeline.get(), grid.get(), symbol.get(), badge.get(), bar.get(), statsBar.get(), slice.get(),
             backdrop.get()}) {
        SCOPED_TRACE(object->diagramObjectKind().toStdString());
        EXPECT_EQ(object->editHandlesCount(), 0);
        EXPECT_FALSE(object->editIsHandleAtIndexEnabled(0));
    }
    EXPECT_EQ(TreeDiagramBox::treeBox()->editHandlesCount(), 8);
    EXPECT_EQ(DiagramTextObject::textObject(QStringLiteral("x"), QRectF(0, 0, 50, 20))->editHandlesCount(), 8);
}

TEST(DiagramObjectEditing, ALineHasAHandlePerPointAndMovesOnePointAtATime)
{
    auto container = DiagramObjectsContainer::container();
    auto line = DiagramLineObject::lineThroughPoints({QPointF(0, 0), QPointF(0, -20), QPointF(150, -20)});
    // A width of 4 makes the frame reach 2 beyond the points on each side.
    line->setStyle({{QStringLiteral("lineWidth"), 4.0}});
    container->addDiagramObject(line.get());
    ASSERT_EQ(line->editHandlesCount(), 3);
    EXPECT_EQ(line->editPositionOfHandleAtIndex(0), QPointF(0, 0));
    EXPECT_EQ(line->editPositionOfHandleAtIndex(1), QPointF(0, -20));
    EXPECT_EQ(line->editPositionOfHandleAtIndex(2), QPointF(150, -20));

    // The elbow, dragged in two steps from its start.
    line->editBeginDragginHandleAtIndex(1, QPointF(0, -20));
    line->editHandleDraggedWithIndex(1, QPointF(0, -20), QPointF(-5, -30));
    line->editHandleDraggedWithIndex(1, QPointF(0, -20), QPointF(-10, -50));
    line->editEndDraggingHandle();
    EXPECT_EQ(line->points(), (QList<QPointF>{QPointF(0, 0), QPointF(-10, -50), QPointF(150, -20)}));
    // The frame follows the points, grown by half the width.
    EXPECT_EQ(rectText(line->frame()), rectText(QRectF(-12, -52, 164, 54)));
    EXPECT_EQ(line->editPositionOfHandleAtIndex(1), QPointF(-10, -50));

    // An end dragged past the others: the frame still holds every point.
    line->editBeginDragginHandleAtIndex(0, QPointF(0, 0));
    line->editHandleDraggedWithIndex(0, QPointF(0, 0), QPointF(200, 40));
    EXPECT_EQ(line->points().first(), QPointF(200, 40));
    // Now x runs from -10 to 200 and y from -50 to 40, so the first point has become the right and
    // upper limit.
    EXPECT_EQ(rectText(line->frame()), rectText(QRectF(-12, -52, 214, 94)));

    // A move moves every point.
    line->editBeginDraggingAtPoint(QPointF(10, 10));
    line->editObjectDraggedFromPoint(QPointF(10, 10), QPointF(20, 5));
    // The difference is (10, -5) for each point, so the line keeps its shape: (-10, -50) becomes
    // (0, -55).
    EXPECT_EQ(line->points(), (QList<QPointF>{QPointF(210, 35), QPointF(0, -55), QPointF(160, -25)}));
    EXPECT_EQ(line->editPositionOfHandleAtIndex(2), QPointF(160, -25));
}

TEST(DiagramObjectEditing, AResizedTextRewrapsAndNeverGetsLowerThanItsLines)
{
    auto text = DiagramTextObject::textObject(QStringLiteral("The descendants of Maren Solvik and Ole Brekke"),
                                              QRectF(0, 0, 600, 40));
    text->sizeToFitHeight();
    const QRectF start = text->frame();
    ASSERT_EQ(start.height(), text->heightForWidth(600));

    // Narrowed from the right edge: the text wraps onto more lines, the top
    // line stays where it was and the box grows down.
    text->editBeginDragginHandleAtIndex(3, text->editPositionOfHandleAtIndex(3));
    // The start point differs in y from the handle's position taken above, which does not matter
    // as the right middle handle ignores y. The right edge moves by -400, from 600 to 200.
    text->editHandleDraggedWithIndex(3, QPointF(600, 0), QPointF(200, 0));
    EXPECT_EQ(text->frame().width(), 200);
    EXPECT_EQ(text->frame().height(), text->heightForWidth(200));
    EXPECT_GT(text->frame().height(), start.height());
    // bottom() is the upper edge here. As it stays, the growth in height has to come off the lower
    // edge.
    EXPECT_EQ(text->frame().bottom(), start.bottom()) << "the top (y up) stays";

    // Lowered from the top edge: the bottom stays and the top gives way.
    text->editBeginDragginHandleAtIndex(5, QPointF());
    text->editHandleDraggedWithIndex(5, QPointF(), QPointF(0, -1000));
    // The drag goes far below what the height allows, so the box stops at the height its lines
    // need at width 200 instead of the general minimum, and its lower edge has not moved.
    EXPECT_EQ(text->frame().top(), start.bottom() - text->heightForWidth(200));
    EXPECT_EQ(text->frame().height(), text->heightForWidth(200));

    // Made taller than the text needs: kept as the user made it.
    const QRectF before = text->frame();
    text->editBeginDragginHandleAtIndex(5, QPointF());
    text->editHandleDraggedWithIndex(5, QPointF(), QPointF(0, 80));
    // The drag starts from exactly the needed height, so the extra 80 is space the text does not
    // use, and the box must not shrink back.
    EXPECT_EQ(text->frame().height(), before.height() + 80);
}

TEST(DiagramObjectEditing, StyleKeysReadAndWriteTypedValues)
{
    auto box = personBox(QRectF(0, 0, 170, 60));
    // Unset: the kind's defaults, typed.
    EXPECT_EQ(box->valueForKey(QStringLiteral("borderColor")).typeId(), QMetaType::QColor);
    EXPECT_EQ(box->valueForKey(QStringLiteral("borderColor")).value<QColor>(), QColor(0x8a, 0x93, 0x9c));
    const QVariant nameFont = box->valueForKey(QStringLiteral("nameFont"));
    ASSERT_EQ(nameFont.typeId(), QMetaType::QFont);
    EXPECT_EQ(nameFont.value<QFont>().pixelSize(), 12);
    EXPECT_TRUE(nameFont.value<QFont>().bold());
    EXPECT_EQ(box->valueForKey(QStringLiteral("borderWidth")).toDouble(), 0.75);
    EXPECT_EQ(box->valueForKey(QStringLiteral("useGradient")).typeId(), QMetaType::Bool);
    EXPECT_EQ(box->valueForKey(QStringLiteral("baseFont")).typeId(), QMetaType::QFont);

    // Written as colours, fonts, numbers and flags, stored in the style's own text forms.
    box->setValueForKey(QColor(10, 20, 30), QStringLiteral("borderColor"));
    // A colour may also come as text. Eight digits are read as alpha first, so 40 is the alpha and
    // 50, 60, 70 are red, green and blue, and the text is kept with its alpha.
    box->setValueForKey(QStringLiteral("#40506070"), QStringLiteral("maleFillColor"));
    QFont font(QStringLiteral("Liberation Serif"));
    font.setPixelSize(15);
    font.setItalic(true);
    box->setValueForKey(font, QStringLiteral("nameFont"));
    box->setValueForKey(3, QStringLiteral("borderWidth"));
    box->setValueForKey(true, QStringLiteral("useGradient"));
    const QVariantMap stored = box->style();
    // 10, 20 and 30 are 0a, 14 and 1e in hexadecimal; an opaque colour is stored with six digits.
    EXPECT_EQ(stored.value(QStringLiteral("borderColor")), QVariant(QStringLiteral("#0a141e")));
    EXPECT_EQ(stored.value(QStringLiteral("maleFillColor")), QVariant(QStringLiteral("#40506070")));
    EXPECT_EQ(stored.value(QStringLiteral("nameFont")), QVariant(DiagramStyles::fontString(font)));
    EXPECT_EQ(stored.value(QStringLiteral("borderWidth")), QVariant(3.0));
    EXPECT_EQ(stored.value(QStringLiteral("useGradient")), QVariant(true));
    EXPECT_EQ(box->valueForKey(QStringLiteral("borderColor")).value<QColor>(), QColor(10, 20, 30));
    EXPECT_EQ(box->valueForKey(QStringLiteral("maleFillColor")).value<QColor>(), QColor::fromString(QStringLiteral("#40506070")));
    EXPECT_EQ(box->valueForKey(QStringLiteral("nameFont")).value<QFont>().family(), QStringLiteral("Liberation Serif"));
    EXPECT_TRUE(box->valueForKey(QStringLiteral("nameFont")).value<QFont>().italic());

    // Values of the wrong kind leave the style as it is and say why.
    {
        LogCapture log;
        // The limits are strict: a colour name is refused though hex text is taken, a number does
        // not stand in for a flag, an infinite width and an invalid colour are refused, and so is
        // a frame of negative width.
        const struct {
            QVariant value;
            const char* key;
        } wrong[] = {
            {QVariant(12), "borderColor"},
            {QVariant(QStringLiteral("red")), "borderColor"},
            {QVariant(QColor()), "borderColor"},
            {QVariant(QStringLiteral("thick")), "borderWidth"},
            {QVariant(qInf()), "borderWidth"},
            {QVariant(QColor(Qt::red)), "nameFont"},
            {QVariant(QStringLiteral("no size")), "nameFont"},
            {QVariant(1), "useGradient"},
            {QVariant(QStringLiteral("high")), "zPosition"},
            {QVariant(QRectF(0, 0, -5, 10)), "frame"},
        };
        for (const auto& w : wrong) box->setValueForKey(w.value, QString::fromLatin1(w.key));
        EXPECT_EQ(box->style(), stored);
        EXPECT_EQ(box->frame(), QRectF(0, 0, 170, 60));
        EXPECT_EQ(box->zPosition(), 0);
        // One line per refused value, neither silence nor repeats.
        EXPECT_EQ(log.lines.size(), qsizetype(std::size(wrong)));
        EXPECT_TRUE(log.lines.first().contains(QStringLiteral("borderColor"))) << log.lines.first().toStdString();
    }

    // Frame and z, by key.
    box->setValueForKey(QRectF(5, 6, 70, 80), QStringLiteral("frame"));
    box->setValueForKey(7.5, QStringLiteral("zPosition"));
    EXPECT_EQ(box->valueForKey(QStringLiteral("frame")).toRectF(), QRectF(5, 6, 70, 80));
    EXPECT_EQ(box->valueForKey(QStringLiteral("zPosition")).toDouble(), 7.5);

    // A line's width by key grows its frame; kinds with their own defaults answer them.
    auto line = DiagramLineObject::lineFromPoint(QPointF(0, 0), QPointF(100, 0));
    // Setting the width recomputes the frame: half of 10 on each side of a line from (0, 0) to
    // (100, 0) gives x -5 to 105 and y -5 to 5.
    line->setValueForKey(10, QStringLiteral("lineWidth"));
    EXPECT_EQ(line->frame(), QRectF(-5, -5, 110, 10));
    EXPECT_EQ(line->valueForKey(QStringLiteral("lineColor")).value<QColor>(), QColor(0x6f, 0x78, 0x82));
    auto timeline = Platform::make<TimelineDiagramPersonObject>();
    EXPECT_EQ(timeline->valueForKey(QStringLiteral("femaleColor")).value<QColor>(), QColor(0xd9, 0x8a, 0xa6));
    auto symbol = GenogramSymbolObject::symbol();
    symbol->setValueForKey(QColor(Qt::blue), QStringLiteral("fillColor"));
    EXPECT_EQ(symbol->style().value(QStringLiteral("fillColor")), QVariant(QStringLiteral("#0000ff")));

    // Keys outside the style are none of the style's business.
    {
        LogCapture log;
        // borderColor belongs to boxes and not to lines, so reading it gives an invalid value and
        // writing it adds no entry to the style.
        EXPECT_FALSE(line->valueForKey(QStringLiteral("borderColor")).isValid());
        line->setValueForKey(QColor(Qt::red), QStringLiteral("borderColor"));
        EXPECT_FALSE(line->style().contains(QStringLiteral("borderColor")));
    }
}

TEST(DiagramObjectEditing, EachKindNamesItsInspectorView)
{
    // An empty string stands for a kind without an inspector view. The names are compared letter
    // by letter; the timeline one has no View at its end, unlike the others.
    const struct {
        Platform::Ref<BaseDiagramObject> object;
        const char* expected;
    } cases[] = {
        {DiagramPersonObject::personObject(), "DiagramEditViewInspectorPersonObjectView"},
        {TreeDiagramBox::treeBox(), "DiagramEditViewInspectorPersonObjectView"},
        {FanDiagramPersonObject::fanPersonObject(), "DiagramEditViewInspectorFanPersonObjectView"},
        {Platform::make<TimelineDiagramPersonObject>(), "DiagramEditViewInspectorTimelinePersonObject"},
        {Platform::make<DiagramGridObject>(), "DiagramEditViewInspectorGridObjectView"},
        {DiagramLineObject::lineObject(), "DiagramEditViewInspectorLineObjectView"},
        {Platform::make<DiagramTextObject>(), "DiagramEditViewInspectorTextObjectView"},
        {GenogramSymbolObject::symbol(), ""},
        {TreeDiagramBranchLinkNumberBadge::badge(), ""},
        {Platform::make<NameDistributionBarObject>(), ""},
        {StatisticsBarObject::barObject(), ""},
        {StatisticsPieSliceObject::sliceObject(), ""},
        {DiagramBackdropObject::backdropObject(), ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.object->classForInspectorView(), QString::fromLatin1(c.expected)) << c.object->diagramObjectKind().toStdString();
}

TEST(DiagramObjectEditing, TurningAPersonBoxLineOffChangesWhatItMeasuresAndDraws)
{
    auto box = personBox(QRectF(0, 0, 170, 100));
    // Fits the box with its origin kept at y 0, so its upper edge lies at the full height. That
    // height is used as the fixed upper edge in the checks further down.
    box->sizeToFit();
    const QSizeF allLines = box->preferredSize();
    const QImage before = rendered(*box, DiagramDrawingModeOutput);

    // As the inspector does it: the list back with an entry turned off.
    QVariantList events = box->valueForKey(QStringLiteral("eventInfoDictionaries")).toList();
    // The list and its maps are copies, so the changed map has to be put back into the list and
    // the list back into the box.
    QVariantMap death = events.at(1).toMap();
    death.insert(QStringLiteral("enabled"), false);
    events[1] = death;
    box->setValueForKey(events, QStringLiteral("eventInfoDictionaries"));
    box->objectPropertiesDidChange();
    EXPECT_LT(box->preferredSize().height(), allLines.height());
    EXPECT_NE(rendered(*box, DiagramDrawingModeOutput), before);
    // The box fits its remaining lines and keeps its top edge (y up).
    EXPECT_EQ(box->frame().height(), box->preferredSize().height());
    // With the upper edge held, the lower edge rises from 0 by the height of the line that went.
    EXPECT_EQ(box->frame().bottom(), allLines.height());

    QVariantList notes = box->valueForKey(QStringLiteral("noteInfoDictionaries")).toList();
    QVariantMap note = notes.at(0).toMap();
    note.insert(QStringLiteral("enabled"), false);
    notes[0] = note;
    const QSizeF withoutDeath = box->preferredSize();
    // No objectPropertiesDidChange call follows this time, yet the frame must fit again: setting
    // the key is enough.
    box->setValueForKey(notes, QStringLiteral("noteInfoDictionaries"));
    EXPECT_LT(box->preferredSize().height(), withoutDeath.height());
    EXPECT_EQ(box->frame().height(), box->preferredSize().height());

    // Narrowed by hand, then a line turned back on: the height is measured
    // at the box's own width, where the lines wrap.
    box->editBeginDragginHandleAtIndex(3, QPointF());
    // Moves the right edge by -110, from 170 to 60.
    box->editHandleDraggedWithIndex(3, QPointF(), QPointF(-110, 0));
    const qreal narrowBefore = box->frame().height();
    notes[0] = QVariantMap{{QStringLiteral("enabled"), true},
                           {QStringLiteral("text"), QStringLiteral("Teacher at the school of Saltdal for forty years")}};
    box->setValueForKey(notes, QStringLiteral("noteInfoDictionaries"));
    EXPECT_EQ(box->frame().width(), 60);
    EXPECT_GT(box->frame().height(), narrowBefore);
    // preferredSize measures at the style's width, where the long note takes fewer lines than at
    // 60.
    EXPECT_GT(box->frame().height(), box->preferredSize().height()) << "wrapped at 60 points, not the style's width";
    EXPECT_EQ(box->frame().bottom(), allLines.height());

    // A fan sector's frame is its geometry: it keeps it.
    auto fan = FanDiagramPersonObject::fanPersonObject();
    fan->setSector(QPointF(0, 0), 50, 100, 0, 90);
    fan->setValueForKey(events, QStringLiteral("eventInfoDictionaries"));
    // A quarter ring of outer radius 100 around the origin fills x and y from 0 to 100. Fitting it
    // to its lines would break that match.
    EXPECT_EQ(fan->frame(), QRectF(0, 0, 100, 100));
}

TEST(DiagramObjectEditing, OnlyScreenDrawingOutlinesASelectedOrHoveredObject)
{
    auto box = personBox(QRectF(0, 0, 170, 80));
    const QImage plain = rendered(*box, DiagramDrawingModeScreen);
    box->editObjectHasBeenSelected();
    EXPECT_TRUE(box->isEditSelected());
    EXPECT_NE(rendered(*box, DiagramDrawingModeScreen), plain);
    // The selected box must look in output just like a fresh one that was never selected.
    EXPECT_EQ(rendered(*box, DiagramDrawingModeOutput), rendered(*personBox(QRectF(0, 0, 170, 80)), DiagramDrawingModeOutput));
    box->editObjectHasBeenDeselected();
    EXPECT_EQ(rendered(*box, DiagramDrawingModeScreen), plain);
    box->editMouseEntered();
    EXPECT_TRUE(box->isEditHovered());
    EXPECT_NE(rendered(*box, DiagramDrawingModeScreen), plain);
    box->editMouseExited();
    EXPECT_EQ(rendered(*box, DiagramDrawingModeScreen), plain);

    // A fan sector outlines its ring segment, not its frame: where the
    // frame's edges pass through the hole or beyond the arc nothing changes.
    auto fan = FanDiagramPersonObject::fanPersonObject();
    fan->setSector(QPointF(0, 0), 50, 100, 0, 90);
    ASSERT_EQ(fan->frame(), QRectF(0, 0, 100, 100));
    const QImage plainFan = rendered(*fan, DiagramDrawingModeScreen);
    fan->editObjectHasBeenSelected();
    const QImage selectedFan = rendered(*fan, DiagramDrawingModeScreen);
    EXPECT_NE(selectedFan, plainFan);
    // Both points lie on the frame's horizontal edges. In chart terms (25, 0) is 25 from the
    // centre, inside the hole of radius 50, and (25, 99) is sqrt(625 + 9801) = 102 away, beyond
    // 100. With image rows counted downwards the two swap, so the pair covers both places either
    // way.
    for (const QPoint pixel : {QPoint(25, 0), QPoint(25, 99)})
        EXPECT_EQ(selectedFan.pixel(pixel), plainFan.pixel(pixel)) << pixel.x() << "," << pixel.y();
}

TEST(DiagramObjectEditing, AnEditedChartIsArchivedAndReadBackAsEdited)
{
    // The chart classes have to be registered before containerFromData can make objects of them.
    registerOrvantaCoreChartsClasses();
    auto container = DiagramObjectsContainer::container();
    auto box = personBox(QRectF(0, 0, 170, 60));
    auto tree = TreeDiagramBox::treeBox();
    tree->setName(QStringLiteral("Ole Brekke"));
    tree->setFrame(QRectF(0, 200, 170, 60));
    auto badge = TreeDiagramBranchLinkNumberBadge::badge();
    badge->setNumberText(QStringLiteral("3"));
    badge->setFrame(QRectF(160, 250, 18, 18));
    // Links the badge to its box, apart from adding both to the container. The drag of the tree
    // box below moves the badge through this link.
    tree->addSeparateBranchesLinkNumberBadge(badge.get());
    auto line = DiagramLineObject::lineThroughPoints({QPointF(85, 60), QPointF(85, 200)});
    auto text = DiagramTextObject::textObject(QStringLiteral("Solvik"), QRectF(0, 300, 300, 30));
    for (BaseDiagramObject* object : std::initializer_list<BaseDiagramObject*>{box.get(), tree.get(), badge.get(), line.get(), text.get()})
        container->addDiagramObject(object);

    // The edits of an editing session.
    box->editBeginDragginHandleAtIndex(4, QPointF(170, 60));
    // Adds (60, 35) to the upper right corner: 170 x 60 becomes 230 x 95.
    box->editHandleDraggedWithIndex(4, QPointF(170, 60), QPointF(230, 95));
    tree->editBeginDraggingAtPoint(QPointF());
    tree->editObjectDraggedFromPoint(QPointF(), QPointF(40, -10));
    line->editBeginDragginHandleAtIndex(1, QPointF(85, 200));
    line->editHandleDraggedWithIndex(1, QPointF(85, 200), QPointF(125, 190));
    text->editBeginDragginHandleAtIndex(3, QPointF(300, 315));
    // Moves the right edge by -180, from 300 to 120.
    text->editHandleDraggedWithIndex(3, QPointF(300, 315), QPointF(120, 315));
    text->setValueForKey(QColor(200, 10, 10), QStringLiteral("textColor"));
    box->setValueForKey(QColor(1, 2, 3), QStringLiteral("femaleFillColor"));
    line->setValueForKey(2.5, QStringLiteral("lineWidth"));
    badge->setValueForKey(QColor(Qt::darkGreen), QStringLiteral("fillColor"));
    // The z values of box and text go opposite to the order they were added in, while the indices
    // used below follow that order: objects stay listed as added, not by z.
    box->setValueForKey(4, QStringLiteral("zPosition"));
    text->setValueForKey(-2, QStringLiteral("zPosition"));

    Platform::Error error;
    auto copy = DiagramObjectsContainer::containerFromData(container->data(), &error);
    ASSERT_TRUE(copy) << error.description().toStdString();
    ASSERT_EQ(copy->objects().size(), container->objects().size());
    for (qsizetype i = 0; i < container->objects().size(); ++i) {
        BaseDiagramObject* a = container->objects().at(i).get();
        BaseDiagramObject* b = copy->objects().at(i).get();
        SCOPED_TRACE(a->diagramObjectKind().toStdString());
        EXPECT_EQ(rectText(b->frame()), rectText(a->frame()));
        EXPECT_EQ(b->zPosition(), a->zPosition());
        EXPECT_EQ(b->style(), a->style());
        EXPECT_EQ(b->archiveProperties(), a->archiveProperties());
    }
    // The cast fails unless the object came back as a line and not just as some chart object.
    auto* lineCopy = dynamic_cast<DiagramLineObject*>(copy->objects().at(3).get());
    ASSERT_TRUE(lineCopy);
    EXPECT_EQ(lineCopy->points(), (QList<QPointF>{QPointF(85, 60), QPointF(125, 190)}));
    // Fixed numbers, so a fault common to both sides of the loop's comparison, such as an edit
    // that did nothing, is still noticed.
    EXPECT_EQ(copy->objects().at(0)->frame(), QRectF(0, 0, 230, 95));
    EXPECT_EQ(copy->objects().at(1)->frame(), QRectF(40, 190, 170, 60));
    EXPECT_EQ(copy->objects().at(2)->frame(), QRectF(200, 240, 18, 18)) << "the badge moved with its box";
    EXPECT_EQ(copy->objects().at(4)->frame().width(), 120);
    EXPECT_EQ(copy->objects().at(4)->valueForKey(QStringLiteral("textColor")).value<QColor>(), QColor(200, 10, 10));
}
