/*
 * Fills the sidebar of a main window with four categories of functions and keeps the chosen
 * category and item in step with the pane area, the window tint, the layers and the user defaults.
 * Fixed tables give the categories and items; addFunction turns each row into an item with its own
 * root pane description. Clicks, the restored selection and a change of the disabled functions all
 * end in the two-argument setSelectedItem, which updates the controller at once and most layer
 * work after a short delay. The controller has to be set before awakeFromNib, because the tree's
 * context, the count observer and the FamilySearch coordinator are read from its document while
 * the items are built.
 */
#include "Classes/Application/MainWindowFunctionsList.h"

#include "Classes/FunctionPanes/FunctionPaneDescription.h"
#include "Classes/Application/MainWindow.h"
#include "Classes/Application/MainWindowFunctionsListLayers.h"
#include "Classes/Application/MyDocument.h"
#include "Classes/FunctionPanes/PathPaneContainerController.h"
#include "OrvantaCore/Drawing/VLDrawing_ColorsHelper.h"
#include "OrvantaCore/Layers/ButtonLayers.h"
#include "OrvantaCore/Reports/MapReportGenerator.h"
#include "OrvantaCore/Services/FamilySearchCoordinator.h"
#include "OrvantaCore/Services/VelmoraStats.h"
#include "Platform/Base/Localization.h"
#include "Platform/Base/NotificationCenter.h"
#include "Platform/Base/RunLoop.h"
#include "Platform/Base/UserDefaults.h"
#include "Platform/UI/Animation.h"
#include "Platform/UI/Images.h"

#include <cmath>

using namespace Platform;

namespace MainWindowFunctionsListCatalogue {
// In seconds. Each selection change within this time restarts the wait, so a quick series ends in
// one layer update.
constexpr double LayerUpdateDelay = 0.01;
} // namespace MainWindowFunctionsListCatalogue

// --- item

MainWindowFunctionsListItem::MainWindowFunctionsListItem(MainWindowFunctionsListCategory* category)
    : QObject(category), category_(category)
{
}

// The layer holds a plain link back to this item, so the link is cut before the item goes. Mouse
// handling therefore checks a row's item for null.
MainWindowFunctionsListItem::~MainWindowFunctionsListItem()
{
    if (layer_) {
        layer_->setItem(nullptr);
        layer_->removeFromSuperlayer();
    }
}

QImage MainWindowFunctionsListItem::invertedIcon() const
{
    return Images::imageTintedWithColor(icon_, Qt::white);
}

// The number is kept even while the item has no layer, so counts may arrive before the sidebar is
// laid out.
void MainWindowFunctionsListItem::setNewCountDisplayNumber(qint32 number, bool animated)
{
    const qint32 old = countDisplayNumber_;
    countDisplayNumber_ = number;
    if (!layer_) return;
    layer_->update();
    // The flag tells the direction: going from 4 to 7 passes true, from 7 to 4 passes false, and
    // an unchanged number is not animated.
    if (animated && number != old) layer_->animateDisplayNumber(number > old);
}

// Creates the layer on the first call and returns the same one afterwards. The item keeps it;
// callers get a plain pointer that they must not delete.
MainWindowFunctionsListItemLayer* MainWindowFunctionsListItem::layer()
{
    if (!layer_) {
        layer_ = make<MainWindowFunctionsListItemLayer>();
        layer_->setItem(this);
    }
    return layer_.get();
}

// Compares with the item its own category remembers, not with the sidebar's selection. An item of
// a category that is not on screen can therefore still answer true.
bool MainWindowFunctionsListItem::isSelected() const
{
    return category_ && category_->selectedItem() == this;
}

void MainWindowFunctionsListItem::didBecomeSelectedItem()
{
    if (layer_) layer_->animateBecomeSelected();
}

// Called by the count observer. The entity name can be ignored because addFunction registers an
// item for one entity at most.
void MainWindowFunctionsListItem::objectCountForEntityName(const QString&, qint64 count)
{
    // Clamped before narrowing: a count of 3,000,000,000 becomes 2,147,483,647 instead of wrapping
    // to a negative number, which would be mistaken for a special value such as the -1 of the
    // FamilySearch item.
    setNewCountDisplayNumber(qint32(std::min<qint64>(count, std::numeric_limits<qint32>::max())), true);
}

// --- FamilySearch item

FamilySearchMainWindowFunctionsListItem::~FamilySearchMainWindowFunctionsListItem()
{
    // The observers' callbacks capture this item, so they have to go before it does.
    stopObserving();
}

// Can be called repeatedly; with no tokens left it does nothing.
void FamilySearchMainWindowFunctionsListItem::stopObserving()
{
    for (quint64 token : std::as_const(observations_)) NotificationCenter::defaultCenter().removeObserver(token);
    observations_.clear();
}

