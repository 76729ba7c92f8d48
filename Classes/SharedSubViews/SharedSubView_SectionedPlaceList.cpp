/*
 * Shows places in a sectioned outline grouped by country and passes selection and deletion on to
 * the embedding pane. The base class calls the overrides here for columns, search fields, the
 * first selection and the context menu. Selection changes go to a pane that adopts the list's
 * protocol, while the other pane callbacks are optional and looked up by name. The list never
 * deletes a place itself: it hands the selected one to the pane.
 */
#include "Classes/SharedSubViews/SharedSubView_SectionedPlaceList.h"

#include "Classes/Foundation/AquaSelectionOutlineView.h"
#include "Classes/FunctionPanes/BaseFunctionPaneController.h"
#include "Classes/SharedSubViews/LabelMenus.h"
#include "OrvantaCore/Model/Place.h"
#include "OrvantaCore/Services/VelmoraStats.h"
#include "Platform/Base/Localization.h"
#include "Platform/UI/Menu.h"

using namespace Platform;

namespace SharedSubView_SectionedPlaceListFile {

// These identifiers link the nib's columns to their header images and sort information, so all
// three places must use the same constants. The coordinate column's identifier is not its key
// path, which is hasCoordinateIcon.
const QString coordinateColumn = QStringLiteral("hasCoordinateImage");
const QString locationColumn = QStringLiteral("locationString");
const QString mediaColumn = QStringLiteral("hasMediaIcon");
const QString placeLabelColumn = QStringLiteral("labelImage");

} // namespace SharedSubView_SectionedPlaceListFile

using namespace SharedSubView_SectionedPlaceListFile;

SharedSubView_SectionedPlaceList::SharedSubView_SectionedPlaceList(QObject* parent)
    : SharedSubView_SectionedObjectList(parent)
{
}

SharedSubView_SectionedPlaceList::~SharedSubView_SectionedPlaceList() = default;

void SharedSubView_SectionedPlaceList::initWithFunctionPaneContainerView(FunctionPaneContainerView* containerView)
{
    // The base is set up first; the counter then goes up once for each call, so it counts lists
    // that were set up and not selections or fetches.
    SharedSubView_SectionedObjectList::initWithFunctionPaneContainerView(containerView);
    VelmoraStats::sharedStats()->incrementCounterForStatsKey(QStringLiteral("SharedSubView_SectionedPlaceList"));
}

QList<SectionedFetchController::ColumnInformation> SharedSubView_SectionedPlaceList::makeColumnInformation() const
{
    const QString place = QStringLiteral("place");
    // Ignores case, so "aachen" comes before "Zurich"; a case-sensitive order would put the
    // capital letter first. It is also the second sort key of the media and label columns, where
    // many places share the same first value.
    const SortDescriptor byPlace(place, true, SortDescriptor::CaseInsensitiveCompare);
    // Sorts the section titles themselves: "self" is the title, here a country name.
    const QList<SortDescriptor> bySectionName = {
        SortDescriptor(QStringLiteral("self"), true, SortDescriptor::CaseInsensitiveCompare)};
    using Info = SectionedFetchControllerColumnInformation;
    // Only the location column has a section key, so sorting by an icon column gives an ungrouped
    // list. Under the location column the countries come in title order and the places within each
    // by their place name.
    return {
        Info::make(coordinateColumn, QStringLiteral("hasCoordinateIcon"), QString(),
                   {SortDescriptor(QStringLiteral("hasCoordinate"))}, {QStringLiteral("coordinate")}),
        Info::make(locationColumn, QStringLiteral("locationString"), QStringLiteral("country"), {byPlace},
                   {place, QStringLiteral("county"), QStringLiteral("country"), QStringLiteral("state")}, bySectionName),
        Info::make(mediaColumn, QStringLiteral("hasMediaIcon"), QString(),
                   {SortDescriptor(QStringLiteral("hasMedia")), byPlace}, {}),
        Info::make(placeLabelColumn, QStringLiteral("labelImage"), QString(),
                   {SortDescriptor(QStringLiteral("labelsSorting")), byPlace}, {QStringLiteral("labelsSorting"), place}),
    };
}

void SharedSubView_SectionedPlaceList::configureColumns()
{
    AquaSelectionContextualOutlineView* outline = outlineView();
    if (!outline) return;
    // The icon columns are registered with empty titles, so these images are their only headers.
    // The location column has a text title and needs none.
    outline->setHeaderImage(coordinateColumn, QStringLiteral("HasCoordinateTableHeader"));
    outline->setHeaderImage(mediaColumn, QStringLiteral("HasMediaTableHeader"));
    outline->setHeaderImage(placeLabelColumn, QStringLiteral("LabelTableHeader"));
}

