/*
 * Shows the source relations of one source as list rows and turns clicks in cells, row menus and
 * the title strip into changes of the model. The actions do not touch the list themselves: they
 * write to the model, a watch notices the change and calls updateSourceObjects, which reads the
 * relations again and reloads. initWithEditSheetView has to run first, since it sets source_ and
 * makes both watches, and contentSubViewWillBeRemoved takes the watches away again. Rows travel as
 * variants holding the citation, and the code that reads or edits one first passes it through
 * citationOf, so a citation deleted in the meantime gives blank cells and actions without effect.
 */
#include "Classes/FunctionPanes/Edit/SourceObjectsContentView_SourceObjectsContentView.h"

#include "Classes/EditSheet/BaseEditSheetListContentSubViewObjectsChangeObserver.h"
#include "Classes/EditSheet/EditSheetListControls.h"
#include "Classes/EditSheet/EditSheetView.h"
#include "Classes/EditSheet/EditSheetViewContentView.h"
#include "Classes/Foundation/AquaSelectionTableView.h"
#include "Classes/Foundation/BaseFloatingWidget.h"
#include "Classes/Foundation/ImagePopUpButtons.h"
#include "Classes/Foundation/PreferenceSavingArrayController.h"
#include "Classes/SharedSubViews/NotesWidget.h"
#include "Classes/SharedSubViews/ObjectSelectionWidget.h"
#include "Classes/SharedSubViews/SourceRelationCertaintySettingsWidget.h"
#include "OrvantaCore/Model/BaseObject.h"
#include "OrvantaCore/Model/ContextAdditions.h"
#include "Platform/Base/Format.h"
#include "Platform/Base/Localization.h"
#include "Platform/Base/Log.h"
#include "Platform/Base/UndoManager.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Images.h"
#include "Platform/UI/Menu.h"
#include "Platform/UI/ObjectController.h"
#include "Platform/UI/Sound.h"

#include <algorithm>

namespace SourceObjectsContentView_SourceObjectsContentViewDetail {

using Section = SourceObjectsContentView_SourceObjectsContentView;

const QString sourceRelationsKey = QStringLiteral("sourceRelations");
const QString notesKey = QStringLiteral("notes");
// One key for each column whose text belongs to the citation itself (2, 3 and 4). A new column
// showing another property of the citation needs its key here too, or a change of that property
// would not refresh the list.
const QStringList citationKeys = {QStringLiteral("page"), notesKey, QStringLiteral("localizedCertaintyDescription")};

// Looks in the section's own strings table. sectionsText and commonText below read two shared
// tables, so a key has to go to the helper whose table holds it.
QString text(const char* key) { return Platform::localizedString(QString::fromLatin1(key), Section::StringsTable); }

QString sectionsText(const char* key)
{
    return Platform::localizedString(QString::fromLatin1(key), QStringLiteral("SharedEditSheetContentSubViews"));
}

QString commonText(const char* key)
{
    return Platform::localizedString(QString::fromLatin1(key), QStringLiteral("CoreCommon"), QStringLiteral("OrvantaCore"));
}

// A deleted citation counts as none, so callers need just one null test. The result is a borrowed
// pointer, meant for use at once and not for keeping.
SourceRelation* citationOf(const QVariant& object)
{
    SourceRelation* citation = Platform::objectFromVariant<SourceRelation>(object);
    return citation && !citation->isDeleted() ? citation : nullptr;
}

// The record citing the source; null when it is gone.
BaseObject* citingRecordOf(const SourceRelation* citation)
{
    // A null citation and a citation without a container both end as a null pointer here, as does
    // a container that is no BaseObject, so callers may chain this onto citationOf without a test
    // in between.
    auto* record = citation ? dynamic_cast<BaseObject*>(citation->sourceContainer().get()) : nullptr;
    return record && !record->isDeleted() ? record : nullptr;
}

bool isSourceContainer(const Platform::ManagedObject* object, Platform::ManagedObjectContext& context)
{
    // The test goes by the entity in the context's model, not by the C++ class, so records of
    // entities derived from SourceContainer pass. A null object, one without an entity, or a model
    // lacking the entity gives false.
    const Platform::EntityDescription* kind = context.entity(QStringLiteral("SourceContainer"));
    return object && object->entity() && kind && object->entity()->isKindOfEntity(kind);
}

// Opens a widget of the citation beside the clicked cell, after closing the
// one on top.
template <class Widget>
void openCitationWidget(SourceRelation* citation, QObject* sender)
{
    auto* anchor = qobject_cast<Platform::View*>(sender);
    // Tested before anything is closed: a click on a vanished citation, or a sender that is not a
    // view, leaves the widget now on top open.
    if (!citation || !anchor) return;
    BaseFloatingWidget::closeCurrentTopmostWidget();
    auto* widget = new Widget(citation);
    widget->showAttachedToView(anchor, QSizeF(0, 0), Platform::RectEdge::MinY);
    // Gives up the hold taken by new, after the widget has been shown. The pointer must not be
    // used past this line.
    widget->release();
}

} // namespace SourceObjectsContentView_SourceObjectsContentViewDetail

