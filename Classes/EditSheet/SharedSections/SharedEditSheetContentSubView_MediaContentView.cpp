/*
 * Shows the media of the sheet's root object as tiles and lets the user add, drop, reorder, edit
 * and delete them. The section is the delegate of a TiledImagesViewer: updateAllMedia builds a
 * sorted list of relations, and the viewer then asks for them by index and passes them back as
 * represented objects. User actions change the model through MediaContainer, and two watches, one
 * on the object's relations and one on each relation's order, lead back to updateAllMedia. Menu
 * actions find their relation through the menu item that sent them. The watches and the viewer's
 * delegate have to be detached before the section is destroyed.
 */
#include "Classes/EditSheet/SharedSections/SharedEditSheetContentSubView_MediaContentView.h"

#include "Classes/EditSheet/BaseEditSheetListContentSubViewObjectsChangeObserver.h"
#include "Classes/EditSheet/EditSheetView.h"
#include "Classes/EditSheet/EditSheetViewContentView.h"
#include "Classes/EditSheet/SharedSections/SharedSectionTexts.h"
#include "Classes/Foundation/ButtonsOptionsWidget.h"
#include "Classes/Media/AddMediaController.h"
#include "Classes/SharedSubViews/MediaSelectionWidget.h"
#include "Classes/Media/MediaSheetClasses.h"
#include "OrvantaCore/Model/Label.h"
#include "Platform/Base/ClassRegistry.h"
#include "Platform/Base/Format.h"
#include "Platform/Base/Localization.h"
#include "Platform/Base/Log.h"
#include "Platform/Base/Pasteboard.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Images.h"
#include "Platform/UI/Menu.h"
#include "Platform/UI/Sound.h"
#include "Platform/UI/Window.h"

#include <algorithm>

namespace SharedEditSheetContentSubView_MediaContentViewDetail {

using Section = SharedEditSheetContentSubView_MediaContentView;

// Used both for the watch on the object and for the count in the title, so the two refer to the
// same relation.
const QString relationsKey = QStringLiteral("mediaRelations");
// The slideshow sheet is looked up by this name at run time, so the section also works in a
// program where no such class is registered.
const QString slideshowClassName = QStringLiteral("SlideshowConfigurationSheet");

inline QString text(const char* key)
{
    return SharedSectionTexts::sectionText(key);
}

MediaRelation* relationOf(const QVariant& object)
{
    return Platform::objectFromVariant<MediaRelation>(object);
}

// Finds the relation that optionsMenuForRepresentedObject stored in the menu item. The relation
// may have been deleted while the menu was open, so a deleted one counts as none and the action
// does nothing.
MediaRelation* relationOfSender(QObject* sender)
{
    auto* item = qobject_cast<Platform::MenuItem*>(sender);
    MediaRelation* relation = item ? relationOf(item->representedObject()) : nullptr;
    return relation && !relation->isDeleted() ? relation : nullptr;
}

// Null both for an item that is no relation and for a relation without a medium, so callers need a
// single check.
BaseMedia* mediumOf(const QVariant& item)
{
    MediaRelation* relation = relationOf(item);
    return relation ? relation->baseMedia().get() : nullptr;
}

const MediaSlideshowSheetClass* slideshowClass()
{
    return Platform::ClassRegistry::shared().classNamed<MediaSlideshowSheetClass>(slideshowClassName);
}

} // namespace SharedEditSheetContentSubView_MediaContentViewDetail

SharedEditSheetContentSubView_MediaContentView::SharedEditSheetContentSubView_MediaContentView() = default;

SharedEditSheetContentSubView_MediaContentView::~SharedEditSheetContentSubView_MediaContentView()
{
    for (auto* watch : {mediaRelationsPropertyObserver_.get(), containerObserver_.get()})
        if (watch) watch->setTarget(nullptr);
    // The viewer can still exist at this point. It must not ask a half-destroyed section for
    // tiles.
    if (TiledImagesViewer* viewer = tiledImageViewer_.data()) viewer->setTiledImagesViewerDelegate(nullptr);
}