void SharedSubView_SectionedPlaceList::configureFetchController(SectionedFetchController& controller)
{
    // One list feeds both calls below, because a change to any searched field can make a place
    // start or stop matching. A field added here is both searched and watched.
    const QStringList fields = {QStringLiteral("place"), QStringLiteral("county"), QStringLiteral("state"),
                                QStringLiteral("country")};
    controller.setKeyPathsAffectingSearchPredicate(QSet<QString>(fields.begin(), fields.end()));
    controller.setSearchKeyPaths(fields, {});
}

ManagedObjectRef SharedSubView_SectionedPlaceList::objectToSelectInitiallyFromPane()
{
    QVariant answer;
    // Without the callback the result is an empty reference; no other source is tried here. The
    // list is passed as a QObject* to keep the variant free of the list's own type.
    if (!callPane("placeToSelectInitiallyForSectionedPlaceList", {QVariant::fromValue<QObject*>(this)}, &answer))
        return {};
    return ManagedObjectRef(objectFromVariant<Place>(answer));
}

void SharedSubView_SectionedPlaceList::selectedObjectDidChange(ManagedObject* object)
{
    // A selection that is empty or not a place reaches the pane as null, so the pane must be ready
    // for that.
    if (auto* pane = dynamic_cast<SharedSubView_SectionedPlaceListProtocol*>(functionPane()))
        pane->sectionedPlaceList(this, dynamic_cast<Place*>(object));
}

Place* SharedSubView_SectionedPlaceList::selectedPlace() const
{
    SectionedFetchController* controller = sectionedFetchController();
    // Null before there is a controller, and also when nothing is selected.
    return controller ? dynamic_cast<Place*>(controller->selectedObject().get()) : nullptr;
}

void SharedSubView_SectionedPlaceList::setSelectedPlace(Place* place)
{
    // Without a controller the request is dropped and not kept for later.
    if (SectionedFetchController* controller = sectionedFetchController()) controller->setSelectedObject(toVariant(place));
}

void SharedSubView_SectionedPlaceList::deletePlace(QObject* sender)
{
    Q_UNUSED(sender);
    Place* place = selectedPlace();
    // Deleting needs a selected place, a pane that has the callback and the pane's yes. A missing
    // callback is found before the pane is asked for permission.
    if (!place || !paneAnswers("deletePlaceFromPlaceList", 1) || !paneAnswersYes("placeListAllowsDeletition")) return;
    callPane("deletePlaceFromPlaceList", {QVariant::fromValue(ObjectRef(place))});
}

Menu* SharedSubView_SectionedPlaceList::buildMenuForSelectedObjects(const QList<ManagedObjectRef>& objects)
{
    auto* menu = new Menu();
    MenuItem* labels = menu->addItemWithTitle(localizedString(QStringLiteral("_Common_ContextualMenu_ChangeLabel"),
                                                              QStringLiteral("CoreCommon"),
                                                              QStringLiteral("com.velmora.orvanta7core")));
    // The list has no label editor command, so the submenu offers none.
    if (ManagedObjectContext* context = managedObjectContext())
        labels->setSubmenu(LabelMenus::labelMenuWithManagedObjectContext(*context, objects));
    // The same permission is asked again in deletePlace, so an answer that turns to no while the
    // menu is open still counts.
    if (paneAnswersYes("placeListAllowsDeletition")) {
        menu->addItem(MenuItem::separatorItem());
        // The target has to be set, as deletePlace is a method of this list and not of the menu.
        // The item carries no place.
        menu->addItemWithTitle(localizedString(QStringLiteral("_SharedSubView_PlaceList_DeletePlace"),
                                               QStringLiteral("SharedSubViews")),
                               QStringLiteral("deletePlace:"))
            ->setTarget(this);
    }
    return menu;
}

void SharedSubView_SectionedPlaceList::registerNib()
{
    // Identifier and key path are separate parameters because they differ for the coordinate
    // column.
    auto icon = [](const QString& identifier, const QString& keyPath) {
        TableColumn column(identifier, QString(), keyPath);
        column.dataCellKind = TableCellKind::Image;
        // One value for all three widths leaves no range to resize in, so the icon columns stay at
        // 24.
        column.width = column.minWidth = column.maxWidth = 24;
        return column;
    };
    // The title is looked up once, when the nib is registered, so the localized strings must be
    // available by then.
    TableColumn location(locationColumn,
                         localizedString(QStringLiteral("_SharedSubView_PlaceList_PlaceColumn"), QStringLiteral("SharedSubViews")),
                         QStringLiteral("locationString"));
    location.width = 220;
    // The columns are listed in the same order as in makeColumnInformation, with the location
    // column second.
    SharedSubView_SectionedObjectList::registerNib(
        QStringLiteral("SharedSubView_SectionedPlaceList"),
        {icon(coordinateColumn, QStringLiteral("hasCoordinateIcon")), location,
         icon(mediaColumn, QStringLiteral("hasMediaIcon")), icon(placeLabelColumn, QStringLiteral("labelImage"))});
}

#include "moc_SharedSubView_SectionedPlaceList.cpp"
