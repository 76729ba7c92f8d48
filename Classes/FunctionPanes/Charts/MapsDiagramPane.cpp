/*
 * Joins a maps controller to the pane around it. Input from the bottom bar, the stored settings
 * and the timeframe control goes to the controller or its current data source; delegate calls and
 * two observed properties come back and refresh the buttons, the timeframe control and the
 * legends. The controller starts in the constructor, before the bar and the map sub-view exist, so
 * handlers test their widgets for null and the later set-up steps catch up on what has already
 * happened. Widgets are held by pointers that clear themselves.
 */
#include "Classes/FunctionPanes/Charts/MapsDiagramPane.h"

#include "Classes/Foundation/BaseFloatingWidget.h"
#include "Classes/Foundation/ButtonBar.h"
#include "Classes/Foundation/ButtonBarButtons.h"
#include "Classes/FunctionPanes/Charts/MapsDiagramOptionsPresenter.h"
#include "Classes/FunctionPanes/Charts/MapsDiagramPane_MapView.h"
#include "Classes/FunctionPanes/FunctionPaneContainerView.h"
#include "Classes/FunctionPanes/ObjectEditFunctionPaneDescriptions.h"
#include "Classes/FunctionPanes/PathPaneContainerController.h"
#include "OrvantaCore/Layers/BaseCALayerNSView.h"
#include "OrvantaCore/Services/VelmoraStats.h"
#include "Platform/Base/ClassRegistry.h"
#include "Platform/Base/Localization.h"
#include "Platform/Services/Maps/MapView.h"
#include "Platform/UI/Images.h"
#include "Platform/UI/Menu.h"
#include "Platform/UI/Nib.h"
#include "Platform/UI/ScrollView.h"

namespace MapsDiagramPaneFile {

// Holds the chosen map type as the same number the menu items carry as their represented object.
const QString kMapType = QStringLiteral("mapType");
// Written whenever a data source with an identifier becomes current, and read back when the
// controller asks which one to select first.
const QString kLastDataSourceIdentifier = QStringLiteral("lastDataSourceIdentifier");

// The pane's own texts live in the default table; the size-to-fit button is
// the charts' one.
QString text(const char* key) { return Platform::localizedString(QLatin1String(key)); }
QString chartsText(const char* key)
{
    return Platform::localizedString(QLatin1String(key), QStringLiteral("BaseReportAndDiagramPanes"));
}
QImage image(const char* name) { return Platform::Images::imageNamed(QLatin1String(name)); }

} // namespace MapsDiagramPaneFile

// The delegate and both observers are in place before start(), so whatever the controller asks or
// reports from then on reaches the pane. Calls arriving during start() run while this object is
// still being constructed: they find no bar widgets, and an override in a further subclass would
// not be reached yet.
MapsDiagramPane::MapsDiagramPane(FunctionPaneDescription* description, QObject* parent)
    : BaseOptionsFunctionPaneController(description, parent)
{
    mapsController_ = new MapsController(managedObjectContext(), this);
    mapsController_->setDelegate(this);
    // One refresh serves both keys because the button depends on both: the running state picks its
    // icon and label, and the possible state decides whether it is enabled when nothing runs.
    for (const QString& key : {QStringLiteral("slideshowRunning"), QStringLiteral("slideshowPossible")})
        mapsController_->addObserver(this, key, Platform::KeyValueObservingOptionNew,
                                     [this](Platform::KeyValueCoding*, const QString&, const Platform::KeyValueChange&) {
                                         updateSlideshowButton();
                                     });
    mapsController_->start();
}

MapsDiagramPane::~MapsDiagramPane()
{
    // The observer captures this pane, so it has to be removed before the pane's members go away.
    // The pointer is null if the controller was destroyed earlier, and then there is nothing to
    // detach.
    if (MapsController* controller = mapsController_.data()) {
        controller->removeObserver(this);
        controller->setDelegate(nullptr);
    }
    // The control was handed to the button bar and may still be there after the pane, so its way
    // back to the pane is cut.
    if (timeframeControl_) timeframeControl_->setDelegate(nullptr);
}