void SharedEditSheetContentSubView_MediaContentView::initWithEditSheetView(EditSheetView* editSheetView,
                                                                           EditSheetViewContentView* contentView)
{
    using namespace SharedEditSheetContentSubView_MediaContentViewDetail;
    if (contentView) objectForMedia_ = BaseObjectRef(Platform::objectFromVariant<BaseObject>(contentView->rootObject()));
    // An object that can't hold media is dropped here. From then on the section acts as if there
    // were no object: no tiles, no count, and the add and drop methods return early.
    if (objectForMedia_ && !MediaContainer::isMediaContainer(objectForMedia_.get())) objectForMedia_ = nullptr;
    BaseEditSheetTitledContentSubView::initWithEditSheetView(editSheetView, contentView);
    // Made before the first updateAllMedia, which gives it the relations to observe. It reports
    // new order values, which move tiles but don't change how many there are.
    mediaRelationsPropertyObserver_ = std::make_unique<BaseEditSheetListContentSubViewObjectsChangeObserver>(
        this, [this](const QVariant&, const QString&) { updateAllMedia(); });
    updateAllMedia();
    containerObserver_ = std::make_unique<BaseEditSheetListContentSubViewObjectsChangeObserver>(
        this, [this](const QVariant&, const QString&) {
            updateAllMedia();
            // Relations that were added or removed can change the number of tile rows, so the
            // sheet has to ask for the height again. The list must be updated first, because
            // requiredHeightForWidth reads it.
            requiredHeightDidChange();
        });
    if (objectForMedia_) containerObserver_->setObjectsToObserve({Platform::toVariant(objectForMedia_)}, {relationsKey});
    // The whole section takes drops, not just the area of the tiles. The dragging methods below
    // pass them on to the viewer.
    registerForDraggedTypes({Platform::Pasteboard::FilenamesPboardType, Platform::Pasteboard::TIFFPboardType,
                             Platform::Pasteboard::FilesPromisePboardType});
}

// Rebuilds all that depends on the relations: list, tiles, placeholder, order watch and slideshow
// button. It runs before the views exist as well as after, so each of them is checked for null.
void SharedEditSheetContentSubView_MediaContentView::updateAllMedia()
{
    using namespace SharedEditSheetContentSubView_MediaContentViewDetail;
    // Together with didChangeValueForKey at the end, this tells observers of the count text to
    // read it again. The pair has to enclose the whole update.
    willChangeValueForKey(QStringLiteral("countDisplayString"));
    if (mediaRelationsPropertyObserver_) mediaRelationsPropertyObserver_->flushObservedObjects();
    // A deleted object counts as one without media, so its relations are no longer read.
    allMediaRelations_ = objectForMedia_ && !objectForMedia_->isDeleted() ? MediaContainer::mediaRelations(objectForMedia_.get())
                                                                          : QList<MediaRelationRef>();
    // The sort is stable, so relations with equal order values keep the sequence the container
    // gave them. Orders 2, 0, 2 become 0, 2, 2, and the first of the two 2s stays ahead. An
    // unstable sort could make such tiles swap places from one refresh to the next.
    std::stable_sort(allMediaRelations_.begin(), allMediaRelations_.end(),
                     [](const MediaRelationRef& a, const MediaRelationRef& b) { return a->order() < b->order(); });
    // Has to follow the sort, since the viewer fetches its tiles by their index in this list.
    if (TiledImagesViewer* viewer = tiledImageViewer_.data()) viewer->reloadData();
    setPlaceholderText(allMediaRelations_.isEmpty() ? text("_NoMediaFoundPlaceholderText") : QString());
    if (mediaRelationsPropertyObserver_) {
        QVariantList relations;
        for (const MediaRelationRef& relation : std::as_const(allMediaRelations_)) relations.append(Platform::toVariant(relation));
        // The watch is set anew on each update, so that relations added since the last one are
        // observed too.
        mediaRelationsPropertyObserver_->setObjectsToObserve(relations, {QStringLiteral("order")});
    }
    if (Platform::Button* button = slideshowButton_.data()) button->setEnabled(!allMediaRelations_.isEmpty());
    didChangeValueForKey(QStringLiteral("countDisplayString"));
}

// ---------------------------------------------------------------- section

void SharedEditSheetContentSubView_MediaContentView::buildContentViews()
{
    BaseEditSheetTitledContentSubView::buildContentViews();
    auto* viewer = new TiledImagesViewer(rectForContent());
    viewer->setTiledImagesViewerDelegate(this);
    tiledImageViewer_ = viewer;
    addSubview(viewer);
}

void SharedEditSheetContentSubView_MediaContentView::layoutContentViews()
{
    BaseEditSheetTitledContentSubView::layoutContentViews();
    if (TiledImagesViewer* viewer = tiledImageViewer_.data()) viewer->setFrame(rectForContent());
}