void FamilySearchMainWindowFunctionsListItem::setFamilySearchCoordinator(FamilySearchCoordinator* coordinator)
{
    // The old observers go first. Otherwise a second call would leave the item listening to the
    // previous coordinator and updating twice for each result.
    stopObserving();
    coordinator_ = coordinator;
    NotificationCenter& center = NotificationCenter::defaultCenter();
    auto changed = [this](const Notification&) { familySearchLoginChanged(); };
    if (coordinator) {
        // The cast makes the variant hold a plain QObject pointer, whatever the coordinator's own
        // class. Logins and logouts are followed for this one sender only.
        const QVariant sender = QVariant::fromValue(static_cast<QObject*>(coordinator));
        observations_ << center.addObserver(this, FamilySearchDidLogInNotificationName, sender, changed)
                      << center.addObserver(this, FamilySearchDidLogOutNotificationName, sender, changed);
    }
    // Any coordinator's results: the count shown is always re-read from ours.
    observations_ << center.addObserver(this, FamilySearchBackgroundTaskDidUpdateResultsNotificationName,
                                        QVariant(), changed);
    // The notifications tell only of later changes, so the present state is read once here.
    updateStatusDisplay();
}

void FamilySearchMainWindowFunctionsListItem::familySearchLoginChanged()
{
    updateStatusDisplay();
}

// Re-reads everything from the coordinator instead of relying on the notification, so it gives the
// right result whichever of the three notifications led here.
void FamilySearchMainWindowFunctionsListItem::updateStatusDisplay()
{
    FamilySearchCoordinator* coordinator = coordinator_.data();
    if (!coordinator || !coordinator->isLoggedIn()) {
        // -1 stands for no coordinator or no login, which keeps that state apart from 0, a login
        // without results. It is set without animation.
        setNewCountDisplayNumber(-1, false);
        return;
    }
    const qint64 results = coordinator->totalNumberOfResultsFromBackgroundTasks();
    setNewCountDisplayNumber(qint32(std::min<qint64>(results, std::numeric_limits<qint32>::max())), true);
}

// --- category

MainWindowFunctionsListCategory::MainWindowFunctionsListCategory(MainWindowFunctionsList* functionsList)
    : QObject(functionsList), functionsList_(functionsList)
{
}

// Ends the callbacks first, then takes the category's layer away, then deletes the items.
MainWindowFunctionsListCategory::~MainWindowFunctionsListCategory()
{
    // An empty key removes the defaults observer without adding a new one; its callback captures
    // this category.
    setKeyForColorStringInUserDefaults(QString());
    if (categoryLayer_) categoryLayer_->removeFromSuperlayer();
    // Items go first: their layers point back at them.
    qDeleteAll(items_);
    // Deleting an item also takes it out of this object's list of QObject children, so the base
    // destructor does not delete it again.
    items_.clear();
}

// Moves the colour observer from the old key to the new one. The same key again changes nothing,
// and an empty key leaves the category without an observer and without a colour.
void MainWindowFunctionsListCategory::setKeyForColorStringInUserDefaults(const QString& key)
{
    if (key == colorKey_) return;
    UserDefaults* defaults = UserDefaults::standardUserDefaults();
    if (colorObservation_) defaults->removeObserver(colorObservation_);
    colorObservation_ = 0;
    // Set before the observer is added, because the initial callback may run during the
    // registration and lead to color(), which reads this key.
    colorKey_ = key;
    if (key.isEmpty()) return;
    colorObservation_ = defaults->addObserver(
        this, key, KeyValueObservingOptionNew | KeyValueObservingOptionInitial,
        [this](KeyValueCoding*, const QString&, const KeyValueChange& change) {
            // A notice sent ahead of the change is skipped, as the old colour would still be read
            // then.
            if (!change.isPrior) colorDidChange();
        });
}

// Redraws the tab for any category, but touches the window's tint only when this category is the
// selected one; otherwise editing the colour of a background category would recolour the window.
void MainWindowFunctionsListCategory::colorDidChange()
{
    if (categoryLayer_) categoryLayer_->update();
    if (functionsList_ && functionsList_->selectedCategory() == this) functionsList_->assingTintColorInWindowFromCurrentCategory();
}

// Takes ownership of the item. Null and an item already in the list are ignored, so that the
// destructor deletes each item just once.
void MainWindowFunctionsListCategory::addItem(MainWindowFunctionsListItem* item)
{
    if (!item || items_.contains(item)) return;
    item->setParent(this);
    items_.append(item);
}

// Returns null for an unknown identifier, for instance a stored selection whose function is not in
// the catalogue. The caller then selects the category without an item.
MainWindowFunctionsListItem* MainWindowFunctionsListCategory::itemForFunctionIdentifier(const QString& identifier) const
{
    for (MainWindowFunctionsListItem* item : items_)
        if (item->functionIdentifier() == identifier) return item;
    return nullptr;
}

// Only marks and redraws the tab. To change the selection, go through the sidebar's
// setSelectedCategory, which leads here by way of updateAllLayersWithOldItem.
void MainWindowFunctionsListCategory::setIsSelected(bool selected)
{
    isSelected_ = selected;
    if (categoryLayer_) categoryLayer_->update();
}

// Made on first use. Code that only wants to look, such as the mouse handling, asks for the
// existing layer instead and so creates none.
MainWindowFunctionsListCategoryLayer* MainWindowFunctionsListCategory::categoryLayer()
{
    if (!categoryLayer_) categoryLayer_ = make<MainWindowFunctionsListCategoryLayer>(functionsList_, this);
    return categoryLayer_.get();
}

// Reads the defaults on every call, so a changed colour needs a redraw but no cached value has to
// be refreshed. Without a key the result is an invalid colour.
QColor MainWindowFunctionsListCategory::color() const
{
    if (colorKey_.isEmpty()) return QColor();
    return VLDrawing_ColorsHelper::plattformColorForNameFromPreferences(colorKey_);
}