// --- class operations --------------------------------------------------------

QStringList MapsDiagramPane::controllerSettingKeys()
{
    // A further setting needs an entry here, a default in classDefaultValueForKey and a branch in
    // preferenceValueForKeyHasBeenChanged. Without the branch its value would reach the base class
    // but not the controller.
    return {QStringLiteral("SlideshowYearStep"),
            QStringLiteral("SlideshowStepDelay"),
            QStringLiteral("ShowUserLocation"),
            QStringLiteral("DisplayConnectionLinesIfPresent"),
            QStringLiteral("AlwaysSizeToFitForNewDatasource"),
            QStringLiteral("DisplayMinimalOrMaximalValuesIfPresent"),
            QStringLiteral("JumpOverYearsWithoutEvents"),
            QStringLiteral("SlideshowOnlyIncreaseToYear"),
            QStringLiteral("SlideshowSizeToFitWithEachStep"),
            QStringLiteral("SlideshowAlwaysStartsAtCurrentFromYear")};
}

// Answers from the two pane-name keys first, then from the table, then from the base class. For
// example, "SlideshowYearStep" gives 9 from the table, while "mapType" falls through to the base
// class. The layout keys are built from the sub-view names, so renaming a sub-view also changes
// the key its default is found under.
QVariant MapsDiagramPane::classDefaultValueForKey(const QString& key)
{
    // Built once, on the first call, and shared by later ones.
    static const QVariantMap defaults{
        {QStringLiteral("SlideshowYearStep"), 9},
        {QStringLiteral("SlideshowStepDelay"), 4.0},
        {QStringLiteral("ShowUserLocation"), true},
        {QStringLiteral("DisplayConnectionLinesIfPresent"), true},
        {QStringLiteral("AlwaysSizeToFitForNewDatasource"), false},
        {QStringLiteral("DisplayMinimalOrMaximalValuesIfPresent"), false},
        {QStringLiteral("JumpOverYearsWithoutEvents"), true},
        {QStringLiteral("SlideshowOnlyIncreaseToYear"), true},
        {QStringLiteral("SlideshowSizeToFitWithEachStep"), true},
        {QStringLiteral("SlideshowAlwaysStartsAtCurrentFromYear"), false},
        {MapSubViewName + QLatin1String("_layoutGridPath"), QStringLiteral("L;0.99;V")},
        {EventSelectionSubViewName + QLatin1String("_layoutGridPath"), QStringLiteral("R")},
    };
    // Both sub-views are available and both are open until the user's own arrangement is stored.
    if (key == QLatin1String("availableFunctionPaneNames") || key == QLatin1String("openFunctionPaneNames"))
        return QStringList{MapSubViewName, EventSelectionSubViewName};
    const auto found = defaults.constFind(key);
    if (found != defaults.constEnd()) return found.value();
    // "mapType" and "lastDataSourceIdentifier" have none.
    return BaseOptionsFunctionPaneController::classDefaultValueForKey(key);
}

QString MapsDiagramPane::displayNameWithDescription(FunctionPaneDescription*)
{
    return MapsDiagramPaneFile::text("_MapDiagramPaneName");
}

QImage MapsDiagramPane::displayIconWithDescription(FunctionPaneDescription*)
{
    return MapsDiagramPaneFile::image("MapsMaskIcon");
}

// The hasNib test keeps a nib already registered under that name. The options presenter is
// registered along with the pane because optionsPresenterClass finds it by name.
void MapsDiagramPane::registerClasses(Platform::ClassRegistry& registry)
{
    registry.registerClass<BaseFunctionPaneControllerClassOf<MapsDiagramPane>>(PaneName,
                                                                               QStringLiteral("BaseOptionsFunctionPaneController"));
    // The content is made in code; the nib only gives the pane its moment to do so.
    if (!Platform::Nib::hasNib(QStringLiteral("MapsDiagramPane.nib")))
        Platform::Nib::registerNib(QStringLiteral("MapsDiagramPane.nib"), [](Platform::NibContext&) {});
    MapsDiagramOptionsPresenter::registerClasses(registry);
}