void SharedEditSheetContentSubView_MediaContentView::contentSubViewWillBeRemoved()
{
    BaseEditSheetTitledContentSubView::contentSubViewWillBeRemoved();
    for (auto* watch : {mediaRelationsPropertyObserver_.get(), containerObserver_.get()}) {
        if (!watch) continue;
        // A refresh still waiting in a watch finds no target any more. With both watches gone, a
        // later updateAllMedia would still fill the list but observe nothing.
        watch->setTarget(nullptr);
        watch->flushObservedObjects();
    }
    mediaRelationsPropertyObserver_.reset();
    containerObserver_.reset();
}

QString SharedEditSheetContentSubView_MediaContentView::title() const
{
    return SharedEditSheetContentSubView_MediaContentViewDetail::text("_SharedEditSheetContentSubView_MediaContentView_Title");
}

QString SharedEditSheetContentSubView_MediaContentView::countDisplayString() const
{
    using namespace SharedEditSheetContentSubView_MediaContentViewDetail;
    // The model is asked directly, so the number doesn't depend on when allMediaRelations_ was
    // last rebuilt.
    const qint64 count = objectForMedia_ && !objectForMedia_->isDeleted() ? objectForMedia_->countForKey(relationsKey) : 0;
    // No media gives an empty text and not "0"; three media give "3".
    return count < 1 ? QString() : Platform::format(QStringLiteral("%d"), count);
}

qint64 SharedEditSheetContentSubView_MediaContentView::requiredHeightForWidth(qint64 width) const
{
    qint64 height = BaseEditSheetTitledContentSubView::requiredHeightForWidth(width);
    // The viewer is 3 points in from each side, so a section 306 wide asks it for the height at
    // 300. Without media the titled height is enough.
    if (!allMediaRelations_.isEmpty() && tiledImageViewer_) height += tiledImageViewer_->requiredHeightForWidth(width - 6);
    return height;
}

void SharedEditSheetContentSubView_MediaContentView::buildButtons()
{
    using namespace SharedEditSheetContentSubView_MediaContentViewDetail;
    BaseEditSheetTitledContentSubView::buildButtons();
    addMediaButton_ = addStandardButton(text("_AddMediaButton"), QStringLiteral("addMedia:"));
    // The slideshow comes with its sheet; without it there is nothing to offer.
    if (!slideshowClass()) return;
    slideshowButton_ = addStandardButton(text("_SlideshowMediaButton"), QStringLiteral("showSlideshow:"));
    // updateAllMedia has already run in initWithEditSheetView, when there may have been no button
    // to switch, so the state is set here once more.
    slideshowButton_->setEnabled(!allMediaRelations_.isEmpty());
}

void SharedEditSheetContentSubView_MediaContentView::placeholderTextHasBeenClicked()
{
    // Clicking the empty section does the same as the add button, with the section itself as the
    // anchor.
    addMedia(this);
}

Platform::ManagedObjectContext* SharedEditSheetContentSubView_MediaContentView::managedObjectContext() const
{
    return objectForMedia_ ? objectForMedia_->managedObjectContext() : nullptr;
}

Platform::DragOperation SharedEditSheetContentSubView_MediaContentView::draggingEntered(Platform::DraggingInfo& info)
{
    // Without a viewer the drag is refused here, and the two methods below answer false in the
    // same way.
    return tiledImageViewer_ ? tiledImageViewer_->draggingEntered(info) : Platform::DragOperationNone;
}

bool SharedEditSheetContentSubView_MediaContentView::prepareForDragOperation(Platform::DraggingInfo& info)
{
    return tiledImageViewer_ && tiledImageViewer_->prepareForDragOperation(info);
}

bool SharedEditSheetContentSubView_MediaContentView::performDragOperation(Platform::DraggingInfo& info)
{
    return tiledImageViewer_ && tiledImageViewer_->performDragOperation(info);
}

// ---------------------------------------------------------------- tiles

QVariant SharedEditSheetContentSubView_MediaContentView::representedObjectForImageAtIndex(qint64 index)
{
    // The viewer may still ask for an index from before the list got shorter. An invalid variant
    // stands for no item, and the other delegate methods answer it with an empty result.
    if (index < 0 || index >= allMediaRelations_.size()) return QVariant();
    return Platform::toVariant(allMediaRelations_.at(index));
}

QImage SharedEditSheetContentSubView_MediaContentView::imageForRepresentedObject(const QVariant& item)
{
    const BaseMedia* medium = SharedEditSheetContentSubView_MediaContentViewDetail::mediumOf(item);
    if (!medium) return QImage();
    const QImage thumbnail = medium->thumbnail();
    // The full picture is fetched just for media that have no thumbnail.
    return thumbnail.isNull() ? medium->picture() : thumbnail;
}