SourceObjectsContentView_SourceObjectsContentView::SourceObjectsContentView_SourceObjectsContentView() = default;

SourceObjectsContentView_SourceObjectsContentView::~SourceObjectsContentView_SourceObjectsContentView()
{
    // A section deleted without having been removed from its page must not be
    // called back by its watches.
    for (auto* watch : {sourcePropertyWatch_.get(), sourceRelationPropertyWatch_.get()})
        if (watch) watch->setTarget(nullptr);
}

void SourceObjectsContentView_SourceObjectsContentView::initWithEditSheetView(EditSheetView* editSheetView,
                                                                              EditSheetViewContentView* contentView)
{
    using namespace SourceObjectsContentView_SourceObjectsContentViewDetail;
    // Taken first: the base builds the title strip, whose badge counts the citations.
    if (contentView) source_ = Platform::Ref<Source>(Platform::objectFromVariant<Source>(contentView->rootObject()));
    // The lambda holds a bare this, which is why both the removal and the destructor detach the
    // watches before the section goes.
    auto refresh = [this](const QVariant&, const QString&) { updateSourceObjects(); };
    sourcePropertyWatch_ = std::make_unique<BaseEditSheetListContentSubViewObjectsChangeObserver>(this, refresh);
    // Without a source the watch is still made but observes nothing, and the section stays an
    // empty list.
    if (source_) sourcePropertyWatch_->setObjectsToObserve({Platform::toVariant(source_)}, {sourceRelationsKey});
    sourceRelationPropertyWatch_ = std::make_unique<BaseEditSheetListContentSubViewObjectsChangeObserver>(this, refresh);
    BaseEditSheetListContentSubView::initWithEditSheetView(editSheetView, contentView);
    // Up to here sourceRelationsArray_ is empty, so a count text read while the base was building
    // is empty as well. The change notice sent by this call brings the real number.
    updateSourceObjects();
}

void SourceObjectsContentView_SourceObjectsContentView::updateSourceObjects()
{
    using namespace SourceObjectsContentView_SourceObjectsContentViewDetail;
    // Pairs with didChangeValueForKey at the end. The array is replaced between the two, so
    // observers can see the old and the new count; an early return in between would leave the
    // notice unbalanced.
    willChangeValueForKey(QStringLiteral("countDisplayString"));
    // Lets go of the former citations before the array is replaced, so that none that has left the
    // source stays observed.
    if (sourceRelationPropertyWatch_) sourceRelationPropertyWatch_->flushObservedObjects();
    // A deleted source is not asked for its relations; it counts as one without any.
    sourceRelationsArray_ = source_ && !source_->isDeleted() ? source_->sourceRelations() : QList<Platform::ManagedObjectRef>();
    if (sourceRelationPropertyWatch_) {
        QVariantList citations;
        for (const Platform::ManagedObjectRef& citation : sourceRelationsArray_) citations.append(Platform::toVariant(citation));
        sourceRelationPropertyWatch_->setObjectsToObserve(citations, citationKeys);
    }
    // Has to follow the new array, because the row count and the row objects are both read from it
    // during a reload.
    reloadData();
    didChangeValueForKey(QStringLiteral("countDisplayString"));
}