const OptionsPresenterClass* MapsDiagramPane::optionsPresenterClass() const
{
    // The lookup uses the shared registry, so the presenter is found only if registerClasses was
    // called with that one. Otherwise the base class's presenter is used.
    if (const auto* registered = Platform::ClassRegistry::shared().classNamed<OptionsPresenterClass>(
            MapsDiagramOptionsPresenter::ClassName))
        return registered;
    return BaseOptionsFunctionPaneController::optionsPresenterClass();
}

// --- content -----------------------------------------------------------------

void MapsDiagramPane::nibDidLoad()
{
    BaseOptionsFunctionPaneController::nibDidLoad();
    // Content that is already there is kept, so a second load does not replace the container and
    // its sub-views.
    if (contentView()) return;
    // The size is only a starting value; the resizing mask lets the container follow the pane in
    // both directions.
    auto* content = new FunctionPaneContainerView(QRectF(0, 0, 300, 300));
    content->setAutoresizingMask(Platform::ViewWidthSizable | Platform::ViewHeightSizable);
    content->setFunctionPaneController(this);
    setContentView(content);
}

MapsController* MapsDiagramPane::mapsController() const { return mapsController_.data(); }

// Gives null when the content view is missing or of another type, and also while the container has
// no map sub-view, so callers have to test the result.
MapsDiagramPane_MapView* MapsDiagramPane::mapView() const
{
    auto* container = qobject_cast<FunctionPaneContainerView*>(contentView());
    if (!container) return nullptr;
    return qobject_cast<MapsDiagramPane_MapView*>(container->functionPaneSubViewControllerWithName(MapSubViewName));
}

void MapsDiagramPane::pathPaneContainerControllerDidFinishAddingPane()
{
    BaseOptionsFunctionPaneController::pathPaneContainerControllerDidFinishAddingPane();
    // Each key is replayed as if it had just changed. The stored or default values thus reach the
    // controller by the same path as later edits.
    for (const QString& key : controllerSettingKeys()) preferenceValueForKeyHasBeenChanged(key);
    // Applied again because updateMapType skips the map as long as the controller has none, which
    // can be the case when the bottom bar is filled.
    updateMapType();
    // The controller's first rebuild came before the map sub-view existed;
    // its legend panel shows that selection now, not only after the next one.
    if (MapsController* controller = mapsController_.data())
        if (BaseMapsControllerDataSource* source = controller->currentDataSource())
            if (MapsDiagramPane_MapView* map = mapView())
                if (MapsDiagramPane_MapView_LegendView* legend = map->legendView()) legend->updateWithDataSource(source);
    // The class name is taken from the object at run time, so a subclass with its own meta object
    // is counted under its own name.
    VelmoraStats::sharedStats()->incrementCounterForStatsKey(QString::fromLatin1(metaObject()->className()));
}

// Hands one changed setting to the controller. The value is read afresh through valueForKey, so a
// key with nothing stored brings its default. Keys outside the chain, such as "mapType", go to the
// base class alone.
void MapsDiagramPane::preferenceValueForKeyHasBeenChanged(const QString& key)
{
    if (MapsController* controller = mapsController_.data()) {
        // The conversions do not fail loudly: a value that is no number arrives as 0.
        const QVariant value = valueForKey(key);
        if (key == QLatin1String("SlideshowYearStep")) controller->setSlideshowYearStep(value.toLongLong());
        else if (key == QLatin1String("SlideshowStepDelay")) controller->setSlideshowStepDelay(value.toDouble());
        else if (key == QLatin1String("ShowUserLocation")) controller->setShowUserPosition(value.toBool());
        else if (key == QLatin1String("DisplayConnectionLinesIfPresent")) controller->setDisplayConnectionLinesIfPresent(value.toBool());
        else if (key == QLatin1String("AlwaysSizeToFitForNewDatasource")) controller->setAlwaysSizeToFitForNewDatasource(value.toBool());
        else if (key == QLatin1String("DisplayMinimalOrMaximalValuesIfPresent"))
            controller->setDisplayMinimalOrMaximalValuesIfPresent(value.toBool());
        else if (key == QLatin1String("JumpOverYearsWithoutEvents")) controller->setSlideshowJumpOverYearsWithoutEvents(value.toBool());
        else if (key == QLatin1String("SlideshowOnlyIncreaseToYear")) controller->setSlideshowOnlyIncreaseToYear(value.toBool());
        else if (key == QLatin1String("SlideshowSizeToFitWithEachStep")) controller->setSlideshowSizeToFitWithEachStep(value.toBool());
        else if (key == QLatin1String("SlideshowAlwaysStartsAtCurrentFromYear"))
            controller->setSlideshowAlwaysStartsAtCurrentFromYear(value.toBool());
    }
    // Runs for every key, with or without a controller, so the base class's own handling is not
    // lost for the keys treated above.
    BaseOptionsFunctionPaneController::preferenceValueForKeyHasBeenChanged(key);
}