QString SharedEditSheetContentSubView_MediaContentView::imageFileForRepresentedObject(const QVariant& item)
{
    // Read off the main thread by the viewer; edited pictures keep their
    // bytes in the store, and those come through imageForRepresentedObject.
    const auto* picture = dynamic_cast<const MediaPicture*>(SharedEditSheetContentSubView_MediaContentViewDetail::mediumOf(item));
    // An empty path sends the viewer to imageForRepresentedObject. That goes for media that are no
    // pictures and for pictures with bytes of their own in the store, where the file would show
    // the unedited state.
    if (!picture || !picture->pictureData().isEmpty()) return QString();
    return picture->filePath();
}

QString SharedEditSheetContentSubView_MediaContentView::titleForRepresentedObject(const QVariant& item)
{
    const BaseMedia* medium = SharedEditSheetContentSubView_MediaContentViewDetail::mediumOf(item);
    return medium ? medium->title() : QString();
}

QImage SharedEditSheetContentSubView_MediaContentView::smallImageNextToTitleForRepresentedObject(const QVariant& item)
{
    const BaseMedia* medium = SharedEditSheetContentSubView_MediaContentViewDetail::mediumOf(item);
    if (!medium) return QImage();
    // The label image comes either as an image or as the name of one. A usable image is returned
    // as it is; otherwise the text is taken as a name, and an empty name means no icon.
    const QVariant image = LabelImages::labelImage(medium);
    if (image.canConvert<QImage>() && !image.value<QImage>().isNull()) return image.value<QImage>();
    const QString name = image.toString();
    return name.isEmpty() ? QImage() : Platform::Images::imageNamed(name);
}

// Builds the menu anew for each request, so the private entry and the front entry match the
// medium's present state.
Platform::Menu* SharedEditSheetContentSubView_MediaContentView::optionsMenuForRepresentedObject(const QVariant& item)
{
    using namespace SharedEditSheetContentSubView_MediaContentViewDetail;
    const MediaRelation* relation = relationOf(item);
    if (!relation) return nullptr;
    auto* menu = new Platform::Menu();
    const auto add = [&](const QString& title, const char* action) {
        Platform::MenuItem* entry = menu->addItemWithTitle(title, QString::fromLatin1(action));
        entry->setTarget(this);
        // The item travels with the entry. relationOfSender reads it back when the action runs, so
        // no selected tile has to be remembered.
        entry->setRepresentedObject(item);
    };
    add(text("_EditMediaMenuItem"), "editMedia:");
    add(text("_DeleteMediaMenuItem"), "deleteMedia:");
    menu->addItem(Platform::MenuItem::separatorItem());
    const BaseMediaRef medium = relation->baseMedia();
    const bool isPrivate = medium && medium->isPrivate();
    // These two texts come from the table "EditPersonSheetPane" and not from the section's own
    // table.
    add(Platform::localizedString(isPrivate ? QStringLiteral("_MarkAsNotPrivateMenuItem") : QStringLiteral("_MarkAsPrivateMenuItem"),
                                  QStringLiteral("EditPersonSheetPane")),
        "togglePrivate:");
    const BaseObjectRef container = relation->mediaContainer();
    // The entry is left out for the medium that is already in front, where it would change
    // nothing.
    if (container && medium && !MediaContainer::isMediaFrontMedia(container.get(), medium.get())) {
        menu->addItem(Platform::MenuItem::separatorItem());
        add(text("_SetStandardMediaMenuItem"), "setStandardMedia:");
    }
    return menu;
}

void SharedEditSheetContentSubView_MediaContentView::itemViewHasBeenClicked(TiledImagesViewerItemView*, const QVariant& item)
{
    const MediaRelation* relation = SharedEditSheetContentSubView_MediaContentViewDetail::relationOf(item);
    const BaseMediaRef medium = relation ? relation->baseMedia() : BaseMediaRef();
    if (medium && editSheetView()) editSheetView()->requestEditForObject(Platform::toVariant(medium));
}

void SharedEditSheetContentSubView_MediaContentView::reorderItemWithRepresentedObject(const QVariant& item, qint64 toIndex)
{
    BaseMedia* medium = SharedEditSheetContentSubView_MediaContentViewDetail::mediumOf(item);
    if (!medium || !objectForMedia_) return;
    // The tiles aren't reloaded here. The new order values come back through the watch on "order".
    MediaContainer::orderMedia(objectForMedia_.get(), medium, toIndex);
}

bool SharedEditSheetContentSubView_MediaContentView::canAddNewImageFromFile(const QString& path)
{
    return objectForMedia_ && MediaContainer::canCreateNewMediaWithPath(objectForMedia_.get(), path);
}