// The category's colour at a quarter of full opacity; listEndColor gives the fainter end at 0.15.
// An invalid colour is passed on as it is, so callers can still tell that there is none.
QColor MainWindowFunctionsListCategory::listStartColor() const
{
    QColor c = color();
    if (c.isValid()) c.setAlphaF(0.25);
    return c;
}

QColor MainWindowFunctionsListCategory::listEndColor() const
{
    QColor c = color();
    if (c.isValid()) c.setAlphaF(0.15);
    return c;
}

// --- sidebar

MainWindowFunctionsList::MainWindowFunctionsList(const QRectF& frame, QWidget* parent)
    : BaseCALayerNSView(frame, parent)
{
}

// Everything that could call back into the sidebar stops first, then the layers are detached, and
// the categories with their items go last.
MainWindowFunctionsList::~MainWindowFunctionsList()
{
    // The timer's callback captures this view, so it must not fire once destruction has begun.
    if (updateLayersTimer_) updateLayersTimer_->invalidate();
    updateLayersTimer_.reset();
    if (disabledObservation_) UserDefaults::standardUserDefaults()->removeObserver(disabledObservation_);
    // The count observer must not call items that are about to go.
    countObserver_.reset();
    if (currentSelectionLayer_) currentSelectionLayer_->removeFromSuperlayer();
    if (currentContainerLayer_) currentContainerLayer_->removeFromSuperlayer();
    if (categoriesContainerLayer_) categoriesContainerLayer_->removeFromSuperlayer();
    qDeleteAll(categories_);
    categories_.clear();
}

// Only an entry with a true value disables a function. A missing entry means enabled, so a new
// function is on without any stored setting, and a null identifier is never disabled.
bool MainWindowFunctionsList::isFunctionWithIdentifierDisabled(const QString& identifier)
{
    if (identifier.isNull()) return false;
    const QVariantMap disabled = UserDefaults::standardUserDefaults()->dictionaryForKey(DisabledFunctionsKey);
    const auto it = disabled.constFind(identifier);
    return it != disabled.constEnd() && it->toBool();
}

// Rewrites the whole dictionary with one entry changed. Disabling "FamilyQuiz" adds "FamilyQuiz"
// with true, and enabling it again removes the entry instead of storing false. Every awakened
// sidebar observes this key, so the change reaches all open windows, not just the one it was made
// in.
void MainWindowFunctionsList::setIsFunctionEnabled(bool enabled, const QString& identifier)
{
    UserDefaults* defaults = UserDefaults::standardUserDefaults();
    QVariantMap disabled = defaults->dictionaryForKey(DisabledFunctionsKey);
    if (enabled)
        disabled.remove(identifier);
    else
        disabled.insert(identifier, true);
    defaults->setObject(disabled, DisabledFunctionsKey);
}

// An object of another class is stored as null, and the methods that use the controller check for
// that.
void MainWindowFunctionsList::setPathPaneContainerController(QObject* controller)
{
    pathPaneContainerController_ = qobject_cast<PathPaneContainerController*>(controller);
}

void MainWindowFunctionsList::setMainWindow(QObject* window)
{
    mainWindow_ = qobject_cast<MainWindow*>(window);
}

// Null as soon as one link is missing: no controller, no document, or a document of another class.
// The items are then built without a context and without counts.
ManagedObjectContext* MainWindowFunctionsList::managedObjectContext() const
{
    PathPaneContainerController* controller = pathPaneContainerController_.data();
    auto* document = controller ? qobject_cast<MyDocument*>(controller->document()) : nullptr;
    return document ? document->managedObjectContext() : nullptr;
}

// Identifies the tree in the keys of the stored selection, so each tree remembers its own category
// and item.
QString MainWindowFunctionsList::databaseIdentifier() const
{
    PathPaneContainerController* controller = pathPaneContainerController_.data();
    auto* document = controller ? qobject_cast<MyDocument*>(controller->document()) : nullptr;
    return document ? document->databaseIdentifier() : QString();
}

// The sidebar takes ownership and deletes the category in its destructor, so the caller must not
// delete it.
void MainWindowFunctionsList::addCategoryForTesting(MainWindowFunctionsListCategory* category)
{
    if (!category || categories_.contains(category)) return;
    category->setParent(this);
    categories_.append(category);
}

void MainWindowFunctionsList::awakeFromNib()
{
    // A second run would append every category again and replace the observer's token, leaving the
    // first observer without a way to be removed.
    if (awoken_) return;
    awoken_ = true;
    // With actions off, the first layout appears at once instead of animating into place.
    Transaction::begin();
    Transaction::setDisableActions(true);
    // No initial callback is asked for, since there are no layers to rebuild yet.
    disabledObservation_ = UserDefaults::standardUserDefaults()->addObserver(
        this, DisabledFunctionsKey, KeyValueObservingOptionNew,
        [this](KeyValueCoding*, const QString&, const KeyValueChange& change) {
            if (!change.isPrior) disabledFunctionsDidChange();
        });
    // Has to exist before the catalogue is built, because addFunction registers the counted items
    // with it. Without a context there is no observer, and no item receives a count.
    if (ManagedObjectContext* context = managedObjectContext())
        countObserver_ = std::make_unique<CoreDataCountObserver>(context);
    buildCategoriesAndItems();
    buildCategoriesSelectionLayers();
    updateCollapseButton();
    // Queried only after the items are registered, so that the first numbers reach them.
    if (countObserver_) countObserver_->initialQueryCounts();
    Transaction::commit();
    reportTreeStatistics();
}

