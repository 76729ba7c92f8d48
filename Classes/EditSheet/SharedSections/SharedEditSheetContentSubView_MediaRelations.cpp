/*
 * Keeps a cached list of one medium's relations and turns it into table rows, headers, a count
 * badge and row menus. The relation itself travels as a QVariant row object, from the list through
 * the cell methods and into the menu items, so the menu actions can recover it from their sender.
 * Changes are written to the model, and updateMediaRelationsArray then refreshes the list, called
 * either by the observer or directly after a commit. The picker and the alert report back through
 * action names given as strings, so each commit handler checks again that the medium is still
 * there.
 */
#include "Classes/EditSheet/SharedSections/SharedEditSheetContentSubView_MediaRelations.h"

#include "Classes/EditSheet/BaseEditSheetListContentSubViewObjectsChangeObserver.h"
#include "Classes/EditSheet/EditSheetView.h"
#include "Classes/EditSheet/EditSheetViewContentView.h"
#include "Classes/EditSheet/SharedSections/SharedSectionTexts.h"
#include "Classes/Foundation/AlertBoxWidget.h"
#include "Classes/Foundation/AlertWidgetControls.h"
#include "Classes/Foundation/BaseFloatingWidget.h"
#include "Classes/Foundation/ImagePopUpButtons.h"
#include "Classes/SharedSubViews/ObjectSelectionWidget.h"
#include "Platform/Base/Format.h"
#include "Platform/Base/Localization.h"
#include "Platform/Base/Log.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Images.h"
#include "Platform/UI/Menu.h"

#include <algorithm>

namespace SharedEditSheetContentSubView_MediaRelationsDetail {

using Section = SharedEditSheetContentSubView_MediaRelations;

// Shared by the observer and by both relation counts, so the watch, the badge and the
// last-relation check all look at the same property.
const QString relationsKey = QStringLiteral("mediaContainerRelations");

inline QString text(const char* key)
{
    return SharedSectionTexts::sectionText(key);
}

using SharedSectionTexts::commonText;

MediaRelation* relationOf(const QVariant& object)
{
    return Platform::objectFromVariant<MediaRelation>(object);
}

// The menu actions receive only their sender; the relation comes from the row object attached to
// it. The result can be null, which each caller checks.
MediaRelation* relationOfSender(QObject* sender)
{
    return relationOf(Section::rowObjectOfSender(sender));
}

} // namespace SharedEditSheetContentSubView_MediaRelationsDetail

SharedEditSheetContentSubView_MediaRelations::SharedEditSheetContentSubView_MediaRelations() = default;

SharedEditSheetContentSubView_MediaRelations::~SharedEditSheetContentSubView_MediaRelations()
{
    // Covers destruction without a prior contentSubViewWillBeRemoved, which would already have
    // reset the watch. The watch's callback captures this, so it is cut off before the members go
    // away.
    if (mediaWatch_) mediaWatch_->setTarget(nullptr);
}

void SharedEditSheetContentSubView_MediaRelations::initWithEditSheetView(EditSheetView* editSheetView,
                                                                         EditSheetViewContentView* contentView)
{
    using namespace SharedEditSheetContentSubView_MediaRelationsDetail;
    // Taken first: the base builds the title strip, whose badge counts the relations.
    if (contentView) baseMedia_ = BaseMediaRef(Platform::objectFromVariant<BaseMedia>(contentView->rootObject()));
    // A null medium or one that is not a picture gives false here. Set before the base
    // initialisation so that a column query made during it already gets the final count, 3 for
    // pictures and 2 otherwise.
    canAssignRegions_ = dynamic_cast<MediaPicture*>(baseMedia_.get()) != nullptr;
    BaseEditSheetListContentSubView::initWithEditSheetView(editSheetView, contentView);
    // Created after the base initialisation, so a callback cannot arrive while the section is
    // still being set up. Without a medium it exists but is given nothing to observe.
    mediaWatch_ = std::make_unique<BaseEditSheetListContentSubViewObjectsChangeObserver>(
        this, [this](const QVariant&, const QString&) { updateMediaRelationsArray(); });
    if (baseMedia_) mediaWatch_->setObjectsToObserve({Platform::toVariant(baseMedia_)}, {relationsKey});
    // Fills the rows for the first time without waiting for a change to be observed.
    updateMediaRelationsArray();
}

