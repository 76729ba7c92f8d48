/*
 * Checks the map side and the event selection list of the maps chart on their own, each driven by
 * a MapsController. Fake legends and data sources give known heights and texts, so the expected
 * frames can be worked out by hand, while a counting delegate records which source changes reach
 * the controller's owner. Data goes both ways in the list tests: a click must reach the controller
 * once, and a change in the controller must move the selection without being reported a second
 * time. The fixture builds context, controller and host view before a sub-view, and takes them
 * down in the opposite order.
 */
#include "Classes/Foundation/AquaSelectionOutlineView.h"
#include "Classes/Foundation/BaseFloatingWidget.h"
#include "Classes/Foundation/ErrorBadgeLayer.h"
#include "Classes/FunctionPanes/Charts/MapsDiagramPane_EventSelectionView.h"
#include "Classes/FunctionPanes/Charts/MapsDiagramPane_MapView.h"
#include "OrvantaCore/Drawing/VLDrawing_StringDrawingHelper.h"
#include "OrvantaCore/Maps/MapsController.h"
#include "OrvantaCore/Model/ModelClasses.h"
#include "OrvantaCore/Model/OrvantaModel.h"
#include "Platform/Base/RunLoop.h"
#include "Platform/Services/Maps/MapView.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "Platform/UI/Fonts.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/View.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QMouseEvent>
#include <gtest/gtest.h>

#include <memory>

namespace MapsDiagramPaneViewsTestCpp {

// A legend that answers what the test sets and remembers the widths asked.
class FakeLegendLayer : public BaseMapsControllerLegendLayer {
public:
    qint64 height = 0;
    bool information = true;
    bool canShowMore = false;
    // Mutable because the height question is const and still has to leave a trace. The tests read
    // the last entry to see the width used for the newest layout.
    mutable QList<qint64> askedWidths;

    qint64 requiredHeightForWidth(qint64 width) const override
    {
        askedWidths.append(width);
        return height;
    }
    bool hasAnyInformation() const override { return information; }
    bool canShowMoreInformationForCurrentBounds() const override { return canShowMore; }
};

// The texts and the image are fixed at construction and may be left out, which gives the cases
// with no name or no explanation. The controller may be null where only the texts are measured.
class FakeDataSource : public BaseMapsControllerDataSource {
public:
    explicit FakeDataSource(MapsController* controller, QString name = {}, QString explanation = {}, QImage image = {})
        : BaseMapsControllerDataSource(controller), name_(std::move(name)), explanation_(std::move(explanation)),
          image_(std::move(image))
    {
    }
    QString dataSourceIdentifier() const override { return QStringLiteral("fake"); }
    QString displayName() const override { return name_; }
    QString displayExplanation() const override { return explanation_; }
    QImage displayPlatformImage() const override { return image_; }
    BaseMapsControllerLegendLayerRef legendLayerForAnnotation(Platform::MapAnnotation*) override { return nullptr; }
    // Lets a test swap the legend from outside. A panel that observes this source reacts within
    // the call, so its frame can be checked on the next line.
    void replaceLegend(BaseMapsControllerLegendLayer* layer) { setLegendLayer(layer); }

private:
    QString name_;
    QString explanation_;
    QImage image_;
};

// Counts what the controller tells its owner.
class CountingDelegate : public MapsControllerDelegate {
public:
    // Kept in the order of arrival. Tests clear it right before the step they measure, so the list
    // holds just what that step caused.
    QList<BaseMapsControllerDataSource*> changes;
    BaseMapsControllerDataSource* first = nullptr;