// Adds one sample per statistic each time a sidebar awakes. It runs after the initial query
// because it reads its numbers from the count observer.
void MainWindowFunctionsList::reportTreeStatistics()
{
    // The statistics service keeps these on this computer only.
    if (!countObserver_) return;
    VelmoraStats* stats = VelmoraStats::sharedStats();
    if (!stats) return;
    // Each pair is the entity to count and the name of the statistic that takes the number.
    static const char* const pairs[][2] = {{"Person", "PersonsInDatabase"},
                                           {"Family", "FamiliesInDatabase"},
                                           {"Source", "SourcesInDatabase"},
                                           {"BaseMedia", "MediaInDatabase"}};
    for (const auto& pair : pairs)
        stats->addAverageStatisticValue(double(countObserver_->countForEntityName(QLatin1String(pair[0]))),
                                        QLatin1String(pair[1]));
}

// --- catalogue

struct MainWindowFunctionsList::Function {
    // Also the value stored as a tree's selected item. Renaming one makes selections already
    // stored under the old name resolve to no item.
    const char* identifier;
    // The pane class by name; the pane description is created from this text, so a typing error
    // here is not noticed by the compiler.
    const char* paneClass;
    const char* nameKey;
    const char* icon;
    // The entity whose number of records the item displays; null for an item without such a count.
    const char* countedEntity = nullptr;
    // 0 leaves the item's own proposed height untouched.
    qint32 height = 0;
};

// Turns one table row into an item of the category. A caller that needs a subclass passes a ready
// item; otherwise a plain one is created. The item is returned so that the caller can adjust it
// further.
MainWindowFunctionsListItem* MainWindowFunctionsList::addFunction(MainWindowFunctionsListCategory* category,
                                                                  const Function& function,
                                                                  MainWindowFunctionsListItem* item)
{
    if (!item) item = new MainWindowFunctionsListItem(category);
    FunctionPaneDescriptionRef root =
        FunctionPaneDescription::create(QLatin1String(function.paneClass), managedObjectContext());
    item->setFunctionPaneDescriptionsContainer(
        FunctionPaneDescriptionsContainer::containerWithRootFunctionPaneDescription(root).get());
    item->setDisplayName(localizedString(QLatin1String(function.nameKey), FunctionPaneNamesTable));
    item->setIcon(Images::imageNamed(QLatin1String(function.icon)));
    item->setFunctionIdentifier(QLatin1String(function.identifier));
    // Both conditions matter: most rows name no entity, and without a document there is no
    // observer to register with.
    if (function.countedEntity && countObserver_)
        countObserver_->addItemToNotifyForChanges(item, QLatin1String(function.countedEntity));
    if (function.height > 0) item->setProposedHeight(function.height);
    category->addItem(item);
    return item;
}

void MainWindowFunctionsList::buildCategoriesAndItems()
{
    struct Category {
        const char* identifier;
        const char* nameKey;
        const char* icon;
        const char* colorKey;
        // The method that fills the category with its items.
        void (MainWindowFunctionsList::*builder)(MainWindowFunctionsListCategory*);
    };
    // The order here is the order of the categories, and the first row is the one
    // restoreSelectionFromPreferences falls back to.
    static const Category table[] = {
        {"editCategory", "_EditCategory", "EditCategory", "editFunctionTintColor", &MainWindowFunctionsList::buildEditCategory},
        {"viewCategory", "_ViewCategory", "ViewCategory", "chartsFunctionTintColor", &MainWindowFunctionsList::buildViewCategory},
        {"reportsCategory", "_ReportCategory", "ReportCategory", "reportsFunctionTintColor",
         &MainWindowFunctionsList::buildReportCategory},
        {"publishCategory", "_PublishCategory", "PublishCategory", "exportFunctionTintColor",
         &MainWindowFunctionsList::buildPublishCategory},
    };
    for (const Category& row : table) {
        auto* category = new MainWindowFunctionsListCategory(this);
        category->setIdentifier(QLatin1String(row.identifier));
        category->setDisplayName(localizedString(QLatin1String(row.nameKey), FunctionPaneNamesTable));
        category->setIcon(Images::imageNamed(QLatin1String(row.icon)));
        // The initial colour callback has no visible effect here, as the category has no layer yet
        // and is not selected.
        category->setKeyForColorStringInUserDefaults(QLatin1String(row.colorKey));
        (this->*row.builder)(category);
        // Appended after its items are built, so a lookup by identifier finds only complete
        // categories.
        categories_.append(category);
    }
}