void SharedEditSheetContentSubView_MediaRelations::updateMediaRelationsArray()
{
    // The will/did pair encloses the whole refresh so that whatever shows the badge reads the
    // count again; the two calls must stay balanced with the same key.
    willChangeValueForKey(QStringLiteral("countDisplayString"));
    // A missing or deleted medium yields an empty list, so the rows disappear instead of being
    // read from a dead object.
    mediaRelationsArray_ = baseMedia_ && !baseMedia_->isDeleted() ? baseMedia_->mediaContainerRelations()
                                                                   : QList<MediaRelationRef>();
    // Must follow the assignment, because the row count and the row objects are both read from the
    // array.
    reloadData();
    didChangeValueForKey(QStringLiteral("countDisplayString"));
}

void SharedEditSheetContentSubView_MediaRelations::contentSubViewWillBeRemoved()
{
    BaseEditSheetListContentSubView::contentSubViewWillBeRemoved();
    if (mediaWatch_) {
        // The target is cleared before flushing, so nothing that flushing sets off can reach a
        // section being taken down. The reset makes a second call, and the destructor, skip this
        // step.
        mediaWatch_->setTarget(nullptr);
        mediaWatch_->flushObservedObjects();
        mediaWatch_.reset();
    }
}

QString SharedEditSheetContentSubView_MediaRelations::title() const
{
    return SharedEditSheetContentSubView_MediaRelationsDetail::text("_SharedEditSheetContentSubView_MediaRelations_Title");
}

QString SharedEditSheetContentSubView_MediaRelations::countDisplayString() const
{
    using namespace SharedEditSheetContentSubView_MediaRelationsDetail;
    // Counted in the model and not in mediaRelationsArray_, which is still empty while the base
    // class builds the title strip. Three relations give "3"; none gives an empty string rather
    // than "0".
    const qint64 count = baseMedia_ && !baseMedia_->isDeleted() ? baseMedia_->countForKey(relationsKey) : 0;
    return count < 1 ? QString() : Platform::format(QStringLiteral("%d"), count);
}

void SharedEditSheetContentSubView_MediaRelations::buildButtons()
{
    BaseEditSheetListContentSubView::buildButtons();
    // The action is looked up by name, so this string has to change together with the
    // addObjectToMedia method.
    addStandardButton(SharedSectionTexts::sectionText("_AddNewObjectToMediaButton"), QStringLiteral("addObjectToMedia:"));
}

Platform::ManagedObjectContext* SharedEditSheetContentSubView_MediaRelations::managedObjectContext() const
{
    // Null without a medium; the add action and its commit handler both test for that.
    return baseMedia_ ? baseMedia_->managedObjectContext() : nullptr;
}

// ---------------------------------------------------------------- data source

QVariant SharedEditSheetContentSubView_MediaRelations::representedObjectForRow(qint64 row) const
{
    // Valid rows run from 0 to size - 1; anything else gets an invalid variant instead of an
    // out-of-range list access.
    if (row < 0 || row >= mediaRelationsArray_.size()) return QVariant();
    return Platform::toVariant(mediaRelationsArray_.at(row));
}

QString SharedEditSheetContentSubView_MediaRelations::controlClassForRowWithRepresentedObject(const QVariant&,
                                                                                            qint64 column) const
{
    switch (column) {
    case 0: return QStringLiteral("EditSheetListImageControl");
    case 1: return QStringLiteral("EditSheetListLabelControl");
    // Has to agree with numberOfColumns, the cell values, the widths and the headers, which all
    // depend on the same flag.
    case 2: return canAssignRegions_ ? QStringLiteral("EditSheetListCheckboxControl") : QString();
    default: return QString();
    }
}

QVariant SharedEditSheetContentSubView_MediaRelations::valueForRowWithRepresentedObject(const QVariant& object,
                                                                                      qint64 column) const
{
    using namespace SharedEditSheetContentSubView_MediaRelationsDetail;
    const MediaRelation* relation = relationOf(object);
    // A relation may have no record, so the icon and description cases below test the record and
    // fall back to an empty cell.
    const BaseObjectRef record = relation ? relation->mediaContainer() : BaseObjectRef();
    switch (column) {
    case 0: {
        const QString icon = record ? record->objectIcon() : QString();
        return icon.isEmpty() ? QVariant() : QVariant(Platform::Images::imageNamed(icon));
    }
    case 1: return record ? record->objectDescription() : QString();
    // The check mark belongs to the relation, not the record, so one record can differ from one
    // picture to the next.
    case 2: return canAssignRegions_ && relation ? QVariant(relation->hasMediaRelationAssignment()) : QVariant();
    default: return QVariant();
    }
}