// --- bottom bar --------------------------------------------------------------

void MapsDiagramPane::populateBottomButtonBar(ButtonBar* bar)
{
    using namespace MapsDiagramPaneFile;
    BaseOptionsFunctionPaneController::populateBottomButtonBar(bar);
    // Without a bar no widget is made, and the update methods then return early or skip the
    // missing widgets.
    if (!bar) return;

    slideshowButton_ = new ButtonBarButton(image("BottomBarPlayButton"), text("_MapDiagramPane_StartSlideshow"), QString(), this,
                                           QStringLiteral("toggleSlideshow:"));
    bar->addView(slideshowButton_.data(), true, int(ButtonBarPositionCenter));
    // State changes that came before the button existed were dropped by the null test in
    // updateSlideshowButton, so the current state is fetched once here.
    updateSlideshowButton();

    timeframeControl_ = new MapsDiagramPaneTimeframeControl(QRectF(0, 0, 400, 40));
    timeframeControl_->setDelegate(this);
    bar->addView(timeframeControl_.data(), true, int(ButtonBarPositionCenter));
    // The controller has already chosen its data source when the bar is
    // filled; without this the control would stay empty until the next report.
    if (mapsController_) timeframeControl_->updateWithDataSource(mapsController_->currentDataSource());

    showAllYearsButton_ = new ButtonBarButton(image("MapShowAllYearsButton"), text("_MapDiagramPane_ShowAllYearsButton"), QString(),
                                              this, QStringLiteral("showAllYears:"));
    bar->addView(showAllYearsButton_.data(), true, int(ButtonBarPositionCenter));
    // Sets the starting state; with no data source the button is disabled.
    updateShowAllYearsButton();

    sizeToFitButton_ = new ButtonBarButton(image("SizeToFitButton"), chartsText("_BaseDiagramFunctionPaneController_SizeToFitButton"),
                                           chartsText("_BaseDiagramFunctionPaneController_SizeToFitButtonToolTip"), this,
                                           QStringLiteral("sizeToFit:"));
    bar->addView(sizeToFitButton_.data(), true, int(ButtonBarPositionLeft));

    mapTypeButton_ = new ButtonBarPopUpButton(image("MapTypeButton"), text("_MapDiagramPane_MapTypeButton"), QString(), this,
                                              QStringLiteral("mapTypeChanged:"));
    auto* menu = new Platform::Menu(QString(), mapTypeButton_.data());
    // Each row pairs a title key with the number stored for it. Selection and check marks work on
    // that number rather than on title or position, so rows can be reordered without touching
    // stored settings.
    const std::pair<const char*, int> types[] = {{"_MapDiagramPane_MapType_Standard", Platform::MKMapTypeStandard},
                                                 {"_MapDiagramPane_MapType_Satellite", Platform::MKMapTypeSatellite},
                                                 {"_MapDiagramPane_MapType_Hybrid", Platform::MKMapTypeHybrid}};
    for (const auto& [title, type] : types) {
        Platform::MenuItem* item = menu->addItemWithTitle(text(title), QStringLiteral("mapTypeChanged:"));
        // With the pane as target, the sender that mapTypeChanged receives is the menu item, which
        // carries the type.
        item->setTarget(this);
        item->setRepresentedObject(type);
    }
    mapTypeButton_->setMenu(menu);
    bar->addView(mapTypeButton_.data(), true, int(ButtonBarPositionRight));
    // Comes after setMenu, because the check marks are set on the items of the button's menu.
    updateMapType();
}