void MainWindowFunctionsList::buildEditCategory(MainWindowFunctionsListCategory* category)
{
    static const Function before[] = {
        {"MyTreeEdit", "MyTreeEditPane", "_TopLevelList_MyTreeEditPaneName", "InteractiveTreeMaskIcon"},
        {"EditPersonSheet", "EditPersonSheetPane", "_TopLevelList_PersonListPaneName", "EditPersonMaskIcon", "Person"},
        {"EditFamilySheet", "EditFamilySheetPane", "_TopLevelList_FamilyListPaneName", "EditFamilyMaskIcon", "Family"},
        {"MediaGallery", "MediaGalleryPane", "_TopLevelList_MediaGalleryName", "GalleryMaskIcon", "BaseMedia"},
        {"EditPlaceSheet", "EditPlaceSheetPane", "_TopLevelList_PlaceListPaneName", "EditPlaceMaskIcon", "Place"},
        {"EditSourceSheet", "EditSourceSheetPane", "_TopLevelList_SourceListPaneName", "EditSourceMaskIcon", "Source"},
        {"EditToDoSheet", "EditToDoSheetPane", "_TopLevelList_ToDosPaneName", "EditToDoMaskIcon", "ToDo"},
        {"ResearchAssistant", "ResearchAssistantPane", "_TopLevelList_ResearchAssistantPaneName",
         "ResearchAssistantMaskIcon"},
    };
    // Kept out of the two tables because it needs its own item class and the document's
    // coordinator. Eight functions come before it and four after it, which makes it the ninth of
    // thirteen.
    static const Function familySearch = {"FamilySearchIntegration", "FamilySearchLoginPane",
                                          "_TopLevelList_FamilySearchPaneName", "FamilySearchMaskIcon"};
    static const Function after[] = {
        {"WebSearch", "WebSearchPane", "_TopLevelList_WebSearchPaneName", "WebSearchMaskIcon"},
        {"FamilyQuiz", "FamilyQuizPane", "_TopLevelList_FamilyQuizPaneName", "FamilyQuizMaskIcon"},
        {"DatabaseMaintenance", "DatabaseMaintenancePane", "_TopLevelList_DatabaseMaintenancePaneName",
         "DatabaseMaintenanceMaskIcon"},
        {"Search", "SearchPane", "_TopLevelList_SearchPaneName", "SearchMaskIcon"},
    };
    for (const Function& f : before) addFunction(category, f);
    auto* item = new FamilySearchMainWindowFunctionsListItem(category);
    PathPaneContainerController* controller = pathPaneContainerController_.data();
    auto* document = controller ? qobject_cast<MyDocument*>(controller->document()) : nullptr;
    // Called even without a document: the item then gets its -1 instead of keeping a default
    // number.
    item->setFamilySearchCoordinator(document ? document->familySearchCoordinator() : nullptr);
    addFunction(category, familySearch, item);
    for (const Function& f : after) addFunction(category, f);
}

void MainWindowFunctionsList::buildViewCategory(MainWindowFunctionsListCategory* category)
{
    // None of these rows sets a height, and only the saved diagrams carry a count.
    static const Function functions[] = {
        {"NewVirtualTree", "VirtualTreeDiagramPane", "_TopLevelList_VirtualTreeDiagramPaneName", "VirtualTreeMaskIcon"},
        {"NewVirtualGlobe", "VirtualGlobePane", "_TopLevelList_VirtualGlobeChartPaneName", "VirtualGlobeMaskIcon"},
        {"TreeDiagram", "TreeDiagramPane", "_TopLevelList_TreeDiagramPaneName", "TreeDiagramMaskIcon"},
        {"HourglassDiagram", "HourglassDiagramPane", "_TopLevelList_HourglassDiagramPaneName", "HourglassDiagramMaskIcon"},
        {"AncestorDiagram", "AncestorDiagramPane", "_TopLevelList_AncestorDiagramPaneName", "AncestorDiagramMaskIcon"},
        {"FractalAncestorDiagram", "FractalAncestorDiagramPane", "_TopLevelList_FractalAncestorDiagramPaneName",
         "FractalAncestorDiagramMaskIcon"},
        {"DoubleAncestorDiagram", "DoubleAncestorDiagramPane", "_TopLevelList_DoubleAncestorDiagramPaneName",
         "DoubleAncestorDiagramMaskIcon"},
        {"DescendantDiagram", "DescendantDiagramPane", "_TopLevelList_DescendantDiagramPaneName",
         "DescendantDiagramMaskIcon"},
        {"TimelineDiagram", "TimelineDiagramPane", "_TopLevelList_TimelineDiagramPaneName", "TimelineDiagramMaskIcon"},
        {"MapsDiagram", "MapsDiagramPane", "_TopLevelList_MapsDiagramPaneName", "MapsMaskIcon"},
        {"StatisticsDiagram", "StatisticsDiagramPane", "_TopLevelList_StatisticsDiagramPaneName",
         "StatisticsDiagramMaskIcon"},
        {"FanDiagram", "FanDiagramPane", "_TopLevelList_FanDiagramPaneName", "FanDiagramMaskIcon"},
        {"RelationshipDiagram", "RelationshipDiagramPane", "_TopLevelList_RelationshipDiagramPaneName",
         "RelationshipDiagramMaskIcon"},
        {"GenogramDiagram", "GenogramDiagramPane", "_TopLevelList_GenogramDiagramPaneName", "GenogramDiagramMaskIcon"},
        {"NameDistributionDiagram", "NameDistributionDiagramPane", "_TopLevelList_NameDistributionDiagramPaneName",
         "NameDistributionDiagramMaskIcon"},
        {"SavedDiagram", "SavedDiagramsPane", "_TopLevelList_SavedDiagramsPaneName", "SavedDiagramsMaskIcon",
         "SavedChart"},
    };
    for (const Function& f : functions) addFunction(category, f);
}