void SourceObjectsContentView_SourceObjectsContentView::contentSubViewWillBeRemoved()
{
    BaseEditSheetListContentSubView::contentSubViewWillBeRemoved();
    for (auto* watch : {sourcePropertyWatch_.get(), sourceRelationPropertyWatch_.get()}) {
        if (!watch) continue;
        // Detached before the flush, so that nothing the flush may set off can call back into a
        // section on its way out.
        watch->setTarget(nullptr);
        watch->flushObservedObjects();
    }
    // updateSourceObjects tests for a missing relation watch, so a late call still refreshes the
    // array without observing anything.
    sourcePropertyWatch_.reset();
    sourceRelationPropertyWatch_.reset();
}

QString SourceObjectsContentView_SourceObjectsContentView::title() const
{
    return SourceObjectsContentView_SourceObjectsContentViewDetail::text("_SourceObjectsContentViewTitle");
}

QString SourceObjectsContentView_SourceObjectsContentView::countDisplayString() const
{
    return sourceRelationsArray_.isEmpty() ? QString()
                                           : Platform::format(QStringLiteral("%d"), qint64(sourceRelationsArray_.size()));
}

QString SourceObjectsContentView_SourceObjectsContentView::placeholderStringForEmptyList() const
{
    return SourceObjectsContentView_SourceObjectsContentViewDetail::text("_NoSourceObjectsFound");
}

void SourceObjectsContentView_SourceObjectsContentView::buildButtons()
{
    BaseEditSheetListContentSubView::buildButtons();
    addButton_ = addStandardButton(SourceObjectsContentView_SourceObjectsContentViewDetail::text("_AddNewObjectToSourceButton"),
                                   QStringLiteral("addObjectToSource:"));
}

Platform::ManagedObjectContext* SourceObjectsContentView_SourceObjectsContentView::managedObjectContext() const
{
    return source_ ? source_->managedObjectContext() : nullptr;
}

// ---------------------------------------------------------------- data source

QVariant SourceObjectsContentView_SourceObjectsContentView::representedObjectForRow(qint64 row) const
{
    // Guards against a row asked for after the list has shrunk: with 3 citations, rows 0 to 2
    // answer and row 3 gives an empty variant.
    if (row < 0 || row >= sourceRelationsArray_.size()) return QVariant();
    return Platform::toVariant(sourceRelationsArray_.at(row));
}

QVariant SourceObjectsContentView_SourceObjectsContentView::valueForRowWithRepresentedObject(const QVariant& object,
                                                                                             qint64 column) const
{
    using namespace SourceObjectsContentView_SourceObjectsContentViewDetail;
    const SourceRelation* citation = citationOf(object);
    if (!citation) return QVariant();
    // May be null while the citation still exists. Then only the icon and the description are
    // blank; page, notes count and assessment come from the citation and are shown as usual.
    const BaseObject* record = citingRecordOf(citation);
    switch (column) {
    case 0: {
        const QString icon = record ? record->objectIcon() : QString();
        return icon.isEmpty() ? QVariant() : QVariant(Platform::Images::imageNamed(icon));
    }
    case 1: return record ? record->objectDescription() : QString();
    case 2: return citation->page();
    case 3: return citation->localizedNotesCountString();
    case 4: return citation->localizedCertaintyDescription();
    default: return QVariant();
    }
}

