/*
 * Builds the bookmarks menu of a document and carries out its items' actions. One table describes
 * the sections; for each, the menu method fetches the bookmarked objects, sorts them and adds a
 * headline, one item per object and an edit item. Object items carry their record and end in
 * openObject, which appends its edit pane to the document's path of panes. Edit items end in
 * editBookmarks, which opens the dialog for one entity as a sheet. The document is held weakly and
 * checked before use.
 */
#include "Classes/SharedSubViews/QuickAccess/QuickAccessController.h"

#include "Classes/Application/MyDocument.h"
#include "Classes/FunctionPanes/ObjectEditFunctionPaneDescriptions.h"
#include "Classes/FunctionPanes/PathPaneContainerController.h"
#include "Classes/SharedSubViews/QuickAccess/QuickAccessControllerEditBookmarksDialog.h"
#include "OrvantaCore/Drawing/VLDrawing_GeometryHelper.h"
#include "OrvantaCore/Drawing/VLDrawing_ImagesHelper.h"
#include "OrvantaCore/Model/BaseObject.h"
#include "OrvantaCore/Model/Media.h"
#include "OrvantaCore/Model/Person.h"
#include "Platform/Base/Localization.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "Platform/Store/SortDescriptor.h"
#include "Platform/UI/Images.h"
#include "Platform/UI/Menu.h"

#include <functional>

namespace QuickAccessControllerDetail {

const QSizeF itemImageSize(14, 14);
const QSizeF mediaImageSize(16, 16);
// Counted in QString's 16-bit units and without the ellipsis that is added after the cut.
constexpr qsizetype maximumMediaTitleLength = 40;

// Describes one section of the menu: what to fetch and sort by, the headline's text key and image,
// and the text keys and action names of its items. The action names must match the methods of
// QuickAccessController, which is the target of the items.
struct Section {
    QString entityName;
    QString sortKey;
    QString headlineKey;
    QString headlineImage;
    QString action;
    QString editKey;
    QString editAction;
};

// Built once, on the first call. The order of the entries is the order of the sections in the
// menu, and the last one gets no separator after it, so a new section needs only an entry here,
// its action methods and, if the default title and image don't suit, a branch in the menu method.
const QList<Section>& sections()
{
    static const QList<Section> list{
        {QStringLiteral("Person"), QStringLiteral("cached_fullNameForSorting"),
         QStringLiteral("_QuickAccessController_PersonsHeadline"), QStringLiteral("Person"), QStringLiteral("openPerson:"),
         QStringLiteral("_QuickAccessController_EditBookmarkedPersons"), QStringLiteral("editBookmarkedPersons:")},
        {QStringLiteral("Family"), QStringLiteral("objectDescription"),
         QStringLiteral("_QuickAccessController_FamiliesHeadline"), QStringLiteral("Family"), QStringLiteral("openFamily:"),
         QStringLiteral("_QuickAccessController_EditBookmarkedFamilies"), QStringLiteral("editBookmarkedFamilies:")},
        {QStringLiteral("Source"), QStringLiteral("objectDescription"),
         QStringLiteral("_QuickAccessController_SourcesHeadline"), QStringLiteral("Source"), QStringLiteral("openSource:"),
         QStringLiteral("_QuickAccessController_EditBookmarkedSources"), QStringLiteral("editBookmarkedSources:")},
        {QStringLiteral("BaseMedia"), QStringLiteral("objectDescription"),
         QStringLiteral("_QuickAccessController_MediasHeadline"), QStringLiteral("Media"), QStringLiteral("openMedia:"),
         QStringLiteral("_QuickAccessController_EditBookmarkedMedias"), QStringLiteral("editBookmarkedMedias:")},
    };
    return list;
}

// The bookmarked objects of an entity, ascending by key; a failed fetch is none.
QList<BaseObjectRef> bookmarkedObjects(Platform::ManagedObjectContext* context, const Section& section)
{
    QList<BaseObjectRef> result;
    if (!context) return result;
    Platform::Error error;
    const Platform::FetchRequest request(section.entityName,
                                         Platform::Predicate::predicateWithFormat(QStringLiteral("isBookmarked == 1")));
    // sortObjects works on general object references, so the fetched records are converted for
    // sorting and cast back to BaseObject afterwards.
    QList<Platform::ObjectRef> objects;
    for (const Platform::ManagedObjectRef& object : context->executeFetchRequest(request, &error))
        objects.append(Platform::ObjectRef(object.get()));
    // Sorted here: the sort keys are computed, not stored.
    Platform::sortObjects(objects, {Platform::SortDescriptor(section.sortKey, true)});
    for (const Platform::ObjectRef& object : std::as_const(objects))
        if (auto* record = dynamic_cast<BaseObject*>(object.get())) result.append(BaseObjectRef(record));
    return result;
}

QImage frameworkImage(const QString& name, const QSizeF& size)
{
    // Looks the image up through the drawing library's helper, while the items' own icons come
    // from Platform::Images.
    return Platform::Images::scaledImageWithSize(VLDrawing_ImagesHelper::imageNamed(name), size);
}

} // namespace QuickAccessControllerDetail

QuickAccessController::QuickAccessController(MyDocument* document, QObject* parent) : QObject(parent), document_(document) {}

QuickAccessController::~QuickAccessController() = default;

QString QuickAccessController::shortenedMediaTitle(const QString& description)
{
    using namespace QuickAccessControllerDetail;
    // A description of 40 units is returned unchanged; one of 41 is cut to 40 and gets the
    // ellipsis, which makes it 41 long again.
    if (description.size() <= maximumMediaTitleLength) return description;
    return description.left(maximumMediaTitleLength) + QChar(0x2026);
}