void MainWindowFunctionsList::buildReportCategory(MainWindowFunctionsListCategory* category)
{
    // The null before the height means no counted entity; it has to be written out because the
    // height is the last field. Only the saved reports name an entity as well.
    static const Function functions[] = {
        {"PersonReport", "PersonReportPane", "_TopLevelList_ReportPersonPaneName", "PersonReportMaskIcon", nullptr, 30},
        {"FamilyGroupReport", "FamilyGroupReportPane", "_TopLevelList_FamilyGroupReportPaneName",
         "FamilyGroupReportMaskIcon", nullptr, 30},
        {"KinshipAnalyzerReport", "KinshipAnalyzerReportPane", "_TopLevelList_ReportKinshipAnalyzerPaneName",
         "KinshipReportMaskIcon", nullptr, 30},
        {"NarrativeReport", "NarrativeReportPane", "_TopLevelList_NarrativeReportPaneName", "NarrativeReportMaskIcon",
         nullptr, 30},
        {"PlacesReport", "PlacesReportPane", "_TopLevelList_ReportPlacesPaneName", "PlacesReportMaskIcon", nullptr, 30},
        {"EventsReport", "EventsReportPane", "_TopLevelList_ReportEventsPaneName", "EventsReportMaskIcon", nullptr, 30},
        {"PlausibilityReport", "PlausibilityReportPane", "_TopLevelList_ReportPlausilibityPaneName",
         "PlausibilityReportMaskIcon", nullptr, 30},
        {"DistinctivePersonReport", "DistinctivePersonReportPane", "_TopLevelList_ReportDistinctivePersonsName",
         "DistinctiveReportMaskIcon", nullptr, 30},
        {"AnniversaryReport", "AnniversaryReportPane", "_TopLevelList_ReportAnniversaryName",
         "AnniversaryReportMaskIcon", nullptr, 30},
        {"PersonAnalysisReport", "PersonAnalysisReportPane", "_TopLevelList_PersonAnalysisReportName",
         "PersonAnalysisReportMaskIcon", nullptr, 30},
        {"PersonListReport", "PersonListReportPane", "_TopLevelList_ReportPersonListPaneName",
         "PersonListReportMaskIcon", nullptr, 30},
        {"MarriageListReport", "MarriageListReportPane", "_TopLevelList_ReportMarriageListPaneName",
         "MarriageListReportMaskIcon", nullptr, 30},
        {"MapReport", "MapReportPane", "_TopLevelList_ReportMapPaneName", "MapReportMaskIcon", nullptr, 30},
        {"ToDoReport", "ToDoReportPane", "_TopLevelList_ReportToDoPaneName", "ToDoReportMaskIcon", nullptr, 30},
        {"SourcesReport", "SourcesReportPane", "_TopLevelList_ReportSourcesPaneName", "SourcesReportMaskIcon", nullptr,
         30},
        {"AhnentafelReport", "AhnentafelReportPane", "_TopLevelList_ReportAhnentafelPaneName",
         "AhnentafelReportMaskIcon", nullptr, 30},
        {"DescendancyReport", "DescendancyReportPane", "_TopLevelList_ReportDescendancyPaneName",
         "DescendancyReportMaskIcon", nullptr, 30},
        {"SavedReports", "SavedReportsPane", "_TopLevelList_SavedReportsPaneName", "SavedReportsMaskIcon",
         "SavedReport", 30},
    };
    // A row left out here never becomes an item, so a stored selection of the map report then
    // restores the category with no item selected.
    for (const Function& f : functions) {
        // The map report is offered only where its generator can draw a map.
        if (QLatin1String(f.identifier) == QLatin1String("MapReport") && !MapReportGenerator::appleMapKitIsAvailable())
            continue;
        addFunction(category, f);
    }
}

void MainWindowFunctionsList::buildPublishCategory(MainWindowFunctionsListCategory* category)
{
    static const Function functions[] = {
        {"ExportGEDCOM", "ExportGEDCOMPane", "_TopLevelList_ExportGEDCOMPaneName", "GedcomExportMaskIcon"},
        {"WebSiteCreate", "WebSiteExportPreviewPane", "_TopLevelList_WebSitePaneName", "WebSiteCreateMaskIcon"},
        {"WebSitePreview", "WebSiteExportQVZPane", "_TopLevelList_QVZWebSitePaneName", "WebSiteQVZMaskIcon"},
        {"Books", "BooksPane", "_TopLevelList_BooksPaneName", "BooksPaneIcon"},
    };
    for (const Function& f : functions) {
        MainWindowFunctionsListItem* item = addFunction(category, f);
        // The container is fresh from addFunction and holds just its root description, so the
        // first entry is the one the pane is opened with.
        if (item->functionIdentifier() == QLatin1String("WebSiteCreate"))
            item->functionPaneDescriptionsContainer()
                ->functionPaneDescriptions()
                .first()
                ->localFunctionPaneAttributes()
                .insert(QStringLiteral("WEBSITE_EXPORT_PREVIEW_PANE_MODE_KEY"), 0);
    }
}

// Null for an unknown identifier; restoreSelectionFromPreferences relies on that to choose its
// fallback.
MainWindowFunctionsListCategory* MainWindowFunctionsList::categoryForIdentifier(const QString& identifier) const
{
    for (MainWindowFunctionsListCategory* category : categories_)
        if (category->identifier() == identifier) return category;
    return nullptr;
}

// --- selection