void SourceObjectsContentView_SourceObjectsContentView::setValueOfRowWithRepresentedObject(const QVariant& value,
                                                                                           const QVariant& object,
                                                                                           qint64 column)
{
    // Column 2 is also the one column given a text field in
    // controlClassForRowWithRepresentedObject; the two places have to agree.
    if (column != 2) return;
    SourceRelation* citation = SourceObjectsContentView_SourceObjectsContentViewDetail::citationOf(object);
    // Equal text is not written, so ending an edit without a change neither touches the model nor
    // sets off the watch on "page". Qt treats a null and an empty string as equal, so a field left
    // blank on a citation without a page writes nothing.
    if (citation && citation->page() != value.toString()) citation->setPage(value.toString());
}

QVariant SourceObjectsContentView_SourceObjectsContentView::sortingValueForRowWithRepresentedObject(const QVariant& object,
                                                                                                    qint64 column) const
{
    using namespace SourceObjectsContentView_SourceObjectsContentViewDetail;
    // The text says "3 notes"; as text "10 notes" would sort before "2 notes".
    if (column == 3) {
        const SourceRelation* citation = citationOf(object);
        return citation ? QVariant(citation->countForKey(notesKey)) : QVariant();
    }
    return BaseEditSheetListContentSubView::sortingValueForRowWithRepresentedObject(object, column);
}

QString SourceObjectsContentView_SourceObjectsContentView::controlClassForRowWithRepresentedObject(const QVariant&,
                                                                                                   qint64 column) const
{
    // Columns 3 and 4 must stay label controls: configureControl and reconfigureControl cast to
    // that class and skip anything else, so another class would lose its click action and grey
    // colouring.
    switch (column) {
    case 0: return QStringLiteral("EditSheetListImageControl");
    case 1:
    case 3:
    case 4: return QStringLiteral("EditSheetListLabelControl");
    case 2: return QStringLiteral("EditSheetListTextFieldControl");
    default: return QString();
    }
}

void SourceObjectsContentView_SourceObjectsContentView::configureControl(BaseEditSheetListControl* control,
                                                                         const QVariant&, qint64 column)
{
    // Sets what is the same in each row, which is why the row object is ignored. What depends on
    // the citation is set in reconfigureControl.
    auto* label = qobject_cast<EditSheetListLabelControl*>(control);
    if (!label) return;
    if (column == 3) {
        label->setTarget(this);
        // The method is named by a string, so the compiler will not notice when it is renamed. The
        // clicked row is not stored here; the action finds it from its sender through
        // rowObjectOfSender.
        label->setAction(QStringLiteral("openSourceRelationNotesWidget:"));
    } else if (column == 4) {
        label->setTarget(this);
        label->setAction(QStringLiteral("openSourceQualitySettingsWidget:"));
    }
    if (column == 1 || column == 4) {
        label->setLineBreakMode(Platform::LineBreakMode::WordWrapping);
        // A longer text wraps onto more lines, so the row grows with it.
        label->setIsMultilineAware(true);
    }
}

void SourceObjectsContentView_SourceObjectsContentView::reconfigureControl(BaseEditSheetListControl* control,
                                                                           const QVariant& object, qint64 column)
{
    auto* label = qobject_cast<EditSheetListLabelControl*>(control);
    const SourceRelation* citation = SourceObjectsContentView_SourceObjectsContentViewDetail::citationOf(object);
    if (!label || !citation) return;
    // Set to true or false on each call rather than only switched on, so a cell loses its grey
    // once a note is added and regains it when the last one goes.
    if (column == 3) label->setHasPlaceholderColoring(!citation->hasNote());
    else if (column == 4) label->setHasPlaceholderColoring(citation->valueToSortByCertainty() <= 0);
}