    QRectF mapsControllerRequestsMapRectToDisplayFirst(MapsController*) override { return {}; }
    BaseMapsControllerDataSource* mapsControllerRequestsDataSourceToSelectFirst(MapsController*) override { return first; }
    void mapsControllerDidChangeCurrentDataSourceTo(MapsController*, BaseMapsControllerDataSource* dataSource) override
    {
        changes.append(dataSource);
    }
    void mapsControllerDidMinAndMaxYearForDataSource(MapsController*, BaseMapsControllerDataSource*) override {}
    void mapsControllerDidFromAndToYearForDataSource(MapsController*, BaseMapsControllerDataSource*) override {}
    void mapsControllerDidFinishInitialRebuildForDataSource(MapsController*, BaseMapsControllerDataSource*) override {}
    void mapsControllerDidFinishRebuildForDataSource(MapsController*, BaseMapsControllerDataSource*) override {}
    void mapsControllerDidSelectAnnotation(MapsController*, Platform::MapAnnotation*, Platform::MapAnnotationView*) override {}
    void mapsControllerRequestsEditForObject(MapsController*, BaseObject*) override {}
    void mapsControllerDisplayMessage(MapsController*, const QString&) override {}
    void mapsControllerDidStartSlideshow(MapsController*) override {}
    void mapsControllerDidStopSlideshow(MapsController*) override {}
};

// A press and release where the user would click: on the widget Qt finds
// there (a cell that took clicks would keep them from the list).
void clickAt(QWidget* viewport, const QPoint& point)
{
    // childAt() gives null where no child lies under the point; the viewport itself then takes the
    // click.
    QWidget* target = viewport->childAt(point);
    if (!target) target = viewport;
    // A mouse event carries its position relative to the widget that receives it, so the viewport
    // point has to be converted for a child.
    const QPointF local = target->mapFrom(viewport, QPointF(point));
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        // On release the button that caused the event is still the left one, but the set of
        // buttons held down is already empty, as Qt reports it for a real click.
        QMouseEvent event(type, local, target->mapToGlobal(local), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        // sendEvent() delivers at once, so the result of the click can be checked as soon as
        // clickAt() returns.
        QCoreApplication::sendEvent(target, &event);
    }
}

// Finishes what a pass of the event loop would finish. The run loop is flushed first, so that
// objects given up during the flush are deleted by the second call as well; deferred deletions do
// not happen by themselves while a test runs without an event loop.
void finishEvent()
{
    Platform::RunLoop::main().flushEndOfPass();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A real controller over an empty tree; the sub-views are hosted in a shown
// top-level view instead of a pane.
class MapsDiagramPaneViewsTest : public ::testing::Test {
protected:
    // If the store does not open, the assert leaves this method early and the test body is
    // skipped. TearDown() still runs then and has to cope with a controller and host that were
    // never made.
    void SetUp() override
    {
        registerModelClasses();
        context = std::make_unique<Platform::ManagedObjectContext>(orvantaModel());
        ASSERT_TRUE(context->openStore(QDir(Testing::testRoot()).filePath(QStringLiteral("tree.sqlite")),
                                       Platform::ManagedObjectContext::OpenMode::CreateIfMissing));
        controller = std::make_unique<MapsController>(context.get());
        // The controller gets the address of a fixture member, which lives longer than the
        // controller does.
        controller->setDelegate(&delegate);
        host = std::make_unique<Platform::View>(QRectF(0, 0, 800, 600));
        host->setGeometry(QRect(100, 100, 800, 600));
        host->show();
    }

    // The order matters. An open floating widget is closed and its deletion finished while the
    // panel it is attached to still exists. The sub-views go next because they were given the
    // controller's address, and the controller goes before the context it was built on.
    void TearDown() override
    {
        BaseFloatingWidget::closeCurrentTopmostWidget();
        finishEvent();
        mapSubView.reset();
        listSubView.reset();
        host.reset();
        controller.reset();
        context.reset();
    }

    // The controller is set before the view is initialised, and the frame is given before the
    // content joins the host. The fixture keeps ownership; the returned pointer is good until
    // TearDown() or the next call.
    MapsDiagramPane_MapView* makeMapSubView(const QSizeF& size)
    {
        mapSubView = std::make_unique<MapsDiagramPane_MapView>();
        mapSubView->setMapsController(controller.get());
        mapSubView->initWithFunctionPaneContainerView(nullptr);
        Platform::View* content = mapSubView->contentView();
        content->setFrame(QRectF(QPointF(0, 0), size));
        host->addSubview(content);
        return mapSubView.get();
    }

    // The final call stands in for the pane container's report that the pane was added. It comes
    // last, when the content already has its width, because the row heights depend on the column
    // width.
    MapsDiagramPane_EventSelectionView* makeList(qreal width)
    {
        listSubView = std::make_unique<MapsDiagramPane_EventSelectionView>();
        listSubView->setMapsController(controller.get());
        listSubView->initWithFunctionPaneContainerView(nullptr);
        Platform::View* content = listSubView->contentView();
        content->setFrame(QRectF(0, 0, width, 500));
        host->addSubview(content);
        listSubView->pathPaneContainerControllerDidFinishAddingPane();
        return listSubView.get();
    }

    // Height of a text wrapped at the given width, cut down to whole points because the row height
    // rule counts in whole points. The 1000 leaves ample room for the few lines used here.
    static qint64 measured(const QString& text, const QFont& font, qreal width)
    {
        return qint64(VLDrawing_StringDrawingHelper::sizeOfString(text, font, QSizeF(width, 1000)).height());
    }

    std::unique_ptr<Platform::ManagedObjectContext> context;
    CountingDelegate delegate;
    std::unique_ptr<MapsController> controller;
    std::unique_ptr<Platform::View> host;
    std::unique_ptr<MapsDiagramPane_MapView> mapSubView;
    std::unique_ptr<MapsDiagramPane_EventSelectionView> listSubView;
};

// --- the map sub-view ------------------------------------------------------------

TEST_F(MapsDiagramPaneViewsTest, ClassDefaults)
{
    // Sizes are kept as text in the form {width, height}. The map may take almost any size, while
    // the list stays between 175 and 261 points wide.
    EXPECT_EQ(MapsDiagramPane_MapView::classDefaultValueForKey(QStringLiteral("minFrameSize")).toString(), QStringLiteral("{20, 20}"));
    EXPECT_EQ(MapsDiagramPane_MapView::classDefaultValueForKey(QStringLiteral("maxFrameSize")).toString(), QStringLiteral("{10000, 10000}"));
    EXPECT_EQ(MapsDiagramPane_EventSelectionView::classDefaultValueForKey(QStringLiteral("minFrameSize")).toString(), QStringLiteral("{175, 20}"));
    EXPECT_EQ(MapsDiagramPane_EventSelectionView::classDefaultValueForKey(QStringLiteral("maxFrameSize")).toString(), QStringLiteral("{261, 10000}"));
    // The tab title is a text of the default table, not its key.
    EXPECT_NE(MapsDiagramPane_EventSelectionView::subViewDisplayNameForClass(), QStringLiteral("MapsDiagramPane_EventSelectionViewSubViewName"));
    // Neither sub-view is given a controller or initialised here: whether a header tab is shown
    // has to be known without them.
    MapsDiagramPane_MapView map;
    MapsDiagramPane_EventSelectionView list;
    EXPECT_FALSE(map.showHeaderTab());
    EXPECT_TRUE(list.showHeaderTab());
}

TEST_F(MapsDiagramPaneViewsTest, LayoutFollowsResize)
{
    MapsDiagramPane_MapView* sub = makeMapSubView(QSizeF(400, 300));
    Platform::View* content = sub->contentView();
    Platform::MapView* map = controller->mapView();
    ASSERT_EQ(map->superview(), content);
    EXPECT_TRUE(map->showsCompass());
    EXPECT_TRUE(map->showsZoomControls());
    // Without a message there is no badge view, so one is shown before the loop to have its place
    // checked as well.
    sub->displayWarningMessage(QStringLiteral("No places with coordinates"));

    // First much larger than the 400 × 300 start, then smaller again, so a layout that only grows
    // or that adds up differences would fail in the second round.
    const QSizeF sizes[] = {QSizeF(1000, 700), QSizeF(500, 420)};
    for (const QSizeF& size : sizes) {
        SCOPED_TRACE(size.width());
        content->setFrameSize(size);
        const qreal w = size.width();
        const qreal h = size.height();
        EXPECT_EQ(map->frame(), QRectF(0, 0, w, h));
        // Centred, 10 points above the bottom (y up), its start size kept.
        EXPECT_EQ(sub->legendView()->frame(), QRectF(w / 2 - 175, 10, 350, 60));
        ASSERT_NE(sub->errorBadgeView(), nullptr);
        // The badge stays 400 × 400 and is centred. At 1000 × 700 it starts at (300, 150), at 500
        // × 420 at (50, 10).
        EXPECT_EQ(sub->errorBadgeView()->frame(), QRectF(w / 2 - 200, h / 2 - 200, 400, 400));

        // The order of this list is fixed as left, right, bottom, top, and the checks rely on it.
        // Each strip is 4 points thick; with y up the top one starts at h - 4, which is 696 for a
        // height of 700.
        const QList<Platform::ImageView*> shadows = sub->edgeShadowViews();
        ASSERT_EQ(shadows.size(), 4);
        EXPECT_EQ(shadows[0]->frame(), QRectF(0, 0, 4, h));     // left
        EXPECT_EQ(shadows[1]->frame(), QRectF(w - 4, 0, 4, h)); // right
        EXPECT_EQ(shadows[2]->frame(), QRectF(0, 0, w, 4));     // bottom
        EXPECT_EQ(shadows[3]->frame(), QRectF(0, h - 4, w, 4)); // top
    }
    const QList<Platform::ImageView*> shadows = sub->edgeShadowViews();
    // The left edge is a little darker than the other three.
    EXPECT_DOUBLE_EQ(shadows[0]->alphaValue(), 0.15);
    for (int i = 1; i < 4; ++i) EXPECT_DOUBLE_EQ(shadows[i]->alphaValue(), 0.1) << i;
    // Above the map: the map is the first subview.
    EXPECT_EQ(content->subviews().first(), map);
}

TEST_F(MapsDiagramPaneViewsTest, WarningBadgeKeepsReplacesAndRemoves)
{
    // Odd on purpose: centring gives 901 / 2 - 200 = 250.5 and 601 / 2 - 200 = 100.5, and the
    // badge has to land on 251 and 101 instead of on half points.
    MapsDiagramPane_MapView* sub = makeMapSubView(QSizeF(901, 601));
    Platform::View* content = sub->contentView();
    // Counts badges by their size, since a badge left behind could no longer be reached through
    // errorBadgeView(). This works because nothing else in the 901 × 601 content is 400 × 400.
    const auto badgeViews = [&] {
        int count = 0;
        for (Platform::View* view : content->subviews())
            if (view->frameSize() == QSizeF(400, 400)) ++count;
        return count;
    };

    sub->displayWarningMessage(QStringLiteral("The map cannot be shown"));
    // Held, so that a new badge cannot come back at the same address.
    const Platform::Ref<ErrorBadgeLayer> first = sub->errorBadgeLayer();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->errorString(), QStringLiteral("The map cannot be shown"));
    EXPECT_EQ(first->superlayer(), sub->errorBadgeView()->hostLayer());
    EXPECT_EQ(first->cornerRadius(), 16);
    EXPECT_EQ(first->backgroundColor(), QColor(Qt::white));
    EXPECT_DOUBLE_EQ(first->shadowOpacity(), 0.35);
    EXPECT_EQ(first->shadowOffset(), QSizeF(0, -1));
    EXPECT_DOUBLE_EQ(first->shadowRadius(), 3);
    // Whole points even for an odd size.
    EXPECT_EQ(sub->errorBadgeView()->frame().topLeft(), QPointF(251, 101));
    // A press on the badge still reaches the map below.
    QWidget* pressed = content->childAt(QPoint(450, 300));
    // The point (450, 300) lies well inside the badge, which covers 251 to 651 across, so hitting
    // the map or one of its children shows that the badge lets the mouse through.
    ASSERT_NE(pressed, nullptr);
    EXPECT_TRUE(pressed == controller->mapView() || controller->mapView()->isAncestorOf(pressed));

    // The same text again keeps the very same layer; a badge is rebuilt only for a different
    // message.
    sub->displayWarningMessage(QStringLiteral("The map cannot be shown"));
    EXPECT_EQ(sub->errorBadgeLayer(), first.get());
    EXPECT_EQ(badgeViews(), 1);

    sub->displayWarningMessage(QStringLiteral("Offline"));
    ASSERT_NE(sub->errorBadgeLayer(), nullptr);
    EXPECT_NE(sub->errorBadgeLayer(), first.get());
    // The old layer is alive only because the test holds it. It must have left the badge view, or
    // two texts would lie on top of each other.
    EXPECT_EQ(first->superlayer(), nullptr);
    EXPECT_EQ(sub->errorBadgeLayer()->errorString(), QStringLiteral("Offline"));
    EXPECT_EQ(badgeViews(), 1);

    // An empty message takes away the layer and the view that hosted it, so the content is left as
    // it was before the first warning.
    sub->displayWarningMessage(QString());
    EXPECT_EQ(sub->errorBadgeLayer(), nullptr);
    EXPECT_EQ(sub->errorBadgeView(), nullptr);
    EXPECT_EQ(badgeViews(), 0);
    // Nothing to remove: still nothing.
    sub->displayWarningMessage(QString());
    EXPECT_EQ(badgeViews(), 0);
}

// --- the legend panel --------------------------------------------------------------

TEST_F(MapsDiagramPaneViewsTest, LegendPanelHeightRule)
{
    MapsDiagramPane_MapView* sub = makeMapSubView(QSizeF(800, 600));
    MapsDiagramPane_MapView_LegendView* panel = sub->legendView();
    FakeDataSource source(controller.get());

    struct Case {
        const char* name;
        qint64 required;
        bool information;
        qreal height;
        bool hidden;
    };
    // The panel is as high as the legend asks for plus 8 points above and below, but at most 100:
    // 40 gives 56, 84 gives exactly 100, and 200 would give 216 and is cut. A legend without
    // information is still measured and laid out, only hidden.
    const Case cases[] = {
        {"40 points", 40, true, 56, false},
        {"cut at 100", 200, true, 100, false},
        {"just fits", 84, true, 100, false},
        {"no information", 40, false, 56, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto legend = Platform::make<FakeLegendLayer>();
        legend->height = c.required;
        legend->information = c.information;
        // The legend's answers are set before it is handed over, because the layout reads them at
        // once. From the second case on the panel already observes the source and may ask more
        // than once, so only the last width is compared.
        source.replaceLegend(legend.get());
        panel->updateWithDataSource(&source);
        EXPECT_EQ(panel->currentLegendLayer(), legend.get());
        // Asked at the panel's width less the 16-point insets.
        ASSERT_FALSE(legend->askedWidths.isEmpty());
        EXPECT_EQ(legend->askedWidths.last(), 350 - 32);
        EXPECT_EQ(panel->frame(), QRectF(225, 10, 350, c.height));
        EXPECT_EQ(panel->isHidden(), c.hidden);
        EXPECT_EQ(legend->superlayer(), panel->hostLayer());
        // The legend gets what the insets leave: 318 points across and, for a panel of 56, 40
        // points in height. For the cut panel it is 84, less than the 200 it asked for.
        EXPECT_EQ(legend->frame(), QRectF(16, 8, 350 - 32, c.height - 16));
    }

    // A replaced legend shows at once, the old one leaves the panel.
    // Held here: the panel lets go of the old legend.
    const Platform::Ref<Platform::Layer> before(panel->currentLegendLayer());
    auto replacement = Platform::make<FakeLegendLayer>();
    replacement->height = 20;
    // No updateWithDataSource() follows here. The panel has to notice the swap by observing the
    // source, and 20 + 16 makes it 36 points high.
    source.replaceLegend(replacement.get());
    EXPECT_EQ(panel->currentLegendLayer(), replacement.get());
    EXPECT_EQ(before->superlayer(), nullptr);
    EXPECT_EQ(panel->frame().height(), 36);
    EXPECT_FALSE(panel->isHidden());

    // No legend, and no data source, hide the panel.
    source.replaceLegend(nullptr);
    EXPECT_TRUE(panel->isHidden());
    EXPECT_EQ(replacement->superlayer(), nullptr);
    // Giving a legend back shows the panel again, so losing the legend has not ended the
    // observation.
    source.replaceLegend(replacement.get());
    EXPECT_FALSE(panel->isHidden());
    panel->updateWithDataSource(nullptr);
    EXPECT_TRUE(panel->isHidden());
    // No longer observed: the old source's changes do not come back.
    source.replaceLegend(replacement.get());
    EXPECT_TRUE(panel->isHidden());
}

TEST_F(MapsDiagramPaneViewsTest, LargeLegendOnlyWhenMoreCanBeShown)
{
    MapsDiagramPane_MapView* sub = makeMapSubView(QSizeF(800, 600));
    MapsDiagramPane_MapView_LegendView* panel = sub->legendView();
    FakeDataSource source(controller.get());
    auto legend = Platform::make<FakeLegendLayer>();
    // More than the panel can show, yet the first click must not open anything: what decides is
    // the legend's answer to canShowMoreInformationForCurrentBounds(), not its height.
    legend->height = 200;
    source.replaceLegend(legend.get());
    panel->updateWithDataSource(&source);

    // Everything fits: a click does nothing.
    panel->mouseDown(Platform::Event());
    EXPECT_EQ(panel->largeLegendWidget(), nullptr);
    EXPECT_EQ(legend->superlayer(), panel->hostLayer());

    // Changed on the legend without telling the panel, so the click has to ask both questions
    // afresh. Working with the earlier height would give a large view of 200 points instead of
    // 230.
    legend->canShowMore = true;
    legend->height = 230;
    panel->mouseDown(Platform::Event());
    ExternalViewWidget* widget = panel->largeLegendWidget();
    ASSERT_NE(widget, nullptr);
    EXPECT_TRUE(widget->isOpen());
    // The large view is measured at its own width of 600, not at the 318 points of the panel, and
    // takes the answer as its height without the cut at 100.
    EXPECT_EQ(legend->askedWidths.last(), 600);
    auto* large = dynamic_cast<BaseCALayerNSView*>(widget->contentView());
    ASSERT_NE(large, nullptr);
    EXPECT_TRUE(large->isFlipped());
    EXPECT_EQ(large->frameSize(), QSizeF(600, 230));
    // The one legend layer moves between the two views instead of being copied. While the widget
    // is open the panel has lent it out, and closing has to bring it back.
    EXPECT_EQ(legend->superlayer(), large->hostLayer());
    EXPECT_EQ(legend->frame(), QRectF(0, 0, 600, 230));
    EXPECT_EQ(widget->attachedToView(), panel);

    // Closed: the panel shows its legend again.
    widget->close();
    // The legend's return is checked only after the closing has run to its end. The widget pointer
    // must not be used after this call, as the deletion may have been carried out.
    finishEvent();
    EXPECT_EQ(legend->superlayer(), panel->hostLayer());
    // Back in the panel the legend still asks for 230, which is cut to 100, so 84 points remain
    // between the insets.
    EXPECT_EQ(legend->frame(), QRectF(16, 8, 350 - 32, 100 - 16));
    EXPECT_FALSE(panel->isHidden());
}

TEST_F(MapsDiagramPaneViewsTest, LegendRescalesWithoutAnimation)
{
    MapsDiagramPane_MapView* sub = makeMapSubView(QSizeF(800, 600));
    MapsDiagramPane_MapView_LegendView* panel = sub->legendView();
    FakeDataSource source(controller.get());
    auto legend = Platform::make<FakeLegendLayer>();
    legend->height = 30;
    source.replaceLegend(legend.get());
    panel->updateWithDataSource(&source);
    // A scale that normally differs from the one of the screen, so that the next call has
    // something to correct.
    legend->setContentsScale(3);
    panel->viewDidChangeBackingProperties();
    // The panel's device pixel ratio is taken over, but never less than 1. No animation may be
    // left on the layer, or the legend would be seen sliding to its new scale.
    EXPECT_EQ(legend->contentsScale(), std::max(1.0, panel->devicePixelRatioF()));
    EXPECT_TRUE(legend->animationKeys().isEmpty());
}

// --- the event selection list ---------------------------------------------------------

TEST_F(MapsDiagramPaneViewsTest, RowHeightRule)
{
    const QFont nameFont = MapsDiagramPane_EventSelectionViewCellView::displayNameFont();
    const QFont explanationFont = MapsDiagramPane_EventSelectionViewCellView::displayExplanationFont();
    EXPECT_EQ(nameFont, Platform::Fonts::boldSystemFontOfSize(13));
    EXPECT_EQ(explanationFont, Platform::Fonts::systemFontOfSize(11));

    const QString name = QStringLiteral("Births");
    const QString explanation = QStringLiteral("Where the people of the tree were born, year by year");
    // Height and layout are worked out from the texts and the image alone, so these sources need
    // no controller.
    FakeDataSource both(nullptr, name, explanation);
    FakeDataSource nameOnly(nullptr, name);
    FakeDataSource neither(nullptr);

    // A 200-point column leaves 136 points for the texts; the explanation
    // wraps there, so a wrong text width gives another height.
    const qint64 nameHeight = measured(name, nameFont, 136);
    const qint64 explanationHeight = measured(explanation, explanationFont, 136);
    // These two checks guard the test itself: the explanation must take more than one line at 136
    // points, and its height must change at 144. With fonts where that is not so, a wrong text
    // width would go unnoticed.
    ASSERT_GT(explanationHeight, measured(QStringLiteral("Where"), explanationFont, 136));
    ASSERT_NE(explanationHeight, measured(explanation, explanationFont, 144));
    // The 12 points are made of 4 above the name, 4 between the texts and 4 below. They are not
    // reduced when a text is missing, so a source without texts still gets a row of 12.
    EXPECT_EQ(MapsDiagramPane_EventSelectionViewCellView::requiredHeightForWidth(200, &both), nameHeight + explanationHeight + 12);
    EXPECT_EQ(MapsDiagramPane_EventSelectionViewCellView::requiredHeightForWidth(200, &nameOnly), nameHeight + 12);
    EXPECT_EQ(MapsDiagramPane_EventSelectionViewCellView::requiredHeightForWidth(200, &neither), 12);
    // Narrower columns never give shorter rows.
    EXPECT_GE(MapsDiagramPane_EventSelectionViewCellView::requiredHeightForWidth(120, &both),
              MapsDiagramPane_EventSelectionViewCellView::requiredHeightForWidth(200, &both));

    // The cell lays its parts out on the same rule.
    QImage image(80, 40, QImage::Format_ARGB32);
    image.fill(Qt::red);
    FakeDataSource withImage(nullptr, name, explanation, image);
    MapsDiagramPane_EventSelectionViewCellView cell(&withImage, QRectF(0, 0, 200, 60));
    // The texts start at x = 60, right of the image, and end 4 points before the edge: 200 - 60 -
    // 4 = 136. The explanation begins 4 points below the name, at name height + 8.
    EXPECT_EQ(cell.nameRect(), QRectF(60, 4, 136, VLDrawing_StringDrawingHelper::sizeOfString(name, nameFont, QSizeF(136, 1000)).height()));
    EXPECT_EQ(cell.explanationRect().topLeft(), QPointF(60, cell.nameRect().height() + 8));
    // 80 × 40 fitted into 40 × 54 at (8, 3): 40 × 20, centred vertically.
    EXPECT_EQ(cell.imageRect(), QRectF(8, 20, 40, 20));
    EXPECT_EQ(cell.textColor(), QColor(Qt::black));
    // Style 1 is what the list gives to the selected row; the text turns white for it.
    cell.setBackgroundStyle(1);
    EXPECT_EQ(cell.textColor(), QColor(Qt::white));
}

TEST_F(MapsDiagramPaneViewsTest, ListFollowsControllerAndUserChoice)
{
    // The controller is started before it is asked for its sources. Three are needed, as the test
    // begins with the third row selected.
    controller->start();
    const QList<BaseMapsControllerDataSource*> sources = controller->availableDataSources();
    ASSERT_GE(sources.size(), 3);
    controller->setCurrentDataSource(sources[2]);
    // Drops the report of the call above, so that anything found later was caused by building the
    // list.
    delegate.changes.clear();

    MapsDiagramPane_EventSelectionView* list = makeList(220);
    AquaSelectionOutlineView* outline = list->outlineView();
    ASSERT_EQ(outline->numberOfRows(), sources.size());
    // The first reload and the initial report select the controller's
    // current source without choosing it anew.
    EXPECT_EQ(controller->currentDataSource(), sources[2]);
    EXPECT_TRUE(delegate.changes.isEmpty());
    EXPECT_EQ(outline->selectedRow(), 2);
    for (int row = 0; row < sources.size(); ++row) {
        SCOPED_TRACE(row);
        MapsDiagramPane_EventSelectionViewCellView* cell = list->cellViewAtRow(row);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->dataSource(), sources[row]);
        EXPECT_EQ(cell->backgroundStyle(), row == 2 ? 1 : 0);
        // The column width is cut to whole points before it goes into the rule, because the rule
        // takes a whole number; the same has to happen here to get equal heights.
        EXPECT_EQ(outline->rectOfRow(row).height(),
                  MapsDiagramPane_EventSelectionViewCellView::requiredHeightForWidth(qint64(outline->columnWidth(0)), sources[row]));
    }

    // A click chooses once.
    const QRectF rect = outline->rectOfRow(0);
    clickAt(outline->viewport(), rect.center().toPoint());
    EXPECT_EQ(outline->selectedRow(), 0);
    EXPECT_EQ(controller->currentDataSource(), sources[0]);
    // Exactly one entry: the controller's report comes back to the list, which selects the row
    // again, and that must not count as another choice.
    EXPECT_EQ(delegate.changes, (QList<BaseMapsControllerDataSource*>{sources[0]}));
    EXPECT_EQ(list->cellViewAtRow(0)->backgroundStyle(), 1);
    EXPECT_EQ(list->cellViewAtRow(2)->backgroundStyle(), 0);

    // The controller changes by itself: the list follows, nothing more is set.
    delegate.changes.clear();
    // With at least three sources the last row is never row 0, so this is a real change from the
    // clicked one.
    const int last = int(sources.size()) - 1;
    controller->setCurrentDataSource(sources[last]);
    EXPECT_EQ(outline->selectedRow(), last);
    EXPECT_EQ(delegate.changes, (QList<BaseMapsControllerDataSource*>{sources[last]}));

    // A source the list does not have leaves the selection alone.
    FakeDataSource stranger(nullptr, QStringLiteral("Elsewhere"));
    controller->setCurrentDataSource(&stranger);
    EXPECT_EQ(outline->selectedRow(), last);
}

TEST_F(MapsDiagramPaneViewsTest, ListReflowsOnWidthChangeKeepingSelection)
{
    controller->start();
    const QList<BaseMapsControllerDataSource*> sources = controller->availableDataSources();
    ASSERT_GE(sources.size(), 2);
    controller->setCurrentDataSource(sources[1]);
    // Starts at the widest the list may be, where the explanations need the fewest lines. The
    // total measured below serves as the base for the narrow case.
    MapsDiagramPane_EventSelectionView* list = makeList(261);
    AquaSelectionOutlineView* outline = list->outlineView();
    ASSERT_EQ(outline->selectedRow(), 1);
    delegate.changes.clear();
    qreal wideTotal = 0;
    for (int row = 0; row < sources.size(); ++row) wideTotal += outline->rectOfRow(row).height();

    // First down to the narrowest width, then wider again, so the rows have to grow and shrink.
    for (const qreal width : {175.0, 240.0}) {
        SCOPED_TRACE(width);
        // Only the content view is resized; the new column width, the row heights and the reload
        // have to follow from that alone.
        list->contentView()->setFrameSize(QSizeF(width, 500));
        const qint64 column = qint64(outline->columnWidth(0));
        EXPECT_LE(column, qint64(width));
        for (int row = 0; row < sources.size(); ++row)
            EXPECT_EQ(outline->rectOfRow(row).height(),
                      MapsDiagramPane_EventSelectionViewCellView::requiredHeightForWidth(column, sources[row]))
                << row;
        // A reload makes new cells, so the selection and the style of the selected cell both have
        // to be set again.
        EXPECT_EQ(outline->selectedRow(), 1);
        EXPECT_EQ(list->cellViewAtRow(1)->backgroundStyle(), 1);
        if (width == 175.0) {
            // The selections' explanations wrap into more lines when narrower.
            qreal narrowTotal = 0;
            for (int row = 0; row < sources.size(); ++row) narrowTotal += outline->rectOfRow(row).height();
            EXPECT_GT(narrowTotal, wideTotal);
        }
    }
    // Restoring the selection after a reload must not look like a choice by the user, so the
    // controller has nothing to report.
    EXPECT_TRUE(delegate.changes.isEmpty());
    // Each reload replaces the cells; none is left showing under the new ones,
    // not even before the old ones are deleted.
    int shown = 0;
    for (auto* cell : outline->viewport()->findChildren<MapsDiagramPane_EventSelectionViewCellView*>())
        if (cell->isVisibleTo(outline->viewport())) ++shown;
    EXPECT_EQ(shown, sources.size());
    // Until here the old cells may still exist as hidden children of the viewport. Once the
    // deferred deletions have run, there is one cell per source and no more.
    finishEvent();
    EXPECT_EQ(outline->viewport()->findChildren<MapsDiagramPane_EventSelectionViewCellView*>().size(), sources.size());
}

} // namespace MapsDiagramPaneViewsTestCpp