void MainWindowFunctionsList::setSelectedItem(MainWindowFunctionsListItem* item, MainWindowFunctionsListCategory* category)
{
    // Selecting the same pair again changes nothing, so a repeated click on a row does not hand
    // its container to the controller anew.
    if (item == selectedItem_.data() && category == selectedCategory_.data()) return;
    MainWindowFunctionsListItem* oldItem = selectedItem_.data();
    MainWindowFunctionsListCategory* oldCategory = selectedCategory_.data();
    const bool categoryChanged = category != oldCategory;
    const bool itemChanged = item != oldItem;
    selectedItem_ = item;
    selectedCategory_ = category;
    // Each category remembers its last item, null included. Leaving a category and clicking its
    // tab later brings that item back through setSelectedCategory.
    if (category) category->setSelectedItem(item);

    // Must follow the assignments above, because the tint is taken from selectedCategory_.
    if (categoryChanged) assingTintColorInWindowFromCurrentCategory();
    // The second condition covers a switch between two categories that both have no item: the item
    // stays null, yet the controller is told again, as the placeholder depends on the category.
    if (itemChanged || !item) {
        if (PathPaneContainerController* controller = pathPaneContainerController_.data())
            controller->setFunctionPaneDescriptionContainer(item ? item->functionPaneDescriptionsContainer() : nullptr);
    }

    // A burst of changes animates once, from the state before the burst;
    // only the very first selection is laid out at once.
    const bool deferred = updateLayersTimer_ || oldCategory;
    // Going from A to B and on to C before the timer fires: the second call drops the timer and
    // takes A back from the pending fields, so a single update runs from A to C and B is never
    // drawn as selected.
    if (updateLayersTimer_) {
        updateLayersTimer_->invalidate();
        updateLayersTimer_.reset();
        oldItem = pendingOldItem_.data();
        oldCategory = pendingOldCategory_.data();
    }
    if (deferred) {
        pendingOldItem_ = oldItem;
        pendingOldCategory_ = oldCategory;
        updateLayersTimer_ = RunLoop::main().scheduleTimer(this, MainWindowFunctionsListCatalogue::LayerUpdateDelay,
                                                           false, [this](Timer&) { flushPendingLayerUpdate(); });
    } else {
        // No category was selected before, so there is no state to animate from and the layers are
        // built at once.
        Transaction::begin();
        Transaction::setDisableActions(true);
        updateAllLayersWithOldItem(nullptr, nullptr);
        Transaction::commit();
    }

    // Clearing the item stores nothing. The defaults keep the last full selection, and that is
    // what the next restore brings back.
    if (item && category) {
        const QString identifier = databaseIdentifier();
        UserDefaults* defaults = UserDefaults::standardUserDefaults();
        defaults->setObject(category->identifier(), identifier + SelectedCategorySuffix);
        defaults->setObject(item->functionIdentifier(), identifier + SelectedItemSuffix);
    }
}

// Runs the waiting update now, either from the timer or for a caller that cannot wait for it.
// Without a waiting update it does nothing.
void MainWindowFunctionsList::flushPendingLayerUpdate()
{
    if (!updateLayersTimer_) return;
    updateLayersTimer_->invalidate();
    // The timer and the pending fields are cleared before the layers are touched, so a selection
    // change during the update starts a fresh wait instead of reusing the old state.
    updateLayersTimer_.reset();
    MainWindowFunctionsListItem* oldItem = pendingOldItem_.data();
    MainWindowFunctionsListCategory* oldCategory = pendingOldCategory_.data();
    pendingOldItem_ = nullptr;
    pendingOldCategory_ = nullptr;
    updateAllLayersWithOldItem(oldItem, oldCategory);
}

// Stays in the current category, so the item is expected to belong to it; null just clears the
// item.
void MainWindowFunctionsList::setSelectedItem(MainWindowFunctionsListItem* item)
{
    setSelectedItem(item, selectedCategory_.data());
}

void MainWindowFunctionsList::setSelectedCategory(MainWindowFunctionsListCategory* category)
{
    setSelectedItem(category ? category->selectedItem() : nullptr, category);
}

// Brings the layers from the given old state to the current selection, which it reads from the
// fields rather than from arguments. Changes made in between are therefore included.
void MainWindowFunctionsList::updateAllLayersWithOldItem(MainWindowFunctionsListItem* oldItem,
                                                         MainWindowFunctionsListCategory* oldCategory)
{
    Transaction::begin();
    MainWindowFunctionsListCategory* category = selectedCategory_.data();
    // The layers are also built when the category is unchanged but no container layer exists yet.
    if (category != oldCategory || !currentContainerLayer_) {
        if (category) buildLayersForCategory(category, oldCategory);
        if (oldCategory && oldCategory != category) oldCategory->setIsSelected(false);
        if (category) category->setIsSelected(true);
    }
    MainWindowFunctionsListItem* item = selectedItem_.data();
    if (item != oldItem || category != oldCategory) {
        updateSelectionLayer();
        // Only layers that already exist are redrawn; calling layer() here would create one for an
        // item that may not be on screen.
        if (oldItem && oldItem->existingLayer()) oldItem->existingLayer()->update();
        if (item && item->existingLayer()) item->existingLayer()->update();
    }
    updateCollapseButton();
    Transaction::commit();
}