// Creates the medium first and then moves it to the index where it was dropped. When creation
// fails, the reason goes to the log, the user hears a beep, and false tells the viewer that
// nothing was added.
bool SharedEditSheetContentSubView_MediaContentView::addNewImageFromFile(const QString& path, qint64 index)
{
    if (!objectForMedia_) return false;
    QString reason;
    const BaseMediaRef medium = MediaContainer::createNewMediaWithPath(objectForMedia_.get(), path, &reason);
    if (!medium) {
        Platform::log(QStringLiteral("Media section: a dropped file was not added: %1").arg(reason));
        Platform::beep();
        return false;
    }
    MediaContainer::orderMedia(objectForMedia_.get(), medium.get(), index);
    return true;
}

// ---------------------------------------------------------------- actions

void SharedEditSheetContentSubView_MediaContentView::addMedia(QObject* sender)
{
    if (!objectForMedia_) return;
    // The button passes itself as sender and becomes the anchor. A sender that is no view, or none
    // at all, falls back to the section.
    auto* anchor = qobject_cast<Platform::View*>(sender);
    if (!anchor) anchor = this;
    // The controller is made on first use and kept, so the window and context it gets are those of
    // the first call. The anchor can differ between calls and is therefore set again each time.
    if (!addMediaController_)
        addMediaController_ = std::make_unique<AddMediaController>(objectForMedia_.get(),
                                                                   qobject_cast<Platform::Window*>(QWidget::window()),
                                                                   managedObjectContext(), anchor);
    addMediaController_->setWidgetRelationView(anchor);
    addMediaController_->open();
}

void SharedEditSheetContentSubView_MediaContentView::showSlideshow(QObject*)
{
    using namespace SharedEditSheetContentSubView_MediaContentViewDetail;
    const MediaSlideshowSheetClass* sheet = slideshowClass();
    // The button exists just when the class was found, but the method can also be called without
    // it, so both conditions are tested again.
    if (!sheet || !objectForMedia_) return;
    QVariantList media;
    for (const BaseMediaRef& medium : MediaContainer::allMedia(objectForMedia_.get())) media.append(Platform::toVariant(medium));
    sheet->openForObjects(managedObjectContext(), media, qobject_cast<Platform::Window*>(QWidget::window()));
}

void SharedEditSheetContentSubView_MediaContentView::editMedia(QObject* sender)
{
    const MediaRelation* relation = SharedEditSheetContentSubView_MediaContentViewDetail::relationOfSender(sender);
    const BaseMediaRef medium = relation ? relation->baseMedia() : BaseMediaRef();
    if (medium && editSheetView()) editSheetView()->requestEditForObject(Platform::toVariant(medium));
}

void SharedEditSheetContentSubView_MediaContentView::deleteMedia(QObject* sender)
{
    MediaRelation* relation = SharedEditSheetContentSubView_MediaContentViewDetail::relationOfSender(sender);
    if (!relation || !objectForMedia_) return;
    // The tile disappears through the watch on the object's relations. A failure is logged and
    // leaves the list as it was.
    if (!MediaContainer::removeMediaRelationAndMediaIfEmpty(objectForMedia_.get(), relation))
        Platform::log(QStringLiteral("Media section: the medium could not be removed from the record."));
}

void SharedEditSheetContentSubView_MediaContentView::togglePrivate(QObject* sender)
{
    const MediaRelation* relation = SharedEditSheetContentSubView_MediaContentViewDetail::relationOfSender(sender);
    const BaseMediaRef medium = relation ? relation->baseMedia() : BaseMediaRef();
    if (!medium || medium->isDeleted()) return;
    medium->setIsPrivate(!medium->isPrivate());
    // The watches observe the relations and their order, not the medium's private flag, so the
    // tiles have to be reloaded by hand.
    if (TiledImagesViewer* viewer = tiledImageViewer_.data()) viewer->reloadData();
}

void SharedEditSheetContentSubView_MediaContentView::setStandardMedia(QObject* sender)
{
    const MediaRelation* relation = SharedEditSheetContentSubView_MediaContentViewDetail::relationOfSender(sender);
    if (!relation) return;
    // The container is taken from the relation, the same one the menu tested when it offered this
    // entry.
    const BaseObjectRef container = relation->mediaContainer();
    const BaseMediaRef medium = relation->baseMedia();
    if (container && medium) MediaContainer::orderMediaToFront(container.get(), medium.get());
}

#include "moc_SharedEditSheetContentSubView_MediaContentView.cpp"