// Derives the whole look of the button from the controller's state, so it can be called at any
// time and repeatedly. It is called when the button is made and on each observed change.
void MapsDiagramPane::updateSlideshowButton()
{
    using namespace MapsDiagramPaneFile;
    ButtonBarButton* button = slideshowButton_.data();
    MapsController* controller = mapsController_.data();
    if (!button || !controller) return;
    if (controller->slideshowRunning()) {
        button->setMaskImage(image("BottomBarStopButton"));
        button->setLabel(text("_MapDiagramPane_StopSlideshow"));
        button->setGlows(true);
        // Enabled without asking slideshowPossible, so that a running slideshow can always be
        // stopped.
        button->setEnabled(true);
    } else {
        button->setMaskImage(image("BottomBarPlayButton"));
        button->setLabel(text("_MapDiagramPane_StartSlideshow"));
        button->setGlows(false);
        button->setEnabled(controller->slideshowPossible());
    }
}

void MapsDiagramPane::updateShowAllYearsButton()
{
    ButtonBarButton* button = showAllYearsButton_.data();
    if (!button) return;
    BaseMapsControllerDataSource* source = mapsController_ ? mapsController_->currentDataSource() : nullptr;
    // Enabled only if there is something to widen. With data from 1700 to 1950, a range of 1800 to
    // 1950 enables the button and 1700 to 1950 disables it. A from year of 0 or less disables it
    // whatever the other years are.
    button->setEnabled(source && source->fromYear() > 0
                       && (source->fromYear() != source->minYear() || source->toYear() != source->maxYear()));
}

// Brings the map and the menu in line with the stored setting. The two halves are independent: the
// map is set even without a menu, and the menu is marked even without a map.
void MapsDiagramPane::updateMapType()
{
    // With nothing stored the value converts to 0.
    const int type = valueForKey(MapsDiagramPaneFile::kMapType).toInt();
    if (mapsController_ && mapsController_->mapView()) mapsController_->mapView()->setMapType(type);
    if (!mapTypeButton_ || !mapTypeButton_->menu()) return;
    for (Platform::MenuItem* item : mapTypeButton_->menu()->items())
        item->setState(item->representedObject().toInt() == type ? Platform::ControlStateValueOn : Platform::ControlStateValueOff);
}

// --- actions -----------------------------------------------------------------

void MapsDiagramPane::showAllYears(QObject* sender)
{
    // The range is widened before the fit is requested. The button's own state is not touched
    // here; it follows when the controller reports the new years.
    if (mapsController_) mapsController_->showAllYears();
    sizeToFit(sender);
}

// Does nothing if no slideshow runs and none is possible. The button is not changed here either:
// it follows through the observed properties, which also covers a slideshow that ends by itself.
void MapsDiagramPane::toggleSlideshow(QObject*)
{
    MapsController* controller = mapsController_.data();
    if (!controller) return;
    if (controller->slideshowRunning()) controller->stopSlideshow();
    else if (controller->slideshowPossible()) controller->startSlideshow();
}

void MapsDiagramPane::sizeToFit(QObject*)
{
    if (mapsController_) mapsController_->sizeToFit();
}

void MapsDiagramPane::mapTypeChanged(QObject* sender)
{
    // The pop-up button uses the same action name, so a sender that is not a menu item carries no
    // type and is ignored.
    auto* item = qobject_cast<Platform::MenuItem*>(sender);
    if (!item) return;
    // Stored first, because updateMapType takes the type from the setting and not from the item.
    setValueForKey(item->representedObject(), MapsDiagramPaneFile::kMapType);
    updateMapType();
}

// --- the controller's delegate -----------------------------------------------