// Needs the categories, so it has to run after awakeFromNib. A known category with an unknown item
// is selected without an item; an unknown or missing category falls back to the first one.
void MainWindowFunctionsList::restoreSelectionFromPreferences()
{
    const QString identifier = databaseIdentifier();
    UserDefaults* defaults = UserDefaults::standardUserDefaults();
    const QString categoryIdentifier = defaults->stringForKey(identifier + SelectedCategorySuffix);
    const QString itemIdentifier = defaults->stringForKey(identifier + SelectedItemSuffix);
    MainWindowFunctionsListCategory* category =
        categoryIdentifier.isEmpty() ? nullptr : categoryForIdentifier(categoryIdentifier);
    MainWindowFunctionsListItem* item =
        (category && !itemIdentifier.isEmpty()) ? category->itemForFunctionIdentifier(itemIdentifier) : nullptr;
    if (category)
        setSelectedItem(item, category);
    else if (!categories_.isEmpty())
        setSelectedCategory(categories_.first());
}

void MainWindowFunctionsList::collapseAllFunctionPaneDescriptionsToBase()
{
    PathPaneContainerController* controller = pathPaneContainerController_.data();
    FunctionPaneDescriptionsContainer* container = controller ? controller->functionPaneDescriptionContainer() : nullptr;
    // With one description the path is already at its root and there is nothing to remove.
    if (!container || container->functionPaneDescriptions().size() <= 1) return;
    container->removeFunctionPaneDescriptionsToIndex(0, true);
}

void MainWindowFunctionsList::toggleCollapseFunctionsList(QObject*)
{
    // The collapsed state belongs to the window; the sidebar only asks for the opposite of the
    // current one.
    if (MainWindow* window = mainWindow_.data()) window->setMainFunctionsListCollapsed(!window->mainFunctionsListCollapsed());
}

void MainWindowFunctionsList::assingTintColorInWindowFromCurrentCategory()
{
    MainWindow* window = mainWindow_.data();
    MainWindowFunctionsListCategory* category = selectedCategory_.data();
    // Without a selected category the window keeps the tint it had.
    if (window && category) window->setTintColor(category->tintColorForWindow());
}

void MainWindowFunctionsList::disabledFunctionsDidChange()
{
    if (MainWindowFunctionsListCategory* category = selectedCategory_.data()) {
        Transaction::begin();
        Transaction::setDisableActions(true);
        // The same category is passed as old and new, since only its rows change and not the
        // category itself.
        buildLayersForCategory(category, category);
        Transaction::commit();
    }
    // Clears the item in every case, whether or not it was the function that changed. The stored
    // selection survives, because a null item is not written to the defaults.
    setSelectedItem(nullptr);
    // The new item area has no highlight yet; a pending update may still run.
    if (!hasPendingLayerUpdate()) updateSelectionLayer();
}

// --- mouse

namespace MainWindowFunctionsListMouse {
// Walks from the hit layer up through its parents and returns the nearest one of class T, or null.
// A click on a sublayer of a row, such as its text, thus counts as a click on the row.
template <class T>
T* enclosing(Layer* layer)
{
    for (Layer* l = layer; l; l = l->superlayer())
        if (auto* hit = dynamic_cast<T*>(l)) return hit;
    return nullptr;
}
} // namespace MainWindowFunctionsListMouse

// Only reports whether the press landed on a part that reacts; the selection itself changes on
// release.
bool MainWindowFunctionsList::mouseDownInLayer(const Event&, Layer* layer)
{
    using MainWindowFunctionsListMouse::enclosing;
    return enclosing<MainWindowFunctionsListItemLayer>(layer) || enclosing<MainWindowFunctionsListCategoryLayer>(layer) ||
           enclosing<MainWindowFunctionsListContainerLayer>(layer);
}

bool MainWindowFunctionsList::mouseUpInLayer(const Event&, Layer* layer, bool inside, bool)
{
    using MainWindowFunctionsListMouse::enclosing;
    // Releasing the button outside the pressed layer cancels the click.
    if (!inside) return false;
    // The narrowest targets are tested first. A row inside the container would otherwise be taken
    // for empty space, and the click would clear the selection.
    if (auto* row = enclosing<MainWindowFunctionsListItemLayer>(layer)) {
        // The item is null once it has been destroyed while its layer lived on; the click is still
        // used up.
        if (MainWindowFunctionsListItem* item = row->item()) setSelectedItem(item);
        return true;
    }
    if (auto* tab = enclosing<MainWindowFunctionsListCategoryLayer>(layer)) {
        // A tab is matched to its category by comparing layers, without creating any for the other
        // categories.
        for (MainWindowFunctionsListCategory* category : std::as_const(categories_))
            if (category->existingCategoryLayer() == tab) setSelectedCategory(category);
        return true;
    }
    if (enclosing<MainWindowFunctionsListContainerLayer>(layer)) {
        // A click on the empty part of the list clears the item but keeps the category, so the
        // pane area is handed no container.
        setSelectedItem(nullptr);
        return true;
    }
    return false;
}

bool MainWindowFunctionsList::mouseDoubleClickInLayer(const Event&, Layer* layer, bool, bool)
{
    // Double clicks count on rows only; for a tab or empty space the event is reported as not
    // handled.
    if (!MainWindowFunctionsListMouse::enclosing<MainWindowFunctionsListItemLayer>(layer)) return false;
    collapseAllFunctionPaneDescriptionsToBase();
    return true;
}

#include "moc_MainWindowFunctionsList.cpp"