float SourceObjectsContentView_SourceObjectsContentView::columnWidthPercentageOfColumn(qint64 column, qint64 tableWidth) const
{
    // The icon column is a fixed 24 wide and the description column gives up that share, so the
    // five fractions add up to 1. For a width of 480 they are 0.05, 0.45, 0.1, 0.2 and 0.2. The
    // lower bound of 1 avoids a division by zero for a table not yet laid out.
    const float w = float(std::max<qint64>(tableWidth, 1));
    switch (column) {
    case 0: return 24.0f / w;
    case 1: return 0.5f - 24.0f / w;
    case 2: return 0.1f;
    case 3:
    case 4: return 0.2f;
    default: return 0.0f;
    }
}

QString SourceObjectsContentView_SourceObjectsContentView::headerTitleForColumn(qint64 column) const
{
    using namespace SourceObjectsContentView_SourceObjectsContentViewDetail;
    // Column 0 falls to the default and has no text, since headerImageForColumn gives it a picture
    // instead.
    switch (column) {
    case 1: return commonText("_Common_Description");
    case 2: return commonText("_Common_Page");
    case 3: return sectionsText("_SharedEditSheetContentSubView_SourcesContentView_CitationNotesHeader");
    case 4: return sectionsText("_SharedEditSheetContentSubView_SourcesContentView_CitationQualityHeader");
    default: return QString();
    }
}

QImage SourceObjectsContentView_SourceObjectsContentView::headerImageForColumn(qint64 column) const
{
    return column == 0 ? Platform::Images::imageNamed(QStringLiteral("PersonEventTableHeader")) : QImage();
}

QList<Platform::View*> SourceObjectsContentView_SourceObjectsContentView::buttonsForRowWithRepresentedObject(const QVariant& object)
{
    using namespace SourceObjectsContentView_SourceObjectsContentViewDetail;
    const SourceRelation* citation = citationOf(object);
    if (!citation) return {};
    auto* menu = new Platform::Menu();
    Platform::MenuItem* edit = menu->addItemWithTitle(text("_EditEntryButton"), QStringLiteral("edit:"));
    edit->setTarget(this);
    // Taken while the menu is being built and not tested for deletion. edit() makes that test when
    // the item is chosen, as the record may go in between.
    edit->setRepresentedObject(Platform::toVariant(citation->sourceContainer()));
    Platform::MenuItem* remove = menu->addItemWithTitle(text("_RemoveEntryButton"), QStringLiteral("remove:"));
    remove->setTarget(this);
    // Passes on the row's own variant, so remove() can look the citation up again and notice that
    // it has been deleted meanwhile.
    remove->setRepresentedObject(object);
    auto* button = new ImagePopUpButton(QRectF(0, 0, 16, 16),
                                        Platform::Images::imageNamed(QStringLiteral("EditSheetOptionsButton"), QSizeF(16, 16)));
    button->setUserData(object);
    button->setMenu(menu);
    return {button};
}

void SourceObjectsContentView_SourceObjectsContentView::rowWithRepresentedObjectHasBeenDoubleClicked(const QVariant& object)
{
    using namespace SourceObjectsContentView_SourceObjectsContentViewDetail;
    // A deleted citation gives null from citationOf and then null from citingRecordOf, so a double
    // click on such a row does nothing.
    BaseObject* record = citingRecordOf(citationOf(object));
    if (record && editSheetView()) editSheetView()->requestEditForObject(Platform::toVariant(Platform::ManagedObjectRef(record)));
}

// ---------------------------------------------------------------- actions

void SourceObjectsContentView_SourceObjectsContentView::edit(QObject* sender)
{
    auto* item = qobject_cast<Platform::MenuItem*>(sender);
    // A sender that is not a menu item has no record to offer and ends as null, the same as an
    // item without one.
    auto* record = item ? Platform::objectFromVariant<BaseObject>(item->representedObject()) : nullptr;
    if (record && !record->isDeleted() && editSheetView())
        editSheetView()->requestEditForObject(Platform::toVariant(Platform::ManagedObjectRef(record)));
}