void SharedEditSheetContentSubView_MediaRelations::setValueOfRowWithRepresentedObject(const QVariant& value,
                                                                                     const QVariant& object,
                                                                                     qint64 column)
{
    using namespace SharedEditSheetContentSubView_MediaRelationsDetail;
    MediaRelation* relation = relationOf(object);
    // Icon and description are read-only, and a deleted relation may still be held by a row that
    // has not been reloaded, so such edits are dropped.
    if (column != 2 || !canAssignRegions_ || !relation || relation->isDeleted()) return;
    relation->setHasMediaRelationAssignment(value.toBool());
}

float SharedEditSheetContentSubView_MediaRelations::columnWidthPercentageOfColumn(qint64 column, qint64 tableWidth) const
{
    // Widths are returned as fractions of the table, and the lower bound of 1 prevents a division
    // by zero before the table has a size.
    const float w = float(std::max<qint64>(tableWidth, 1));
    switch (column) {
    case 0: return 24.0f / w;
    // Takes what the fixed 24 and 48 point columns leave. For a picture at width 400 the shares
    // are 0.06, 0.82 and 0.12; without the check box column they are 0.06 and 0.94.
    case 1: return canAssignRegions_ ? 1.0f - 24.0f / w - 48.0f / w : 1.0f - 24.0f / w;
    case 2: return canAssignRegions_ ? 48.0f / w : 0.0f;
    default: return 0.0f;
    }
}

QImage SharedEditSheetContentSubView_MediaRelations::headerImageForColumn(qint64 column) const
{
    if (column == 0) return Platform::Images::imageNamed(QStringLiteral("PersonEventTableHeader"));
    if (column == 2 && canAssignRegions_)
        return Platform::Images::imageNamed(QStringLiteral("HasMediaRelationAssignmentTableHeader"));
    return QImage();
}

QString SharedEditSheetContentSubView_MediaRelations::headerTitleForColumn(qint64 column) const
{
    if (column == 1) return SharedEditSheetContentSubView_MediaRelationsDetail::commonText("_Common_Description");
    return QString();
}

QList<Platform::View*> SharedEditSheetContentSubView_MediaRelations::buttonsForRowWithRepresentedObject(
    const QVariant& object)
{
    using namespace SharedEditSheetContentSubView_MediaRelationsDetail;
    auto* menu = new Platform::Menu();
    // Each pair joins a title key to the name of the method that the item calls on this section.
    for (const auto& [key, action] : {std::pair{"_EditMediaRelationButton", "editMediaRelation:"},
                                      std::pair{"_RemoveMediaRelationButton", "removeMediaRelation:"}}) {
        Platform::MenuItem* item = menu->addItemWithTitle(text(key), QString::fromLatin1(action));
        item->setTarget(this);
        // Carries the relation to the action, where relationOfSender reads it back.
        item->setRepresentedObject(object);
    }
    auto* button = new ImagePopUpButton(QRectF(0, 0, 16, 16),
                                        Platform::Images::imageNamed(QStringLiteral("EditSheetOptionsButton"), QSizeF(16, 16)));
    button->setUserData(object);
    button->setMenu(menu);
    return {button};
}

// ---------------------------------------------------------------- actions

void SharedEditSheetContentSubView_MediaRelations::addObjectToMedia(QObject* sender)
{
    Platform::ManagedObjectContext* context = managedObjectContext();
    if (!context || !baseMedia_) return;
    auto* anchor = qobject_cast<Platform::View*>(sender);
    // A call without a sender, or from one that is not a view, attaches the picker to the section
    // itself.
    if (!anchor) anchor = this;
    BaseFloatingWidget::closeCurrentTopmostWidget();
    auto* widget = new ObjectSelectionWidget(context);
    widget->setEntityNameToFetch(QStringLiteral("MediaContainer"));
    // A medium is a media container too, but not one to show this medium.
    widget->setEntityNamesToExclude({QStringLiteral("MediaPicture"), QStringLiteral("MediaPDF"), QStringLiteral("MediaAudio"),
                                     QStringLiteral("MediaVideo"), QStringLiteral("MediaURL")});
    widget->setCommitTarget(this);
    widget->setCommitAction(QStringLiteral("addObjectToMediaWidgetDidCommit:"));
    widget->showAttachedToView(anchor, QSizeF(0, 0), Platform::RectEdge::MinY);
    // Gives up this method's hold once the picker is on screen, so the pointer is not to be used
    // after this line.
    widget->release();
}