QImage QuickAccessController::mediaItemImage(const QImage& thumbnail, const QString& objectIcon)
{
    using namespace QuickAccessControllerDetail;
    // A medium without a thumbnail shows its type's icon, here without a requested size.
    if (thumbnail.isNull()) return Platform::Images::imageNamed(objectIcon);
    // The target size is worked out from the thumbnail's own proportions, so that it is not
    // stretched to the square of mediaImageSize.
    const QSizeF size = VLDrawing_GeometryHelper::proportionallyScaleSize(thumbnail.size(), mediaImageSize);
    return Platform::Images::scaledImageWithSize(thumbnail, size);
}

Platform::Menu* QuickAccessController::menuForQuickAccessController()
{
    using namespace QuickAccessControllerDetail;
    auto menu = std::make_unique<Platform::Menu>();
    // Needed for the headlines: they are disabled by hand below, and automatic enabling could
    // override that.
    menu->setAutoenablesItems(false);
    Platform::ManagedObjectContext* context = document_ ? document_->managedObjectContext() : nullptr;
    // Loaded once before the loop, as all family items share it.
    const QImage familyImage = frameworkImage(QStringLiteral("Family"), itemImageSize);
    for (const Section& section : sections()) {
        const QList<BaseObjectRef> objects = bookmarkedObjects(context, section);
        // The headline is added even for an empty section, which then reads "(0)" and is followed
        // directly by its edit item.
        Platform::MenuItem* headline = menu->addItemWithTitle(
            QStringLiteral("%1 (%2)").arg(Platform::localizedString(section.headlineKey)).arg(objects.size()));
        headline->setEnabled(false);
        headline->setImage(frameworkImage(section.headlineImage, itemImageSize));

        for (const BaseObjectRef& object : objects) {
            QString title;
            QImage image;
            // Persons and media are told apart by their type, families by the section they were
            // fetched for, and whatever is left, such as sources, takes the last branch. The type
            // tests come first, so they win over the section's name.
            if (auto* person = dynamic_cast<Person*>(object.get())) {
                title = person->fullNameWithBirthDateIfAvailable();
                image = Platform::Images::imageNamed(person->genderIcon(), itemImageSize);
            } else if (auto* medium = dynamic_cast<BaseMedia*>(object.get())) {
                title = shortenedMediaTitle(medium->objectDescription());
                image = mediaItemImage(medium->thumbnail(), medium->objectIcon());
            } else if (section.entityName == QLatin1String("Family")) {
                title = object->objectDescription();
                image = familyImage;
            } else {
                title = object->objectDescription();
                image = Platform::Images::imageNamed(object->objectIcon(), itemImageSize);
            }
            Platform::MenuItem* item = menu->addItemWithTitle(title, section.action);
            item->setIndentationLevel(1);
            // The record travels with the item, and openObject reads it from there when the item
            // is chosen.
            item->setRepresentedObject(Platform::toVariant(object));
            item->setTarget(this);
            item->setImage(image);
        }

        Platform::MenuItem* edit = menu->addItemWithTitle(Platform::localizedString(section.editKey), section.editAction);
        edit->setTarget(this);
        // Separators stand between sections only: the four sections get three of them.
        if (section.entityName != sections().last().entityName) menu->addItem(Platform::MenuItem::separatorItem());
    }
    // Replaces and destroys the menu of the previous call, so callers must not keep that pointer.
    menu_ = std::move(menu);
    return menu_.get();
}

void QuickAccessController::openObject(QObject* sender)
{
    auto* item = qobject_cast<Platform::MenuItem*>(sender);
    auto* record = item ? Platform::objectFromVariant<BaseObject>(item->representedObject()) : nullptr;
    // The menu lives on after it was built, so a record may have been deleted or the document
    // closed by the time an item is chosen.
    if (!record || record->isDeleted() || !document_) return;
    FunctionPaneDescriptionRef description = ObjectEditFunctionPaneDescriptions::objectEditFunctionPaneDescription(record);
    // Not every record needs to have an edit pane; without a description nothing is opened.
    if (!description) return;
    if (PathPaneContainerController* path = document_->pathPaneContainerController())
        path->appendFunctionPaneWithFunctionPaneDescription(description);
}

// The four open actions exist because the section table names one per entity; they all do the
// same, since the record itself decides which pane is opened.
void QuickAccessController::openPerson(QObject* sender) { openObject(sender); }
void QuickAccessController::openFamily(QObject* sender) { openObject(sender); }
void QuickAccessController::openSource(QObject* sender) { openObject(sender); }
void QuickAccessController::openMedia(QObject* sender) { openObject(sender); }

void QuickAccessController::editBookmarks(const QString& entityName)
{
    if (!document_) return;
    Platform::ManagedObjectContext* context = document_->managedObjectContext();
    Platform::Window* window = document_->windowForSheet();
    // The dialog needs the context to work on and a window to be attached to; if either is absent,
    // no sheet is created.
    if (!context || !window) return;
    // The sheet keeps itself alive while it is open.
    BaseSheet::create<QuickAccessControllerEditBookmarksDialog>(context, entityName)->openAsSheetModalForWindow(window);
}

// The entity names passed by these four actions are the ones in the section table, so the dialog
// edits the same kind of object its section lists. Media use "BaseMedia", not "Media", which is
// only the name of the headline's image.
void QuickAccessController::editBookmarkedPersons(QObject*) { editBookmarks(QStringLiteral("Person")); }
void QuickAccessController::editBookmarkedFamilies(QObject*) { editBookmarks(QStringLiteral("Family")); }
void QuickAccessController::editBookmarkedSources(QObject*) { editBookmarks(QStringLiteral("Source")); }
void QuickAccessController::editBookmarkedMedias(QObject*) { editBookmarks(QStringLiteral("BaseMedia")); }

#include "moc_QuickAccessController.cpp"