QRectF MapsDiagramPane::mapsControllerRequestsMapRectToDisplayFirst(MapsController*) { return QRectF(); }

// Returns the data source remembered from the last selection. Null, for an empty identifier or a
// missing controller, means the pane has no source to propose.
BaseMapsControllerDataSource* MapsDiagramPane::mapsControllerRequestsDataSourceToSelectFirst(MapsController* controller)
{
    const QString identifier = valueForKey(MapsDiagramPaneFile::kLastDataSourceIdentifier).toString();
    if (identifier.isEmpty() || !controller) return nullptr;
    return controller->dataSourceForIdentifier(identifier);
}

void MapsDiagramPane::mapsControllerDidChangeCurrentDataSourceTo(MapsController*, BaseMapsControllerDataSource* dataSource)
{
    if (timeframeControl_) timeframeControl_->updateWithDataSource(dataSource);
    // A null source or one without an identifier still updates the control above but leaves the
    // remembered identifier alone, so the last identified selection is the one proposed next time.
    if (dataSource && !dataSource->dataSourceIdentifier().isEmpty())
        setValueForKey(dataSource->dataSourceIdentifier(), MapsDiagramPaneFile::kLastDataSourceIdentifier);
}

void MapsDiagramPane::mapsControllerDidMinAndMaxYearForDataSource(MapsController*, BaseMapsControllerDataSource* dataSource)
{
    if (timeframeControl_) timeframeControl_->updateWithDataSource(dataSource);
}

// Also the return path of the user's own edits: the timeframe control writes a year to the data
// source, and this report brings the resulting years back to the control and the button.
void MapsDiagramPane::mapsControllerDidFromAndToYearForDataSource(MapsController*, BaseMapsControllerDataSource* dataSource)
{
    if (timeframeControl_) timeframeControl_->updateWithDataSource(dataSource);
    updateShowAllYearsButton();
}

void MapsDiagramPane::mapsControllerDidFinishInitialRebuildForDataSource(MapsController*, BaseMapsControllerDataSource*) {}

void MapsDiagramPane::mapsControllerDidFinishRebuildForDataSource(MapsController*, BaseMapsControllerDataSource* dataSource)
{
    if (MapsDiagramPane_MapView* map = mapView())
        if (MapsDiagramPane_MapView_LegendView* legend = map->legendView()) legend->updateWithDataSource(dataSource);
    // A rebuild can leave the source with other years, on which the button's state depends.
    updateShowAllYearsButton();
}

Platform::View* MapsDiagramPane::legendPopoverContentView(BaseMapsControllerLegendLayer* legend)
{
    if (!legend) return nullptr;
    // The height is needed first, since both the view and the legend's frame are sized from it.
    const qint64 height = legend->requiredHeightForWidth(LegendPopoverWidth);
    auto* view = new BaseCALayerNSView(QRectF(0, 0, double(LegendPopoverWidth), double(height)));
    view->setContentsAreFlipped(true);
    view->setIgnoreScrollWheelEvents(true);
    legend->setFrame(view->bounds());
    view->hostLayer()->addSublayer(legend);
    // For whole numbers this means up to and including the maximum. A legend 500 high is returned
    // as a plain view of 400 by 500; one 501 high becomes the document of a 400 by 500 scroll
    // view.
    if (height < LegendPopoverMaximumHeight + 1) return view;
    // Taller legends scroll inside a popover of the largest height.
    auto* scrollView = new Platform::ScrollView(QRectF(0, 0, double(LegendPopoverWidth), double(LegendPopoverMaximumHeight)));
    scrollView->setDrawsBackground(false);
    scrollView->setHasVerticalScroller(true);
    scrollView->setDocumentView(view);
    return scrollView;
}