void SharedEditSheetContentSubView_MediaRelations::addObjectToMediaWidgetDidCommit(QObject* widget)
{
    auto* picker = qobject_cast<ObjectSelectionWidget*>(widget);
    // The medium can be deleted while the picker is open, so it is checked again at commit time.
    if (!picker || !baseMedia_ || baseMedia_->isDeleted()) return;
    const QVariantList chosen = picker->selectedObjects();
    for (const QVariant& object : chosen) {
        auto* record = Platform::objectFromVariant<BaseObject>(object);
        // Skips a selected object that cannot hold media and carries on with the rest of the
        // selection.
        if (!record || !MediaContainer::isMediaContainer(record)) continue;
        MediaContainer::addMedia(record, baseMedia_.get());
    }
    // Pending model changes are processed first, so that the relations read next include the ones
    // just added.
    if (Platform::ManagedObjectContext* context = managedObjectContext()) context->processPendingChanges();
    updateMediaRelationsArray();
}

void SharedEditSheetContentSubView_MediaRelations::removeMediaRelation(QObject* sender)
{
    using namespace SharedEditSheetContentSubView_MediaRelationsDetail;
    MediaRelation* relation = relationOfSender(sender);
    if (!relation || relation->isDeleted() || !baseMedia_) return;
    // With two or more relations the medium stays attached elsewhere, so this one goes without a
    // question. With exactly one, control falls through to the alert.
    if (baseMedia_->countForKey(relationsKey) >= 2) {
        BaseObjectRef record = relation->mediaContainer();
        // There is no refresh here: the observer on the medium's relations updates the rows. A
        // missing record is logged the same way as a failed removal.
        if (!record || !MediaContainer::removeMediaRelation(record.get(), relation))
            Platform::log(QStringLiteral("Media relations section: the medium could not be removed from the record."));
        return;
    }
    // The last record: removing the medium from it deletes the medium.
    BaseFloatingWidget::closeCurrentTopmostWidget();
    auto* alert = new AlertBoxWidget(200);
    alert->setAlertTextHeadline(text("_SharedEditSheetContentSubView_MediaRelations_LastRelationHeadline"));
    alert->setAlertTextString(text("_SharedEditSheetContentSubView_MediaRelations_LastRelationMessage"));
    // The tags identify the buttons in removeMediaRelationAlertDidCommit, where only 0 goes ahead
    // with the deletion.
    alert->addButtonWithTitle(commonText("_Common_OKButton"), 0);
    alert->addButtonWithTitle(commonText("_Common_CancelButton"), 1);
    alert->BaseFloatingWidget::setUserData(Platform::toVariant(Platform::ManagedObjectRef(relation)));
    alert->setCommitTarget(this);
    alert->setCommitAction(QStringLiteral("removeMediaRelationAlertDidCommit:"));
    alert->showAttachedToView(this, QSizeF(0, 0), Platform::RectEdge::MinY);
    alert->release();
}

void SharedEditSheetContentSubView_MediaRelations::removeMediaRelationAlertDidCommit(QObject* widget)
{
    auto* alert = qobject_cast<AlertBoxWidget*>(widget);
    // Cancel, or any result other than tag 0, leaves the medium and its last relation untouched.
    if (!alert || alert->lastButtonClickedTag() != 0) return;
    // Kept alive here: deleting it lets go of the page's reference.
    const BaseMediaRef media = baseMedia_;
    Platform::ManagedObjectContext* context = media ? media->managedObjectContext() : nullptr;
    if (!media || media->isDeleted() || !context) return;
    context->deleteObject(media.get());
    // Reported after the deletion, with the local reference still holding the object so that the
    // sheet can tell which root object went.
    if (EditSheetView* sheet = editSheetView()) sheet->didDeleteCurrentRootObject(Platform::toVariant(media));
}

void SharedEditSheetContentSubView_MediaRelations::editMediaRelation(QObject* sender)
{
    using namespace SharedEditSheetContentSubView_MediaRelationsDetail;
    const MediaRelation* relation = relationOfSender(sender);
    const BaseObjectRef record = relation ? relation->mediaContainer() : BaseObjectRef();
    // Opens the record at the other end of the relation, not the relation itself; without a record
    // or a sheet nothing happens.
    if (record && editSheetView()) editSheetView()->requestEditForObject(Platform::toVariant(record));
}

#include "moc_SharedEditSheetContentSubView_MediaRelations.cpp"