void SourceObjectsContentView_SourceObjectsContentView::remove(QObject* sender)
{
    SourceRelation* citation = SourceObjectsContentView_SourceObjectsContentViewDetail::citationOf(rowObjectOfSender(sender));
    Platform::ManagedObjectContext* context = source_ ? source_->managedObjectContext() : nullptr;
    // Tested before the undo grouping is opened, so a choice made on a vanished row opens no group
    // for nothing.
    if (!citation || !context) return;
    // No question: only the link goes, and undo brings it back whole.
    Platform::UndoGrouping group(context);
    // There is no reload on success: the source's relations change and the watch on them refreshes
    // the list. A failure is logged and answered with a beep.
    if (!ContextAdditions::removeSourceRelation(*context, citation)) {
        Platform::log(QStringLiteral("Citing records section: removeSourceRelation failed; the list is left as it was."));
        Platform::beep();
    }
}

void SourceObjectsContentView_SourceObjectsContentView::openSourceRelationNotesWidget(QObject* sender)
{
    using namespace SourceObjectsContentView_SourceObjectsContentViewDetail;
    openCitationWidget<NotesWidget>(citationOf(rowObjectOfSender(sender)), sender);
}

void SourceObjectsContentView_SourceObjectsContentView::openSourceQualitySettingsWidget(QObject* sender)
{
    using namespace SourceObjectsContentView_SourceObjectsContentViewDetail;
    openCitationWidget<SourceRelationCertaintySettingsWidget>(citationOf(rowObjectOfSender(sender)), sender);
}

void SourceObjectsContentView_SourceObjectsContentView::addObjectToSource(QObject* sender)
{
    Platform::ManagedObjectContext* context = managedObjectContext();
    if (!context || !source_ || source_->isDeleted()) return;
    auto* anchor = qobject_cast<Platform::View*>(sender);
    // A call without a view as sender still needs a place for the picker: the add button, or the
    // section itself while there is no button. The cast gives both branches of the conditional the
    // common type View.
    if (!anchor) anchor = addButton_ ? static_cast<Platform::View*>(addButton_.data()) : this;
    BaseFloatingWidget::closeCurrentTopmostWidget();
    auto* widget = new ObjectSelectionWidget(context);
    // Every kind of record that can cite a source.
    widget->setEntityNameToFetch(QStringLiteral("SourceContainer"));
    widget->setCommitTarget(this);
    // The choice arrives later, through this method name with the picker as its argument. Nothing
    // is cited before that.
    widget->setCommitAction(QStringLiteral("addObjectToSourceWidgetDidCommit:"));
    widget->showAttachedToView(anchor, QSizeF(0, 0), Platform::RectEdge::MinY);
    widget->release();
}

void SourceObjectsContentView_SourceObjectsContentView::addObjectToSourceWidgetDidCommit(QObject* widget)
{
    using namespace SourceObjectsContentView_SourceObjectsContentViewDetail;
    auto* picker = qobject_cast<ObjectSelectionWidget*>(widget);
    // The source is tested again because it may have been deleted while the picker was open.
    if (!picker || !source_ || source_->isDeleted()) return;
    Platform::ManagedObjectContext* context = source_->managedObjectContext();
    if (!context) return;
    // A copy: citing may change what the picker lists.
    const QVariantList chosen = picker->selectedObjects();
    // Lives until the end of the method and so encloses the whole loop: three records chosen make
    // one undo step, not three.
    Platform::UndoGrouping group(context);
    for (const QVariant& object : chosen) {
        auto* record = Platform::objectFromVariant<Platform::ManagedObject>(object);
        // A chosen object of another kind, or a null one, is skipped and the rest of the pick is
        // still added.
        if (isSourceContainer(record, *context)) source_->addObjectToSource(record);
    }
}

#include "moc_SourceObjectsContentView_SourceObjectsContentView.cpp"