// Shows the legend of the selected pin in a popover. The content is built before the old popover
// is removed, so selecting a pin without a legend leaves the open one as it is.
void MapsDiagramPane::mapsControllerDidSelectAnnotation(MapsController* controller, Platform::MapAnnotation* annotation,
                                                        Platform::MapAnnotationView* annotationView)
{
    BaseMapsControllerDataSource* source = controller ? controller->currentDataSource() : nullptr;
    Platform::MapView* map = controller ? controller->mapView() : nullptr;
    if (!source || !map) return;
    // The local reference keeps the legend alive while its content view is being built.
    const BaseMapsControllerLegendLayerRef legend = source->legendLayerForAnnotation(annotation);
    Platform::View* content = legendPopoverContentView(legend.get());
    if (!content) return;
    // At most one legend popover exists at a time; deleting the old one also clears legendWidget_.
    if (ExternalViewWidget* old = legendWidget_.data()) delete old;
    legendWidget_ = new ExternalViewWidget(content, this, this);
    // The pin is no view of its own: the popover points at its marker's
    // rectangle in the map, inset as for a view it is attached to.
    QRectF anchor = annotationView ? annotationView->frame() : QRectF();
    // The inset is taken only if both sides are longer than twice its size, as the rectangle would
    // otherwise shrink to nothing or turn inside out. With an inset of 5, for instance, a 24 by 30
    // marker becomes 14 by 20, while one 10 wide stays whole.
    if (anchor.width() > 2 * BaseFloatingWidget::attachedViewInset && anchor.height() > 2 * BaseFloatingWidget::attachedViewInset)
        anchor.adjust(BaseFloatingWidget::attachedViewInset, BaseFloatingWidget::attachedViewInset,
                      -BaseFloatingWidget::attachedViewInset, -BaseFloatingWidget::attachedViewInset);
    legendWidget_->showWithRect(anchor, map, Platform::RectEdge::MinY);
}

// Opens the edit pane for an object behind the current pane in the path.
void MapsDiagramPane::mapsControllerRequestsEditForObject(MapsController*, BaseObject* object)
{
    if (!object) return;
    PathPaneContainerController* path = pathPaneContainerController();
    FunctionPaneDescriptionRef edit = ObjectEditFunctionPaneDescriptions::objectEditFunctionPaneDescription(object);
    // Tested before anything is closed, so an object without an edit pane leaves the open popover
    // in place.
    if (!edit || !path) return;
    BaseFloatingWidget::closeCurrentTopmostWidget();
    path->appendFunctionPaneWithFunctionPaneDescription(edit);
}

void MapsDiagramPane::mapsControllerDisplayMessage(MapsController*, const QString& message)
{
    // Without a map sub-view there is nowhere to show the message and it is dropped.
    if (MapsDiagramPane_MapView* map = mapView()) map->displayWarningMessage(message);
}

void MapsDiagramPane::mapsControllerDidStartSlideshow(MapsController*)
{
    // The answer of canTimeframeControlChangeTimeframe changes with the slideshow's state, so the
    // control is redrawn at its start and at its end.
    if (timeframeControl_) timeframeControl_->setNeedsDisplay(true);
}

void MapsDiagramPane::mapsControllerDidStopSlideshow(MapsController*)
{
    if (timeframeControl_) timeframeControl_->setNeedsDisplay(true);
}

// --- the timeframe control's delegate ----------------------------------------

void MapsDiagramPane::timeframeControlDidChangeFromYearTo(MapsDiagramPaneTimeframeControl*, qint64 year)
{
    // Only the data source is written; the control and the show-all-years button are refreshed
    // when the controller reports the change.
    if (BaseMapsControllerDataSource* source = mapsController_ ? mapsController_->currentDataSource() : nullptr)
        source->setFromYear(year);
}

void MapsDiagramPane::timeframeControlDidChangeToYearTo(MapsDiagramPaneTimeframeControl*, qint64 year)
{
    if (BaseMapsControllerDataSource* source = mapsController_ ? mapsController_->currentDataSource() : nullptr)
        source->setToYear(year);
}

bool MapsDiagramPane::canTimeframeControlChangeTimeframe(MapsDiagramPaneTimeframeControl*)
{
    // A running slideshow moves the years itself, so the user's edits are refused until it stops.
    // Without a controller the answer is true, but the two setters above then find no data source
    // and do nothing.
    return !(mapsController_ && mapsController_->slideshowRunning());
}
