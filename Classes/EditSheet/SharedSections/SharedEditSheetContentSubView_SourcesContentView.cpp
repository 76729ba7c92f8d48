/*
 * Lists the citations of one object, the root object of the edit sheet's content view, in a
 * six-column table and offers actions to add, edit, remove, copy and paste them. updateSources()
 * reads the citations into allSourceRelations_, the table asks for them row by row, and the cell
 * methods turn the row's object back into a citation and its source. Two watches, one on the
 * object's list and one on the citations' own values, call updateSources() again. The actions
 * therefore change the model and leave the reloading to the watches. The watches must exist before
 * the first updateSources() and be cut off before the section goes away.
 */
#include "Classes/EditSheet/SharedSections/SharedEditSheetContentSubView_SourcesContentView.h"

#include "Classes/EditSheet/BaseEditSheetBorderBarView.h"
#include "Classes/EditSheet/BaseEditSheetListContentSubViewObjectsChangeObserver.h"
#include "Classes/EditSheet/EditSheetListControls.h"
#include "Classes/EditSheet/EditSheetView.h"
#include "Classes/EditSheet/EditSheetViewContentView.h"
#include "Classes/EditSheet/SharedSections/SharedSectionTexts.h"
#include "Classes/Foundation/AquaSelectionTableView.h"
#include "Classes/Foundation/BaseFloatingWidget.h"
#include "Classes/Foundation/ImagePopUpButtons.h"
#include "Classes/Foundation/PreferenceSavingArrayController.h"
#include "Classes/SharedSubViews/NotesWidget.h"
#include "Classes/SharedSubViews/SelectLabelsWidget.h"
#include "Classes/SharedSubViews/SourceRelationCertaintySettingsWidget.h"
#include "Classes/SharedSubViews/SourceSelectionWidget.h"
#include "OrvantaCore/Model/BaseObject.h"
#include "OrvantaCore/Model/ContextAdditions.h"
#include "OrvantaCore/Model/Source.h"
#include "Platform/Base/Format.h"
#include "Platform/Base/Localization.h"
#include "Platform/Base/Log.h"
#include "Platform/Base/Pasteboard.h"
#include "Platform/Base/UserDefaults.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "Platform/UI/Alert.h"
#include "Platform/UI/ArrayController.h"
#include "Platform/UI/Images.h"
#include "Platform/UI/Menu.h"
#include "Platform/UI/MultiLineTextField.h"
#include "Platform/UI/ObjectController.h"
#include "Platform/UI/PopUpButton.h"
#include "Platform/UI/Popover.h"
#include "Platform/UI/Sound.h"
#include "Platform/UI/TextField.h"
#include "Platform/UI/Window.h"

#include <QDateTime>

#include <algorithm>

namespace SharedEditSheetContentSubView_SourcesContentViewDetail {

using Section = SharedEditSheetContentSubView_SourcesContentView;

// The same key serves the first watch, the reading of the list and the count in the title, so the
// three stay in step.
const QString sourceRelationsKey = QStringLiteral("sourceRelations");
// Key paths watched on the listed citations, in the order of columns 0 to 5. The "source." paths
// reach through to the cited source, so a new title or label set there also refreshes this list. A
// column that shows a further value needs its path added here, or it goes stale.
const QStringList citationKeys = {QStringLiteral("source.labels"), QStringLiteral("source.media"),
                                  QStringLiteral("source.title"),  QStringLiteral("page"),
                                  QStringLiteral("notes"),         QStringLiteral("localizedCertaintyDescription")};

inline QString text(const char* key)
{
    return SharedSectionTexts::sectionText(key);
}

using SharedSectionTexts::commonText;

// Callers test the result for null before using it.
SourceRelation* citationOf(const QVariant& object)
{
    return Platform::objectFromVariant<SourceRelation>(object);
}

// Null for a null citation, for one without a source, and for a source object of another class.
// Callers can therefore pass an unchecked citation and test just the result. The source comes back
// writable even from a const citation.
Source* sourceOf(const SourceRelation* citation)
{
    return citation ? dynamic_cast<Source*>(citation->source().get()) : nullptr;
}

// A record's mark given by image name (null or empty: none) as the image the
// image cell shows.
QVariant markImage(const QVariant& imageName)
{
    // A null variant converts to an empty string, so one test covers both cases.
    const QString name = imageName.toString();
    return name.isEmpty() ? QVariant() : QVariant(Platform::Images::imageNamed(name));
}

// Citations travel on the general pasteboard, so that one copied in one tree
// can be pasted into another open tree.
Platform::Pasteboard& pasteboard()
{
    return Platform::Pasteboard::generalPasteboard();
}

// The represented object is how an entry tells its action what it is about: the row's citation in
// a row menu, or the view to attach a widget to in the add menu. citationOfSender() and
// viewOfSender() read it back.
Platform::MenuItem* addItem(Platform::Menu* menu, const char* key, const QString& action, QObject* target,
                            const QVariant& representedObject = QVariant())
{
    Platform::MenuItem* item = menu->addItemWithTitle(text(key), action);
    // An entry with an empty action, such as the title of the add menu, gets no target either.
    if (!action.isEmpty()) item->setTarget(target);
    item->setRepresentedObject(representedObject);
    return item;
}

} // namespace SharedEditSheetContentSubView_SourcesContentViewDetail

SharedEditSheetContentSubView_SourcesContentView::SharedEditSheetContentSubView_SourcesContentView() = default;

// After an ordinary removal both watches are already reset, and the loop finds nothing to do.
SharedEditSheetContentSubView_SourcesContentView::~SharedEditSheetContentSubView_SourcesContentView()
{
    // A section deleted without having been removed from its page must not be
    // called back by its watches.
    for (auto* watch : {objectForSourcesPropertyWatch_.get(), sourceRelationPropertyWatch_.get()})
        if (watch) watch->setTarget(nullptr);
}

void SharedEditSheetContentSubView_SourcesContentView::initWithEditSheetView(EditSheetView* editSheetView,
                                                                             EditSheetViewContentView* contentView)
{
    using namespace SharedEditSheetContentSubView_SourcesContentViewDetail;
    // The base builds the buttons (the add pull-down) before the fields below are set.
    BaseEditSheetListContentSubView::initWithEditSheetView(editSheetView, contentView);
    // Without a content view or a root object the section stays usable but empty: the list has no
    // rows, the count is blank and the add actions return at once.
    if (contentView)
        objectForSources_ = Platform::ManagedObjectRef(Platform::objectFromVariant<Platform::ManagedObject>(contentView->rootObject()));
    // The callback holds a bare pointer to this section, which is why teardown clears the watches'
    // target first.
    auto refresh = [this](const QVariant&, const QString&) { updateSources(); };
    // This watch follows the object's list, so it notices citations that are added or taken away;
    // the next one follows values inside the citations. Both run the same refresh.
    objectForSourcesPropertyWatch_ = std::make_unique<BaseEditSheetListContentSubViewObjectsChangeObserver>(this, refresh);
    sourceRelationPropertyWatch_ = std::make_unique<BaseEditSheetListContentSubViewObjectsChangeObserver>(this, refresh);
    // The object stays the same for the section's life, so this watch is set up once. The citation
    // watch is set up anew in updateSources(), because its objects change with the list.
    if (objectForSources_)
        objectForSourcesPropertyWatch_->setObjectsToObserve({Platform::toVariant(objectForSources_)}, {sourceRelationsKey});
    // Comes after both watches are made: updateSources() skips the citation watch when there is
    // none, and edits to the citations would then go unnoticed.
    updateSources();
}

void SharedEditSheetContentSubView_SourcesContentView::updateSources()
{
    using namespace SharedEditSheetContentSubView_SourcesContentViewDetail;
    // The count text is computed on request and not stored, so its observers have to be told by
    // hand. The call pairs with didChangeValueForKey at the end, and no return may be put between
    // the two.
    willChangeValueForKey(QStringLiteral("countDisplayString"));
    // The previous citations are let go before the list is read again, so one that has left the
    // list is not watched any longer.
    if (sourceRelationPropertyWatch_) sourceRelationPropertyWatch_->flushObservedObjects();
    allSourceRelations_ = objectForSources_ ? objectForSources_->objectsForKey(sourceRelationsKey)
                                            : QList<Platform::ManagedObjectRef>();
    // Without a watch the list is still read and shown.
    if (sourceRelationPropertyWatch_) {
        QVariantList citations;
        for (const Platform::ManagedObjectRef& citation : allSourceRelations_) citations.append(Platform::toVariant(citation));
        sourceRelationPropertyWatch_->setObjectsToObserve(citations, citationKeys);
    }
    // Must follow the assignment of allSourceRelations_, since the table fetches its rows from
    // that list by index.
    reloadData();
    didChangeValueForKey(QStringLiteral("countDisplayString"));
}

void SharedEditSheetContentSubView_SourcesContentView::contentSubViewWillBeRemoved()
{
    // The base class does its part while the watches still exist; they are taken down after it.
    BaseEditSheetListContentSubView::contentSubViewWillBeRemoved();
    for (auto* watch : {objectForSourcesPropertyWatch_.get(), sourceRelationPropertyWatch_.get()}) {
        if (!watch) continue;
        // The target is cleared before the flush, so nothing that happens during the flush can
        // call updateSources() on a section that is being removed.
        watch->setTarget(nullptr);
        watch->flushObservedObjects();
    }
    // Leaves null pointers behind, which both updateSources() and the destructor test for.
    objectForSourcesPropertyWatch_.reset();
    sourceRelationPropertyWatch_.reset();
}

// ---------------------------------------------------------------- data source

float SharedEditSheetContentSubView_SourcesContentView::columnWidthPercentageOfColumn(qint64 column,
                                                                                       qint64 tableWidth) const
{
    // A table not yet laid out can have width 0; counting it as 1 avoids a division by zero.
    const float w = float(std::max<qint64>(tableWidth, 1));
    // Widths are fractions of the table. The two mark columns and the page column have fixed
    // widths of 24, 24 and 50, written as fixed / w, and the title gives up exactly that much of
    // its 60 percent. At width 1000 this makes 0.024 + 0.024 + 0.502 + 0.05 + 0.2 + 0.2 = 1.
    // Change a fixed width in the title's term as well, or the sum is no longer 1.
    switch (column) {
    case 0:
    case 1: return 24.0f / w;
    case 2: return 0.6f - 48.0f / w - 50.0f / w;
    case 3: return 50.0f / w;
    case 4:
    case 5: return 0.2f;
    default: return BaseEditSheetListContentSubView::columnWidthPercentageOfColumn(column, tableWidth);
    }
}

QImage SharedEditSheetContentSubView_SourcesContentView::headerImageForColumn(qint64 column) const
{
    // The two narrow mark columns have a picture as header; the other four get their words from
    // headerTitleForColumn().
    if (column == 0) return Platform::Images::imageNamed(QStringLiteral("LabelTableHeader"));
    if (column == 1) return Platform::Images::imageNamed(QStringLiteral("HasMediaTableHeader"));
    return BaseEditSheetListContentSubView::headerImageForColumn(column);
}

QString SharedEditSheetContentSubView_SourcesContentView::headerTitleForColumn(qint64 column) const
{
    using namespace SharedEditSheetContentSubView_SourcesContentViewDetail;
    switch (column) {
    case 2: return text("_SharedEditSheetContentSubView_SourcesContentView_SourceTitleHeader");
    case 3: return commonText("_Common_Page");
    case 4: return text("_SharedEditSheetContentSubView_SourcesContentView_CitationNotesHeader");
    case 5: return text("_SharedEditSheetContentSubView_SourcesContentView_CitationQualityHeader");
    default: return BaseEditSheetListContentSubView::headerTitleForColumn(column);
    }
}

QVariant SharedEditSheetContentSubView_SourcesContentView::representedObjectForRow(qint64 row) const
{
    // A row outside the list yields a null variant instead of reading past its end.
    if (row < 0 || row >= allSourceRelations_.size()) return QVariant();
    return Platform::toVariant(allSourceRelations_.at(row));
}

QVariant SharedEditSheetContentSubView_SourcesContentView::valueForRowWithRepresentedObject(const QVariant& object,
                                                                                            qint64 column) const
{
    using namespace SharedEditSheetContentSubView_SourcesContentViewDetail;
    const SourceRelation* citation = citationOf(object);
    if (!citation) return QVariant();
    // A citation may lack a source. The first three columns are then blank, while page, notes and
    // certainty still show, because they belong to the citation itself.
    const Source* source = sourceOf(citation);
    switch (column) {
    // The record supplies the name of an image, not the image, so markImage() has to load it.
    case 0: return source ? markImage(source->valueForKey(QStringLiteral("labelImage"))) : QVariant();
    case 1: return source ? markImage(source->valueForKey(QStringLiteral("hasMediaIcon"))) : QVariant();
    case 2: return source ? source->title() : QString();
    case 3: return citation->page();
    case 4: return citation->localizedNotesCountString();
    case 5: return citation->localizedCertaintyDescription();
    default: return QVariant();
    }
}

void SharedEditSheetContentSubView_SourcesContentView::setValueOfRowWithRepresentedObject(const QVariant& value,
                                                                                          const QVariant& object,
                                                                                          qint64 column)
{
    using namespace SharedEditSheetContentSubView_SourcesContentViewDetail;
    SourceRelation* citation = citationOf(object);
    // An edit that arrives for a deleted citation is dropped without a message.
    if (!citation || citation->isDeleted()) return;
    // Page and title are the two editable columns, matching the text field controls chosen in
    // controlClassForRowWithRepresentedObject(); a value for another column is ignored.
    if (column == 3) {
        citation->setPage(value.toString());
    } else if (column == 2) {
        // The title belongs to the source, not to the citation, so the edit shows wherever this
        // source is cited.
        if (Source* source = sourceOf(citation); source && !source->isDeleted()) source->setTitle(value.toString());
    }
}

QVariant SharedEditSheetContentSubView_SourcesContentView::sortingValueForRowWithRepresentedObject(const QVariant& object,
                                                                                                   qint64 column) const
{
    using namespace SharedEditSheetContentSubView_SourcesContentViewDetail;
    const SourceRelation* citation = citationOf(object);
    if (!citation) return QVariant();
    const Source* source = sourceOf(citation);
    // Columns that show a picture or a wording need a separate value to sort by. Title and page
    // are left to the base class.
    switch (column) {
    case 0: return source ? QVariant(source->labelsSorting()) : QVariant();
    // Sorts as 0 without media and 1 with media, so ascending order puts sources without media
    // first.
    case 1: return source ? QVariant(qint64(source->hasMedia() ? 1 : 0)) : QVariant();
    // Sorts by the number of notes and not by the text shown, since as text "10" would come before
    // "9".
    case 4: return QVariant(citation->countForKey(QStringLiteral("notes")));
    case 5: return QVariant(citation->valueToSortByCertainty());
    default: return BaseEditSheetListContentSubView::sortingValueForRowWithRepresentedObject(object, column);
    }
}

QString SharedEditSheetContentSubView_SourcesContentView::controlClassForRowWithRepresentedObject(const QVariant&,
                                                                                                  qint64 column) const
{
    // The class names must agree with the casts in configureControl() and reconfigureControl(); a
    // control of another class would be left there without its action or colouring.
    switch (column) {
    case 0:
    case 1: return QStringLiteral("EditSheetListImageControl");
    case 2:
    case 3: return QStringLiteral("EditSheetListTextFieldControl");
    case 4:
    case 5: return QStringLiteral("EditSheetListLabelControl");
    default: return QString();
    }
}

void SharedEditSheetContentSubView_SourcesContentView::configureControl(BaseEditSheetListControl* control,
                                                                        const QVariant&, qint64 column)
{
    // Column 1 uses the same image control but gets no action here: its mark just shows that there
    // is media.
    if (auto* image = qobject_cast<EditSheetListImageControl*>(control); image && column == 0) {
        image->setTarget(this);
        // Actions are given by name, so renaming selectLabels() or one of the other action methods
        // means changing its string too. The control itself is the sender, and the citation is
        // found through its row.
        image->setAction(QStringLiteral("selectLabels:"));
    } else if (auto* label = qobject_cast<EditSheetListLabelControl*>(control)) {
        label->setTarget(this);
        if (column == 4) {
            label->setAction(QStringLiteral("openSourceRelationNotesWidget:"));
        } else if (column == 5) {
            label->setAction(QStringLiteral("openSourceQualitySettingsWidget:"));
            label->setLineBreakMode(Platform::LineBreakMode::WordWrapping);
            // A longer assessment wraps onto more lines, so the row grows with it.
            label->setIsMultilineAware(true);
        }
    }
}

void SharedEditSheetContentSubView_SourcesContentView::reconfigureControl(BaseEditSheetListControl* control,
                                                                          const QVariant& object, qint64 column)
{
    using namespace SharedEditSheetContentSubView_SourcesContentViewDetail;
    // The colouring depends on the row's citation, so it is set here, where the object is used,
    // and not in configureControl(), which ignores it.
    auto* label = qobject_cast<EditSheetListLabelControl*>(control);
    const SourceRelation* citation = citationOf(object);
    if (!label || !citation) return;
    // Notes take the placeholder colour when the citation has none. Certainty takes it for a sort
    // value of 0 or less, so 0 looks unset and 1 looks set.
    if (column == 4) label->setHasPlaceholderColoring(!citation->hasNote());
    else if (column == 5) label->setHasPlaceholderColoring(citation->valueToSortByCertainty() <= 0);
}

QList<Platform::View*> SharedEditSheetContentSubView_SourcesContentView::buttonsForRowWithRepresentedObject(
    const QVariant& object)
{
    using namespace SharedEditSheetContentSubView_SourcesContentViewDetail;
    // The entries that act carry the row's citation, so an action works on the row the menu was
    // built for, whatever is selected in the table.
    auto* menu = new Platform::Menu();
    addItem(menu, "_EditSourceButton", QStringLiteral("editSource:"), this, object);
    menu->addItem(Platform::MenuItem::separatorItem());
    // This entry deletes the source itself, after a question unless that is suppressed; the next
    // one removes just this citation, without asking.
    addItem(menu, "_RemoveSourceButton", QStringLiteral("removeSource:"), this, object);
    addItem(menu, "_RemoveSourceRelationButton", QStringLiteral("removeSourceRelation:"), this, object);
    menu->addItem(Platform::MenuItem::separatorItem());
    addItem(menu, "_CopySourceRelationButton", QStringLiteral("copySourceRelation:"), this, object);

    auto* button = new ImagePopUpButton(QRectF(0, 0, 16, 16),
                                        Platform::Images::imageNamed(QStringLiteral("EditSheetOptionsButton"), QSizeF(16, 16)));
    // Lets citationOfSender() find the citation when the button, and not a menu entry, is the
    // sender.
    button->setUserData(object);
    button->setMenu(menu);
    return {button};
}

QString SharedEditSheetContentSubView_SourcesContentView::placeholderStringForEmptyList() const
{
    return SharedEditSheetContentSubView_SourcesContentViewDetail::text("_NoSourcesFound");
}

void SharedEditSheetContentSubView_SourcesContentView::rowWithRepresentedObjectHasBeenDoubleClicked(const QVariant& object)
{
    using namespace SharedEditSheetContentSubView_SourcesContentViewDetail;
    // Opens the cited source for editing, not the citation. A citation without a source does
    // nothing. editSource() ends up here as well.
    Source* source = sourceOf(citationOf(object));
    if (source && editSheetView()) editSheetView()->requestEditForObject(Platform::toVariant(Platform::ManagedObjectRef(source)));
}

// ---------------------------------------------------------------- section

void SharedEditSheetContentSubView_SourcesContentView::buildButtons()
{
    BaseEditSheetListContentSubView::buildButtons();
    Platform::PopUpButton* button = standardPopUpButton();
    // Kept so that menuNeedsUpdate() can recognise the button's menu and the source picker has a
    // view to attach to.
    addSourceButton_ = button;
    // The menu starts with its title entry alone; the rest is filled in when it is about to open.
    Platform::Menu* menu = menuForAddSourcePopUpButton(true);
    // Told before the menu opens, so that its entries follow the database and
    // the pasteboard of that moment.
    menu->setDelegate(this);
    button->setMenu(menu);
    addButton(button);
}

void SharedEditSheetContentSubView_SourcesContentView::placeholderTextHasBeenClicked()
{
    QWidget* window = QWidget::window();
    auto* platformWindow = qobject_cast<Platform::Window*>(window);
    Platform::View* contentView = platformWindow ? platformWindow->contentView() : nullptr;
    // The menu is placed relative to the platform window's content view, so without one there is
    // nothing to open.
    if (!contentView) return;
    // The pointer is taken from screen to window coordinates, then to the event's own base
    // coordinates, so that the menu opens where the user clicked.
    const QPointF location = Platform::Event::baseLocation(window, window->mapFromGlobal(Platform::View::cursorPosition()));
    // The popup call wants a mouse event and none is passed in, so a single left click is made up.
    // Its time is in seconds: 1500 milliseconds become 1.5.
    const Platform::Event event = Platform::Event::mouseEvent(Platform::EventType::LeftMouseDown, location, 0,
                                                              QDateTime::currentMSecsSinceEpoch() / 1000.0, window, 1);
    // Filled completely at once, because no delegate is set on this menu to fill it later. The
    // function owns the menu and deletes it on return, so the popup call must not need it after
    // coming back.
    std::unique_ptr<Platform::Menu> menu(menuForAddSourcePopUpButton(false));
    Platform::Menu::popUpContextMenu(menu.get(), event, contentView);
}

Platform::ManagedObjectContext* SharedEditSheetContentSubView_SourcesContentView::managedObjectContext() const
{
    // Null without an object; the add and paste actions test for that before they start.
    return objectForSources_ ? objectForSources_->managedObjectContext() : nullptr;
}

QString SharedEditSheetContentSubView_SourcesContentView::title() const
{
    return SharedEditSheetContentSubView_SourcesContentViewDetail::text("_SharedEditSheetContentSubView_SourcesContentView_Title");
}

QString SharedEditSheetContentSubView_SourcesContentView::countDisplayString() const
{
    using namespace SharedEditSheetContentSubView_SourcesContentViewDetail;
    // Counted on the object and not from allSourceRelations_, so the number does not depend on
    // when the list was last read.
    const qint64 count = objectForSources_ ? objectForSources_->countForKey(sourceRelationsKey) : 0;
    // No citations give an empty text instead of "0"; three give "3".
    return count < 1 ? QString() : Platform::format(QStringLiteral("%d"), count);
}

// ---------------------------------------------------------------- add menu

Platform::Menu* SharedEditSheetContentSubView_SourcesContentView::menuForAddSourcePopUpButton(bool titleOnly)
{
    // The caller takes over the menu: buildButtons() hands it to the button,
    // placeholderTextHasBeenClicked() deletes it after use.
    auto* menu = new Platform::Menu();
    fillAddMenu(menu, titleOnly);
    return menu;
}

void SharedEditSheetContentSubView_SourcesContentView::fillAddMenu(Platform::Menu* menu, bool titleOnly)
{
    using namespace SharedEditSheetContentSubView_SourcesContentViewDetail;
    // The first entry has no action and serves as the title, in the short form of the menu as in
    // the full one.
    addItem(menu, "_AddNewSourcesPopUpMenu", QString(), this);
    if (titleOnly) return;
    addItem(menu, "_AddNewSourceMenuItem", QStringLiteral("addNewSource:"), this);
    Platform::ManagedObjectContext* context = managedObjectContext();
    // Picking an existing source is offered when the tree has at least one. The entry carries the
    // add button, which viewOfSender() later returns as the view to attach the picker to.
    if (context && ContextAdditions::sourceCountInContext(*context) != 0)
        addItem(menu, "_AddExistingSourceMenuItem", QStringLiteral("addExistingSource:"), this,
                QVariant::fromValue<QObject*>(addSourceButton_.data()));
    // Offered when the pasteboard holds a citation that can go into this tree, and set off by a
    // separator.
    if (context && SourceRelation::canPasteSourceRelationFromPasteboard(pasteboard(), *context)) {
        menu->addItem(Platform::MenuItem::separatorItem());
        addItem(menu, "_PasteSourceRelationMenuItem", QStringLiteral("pasteSourceRelation:"), this);
    }
}

void SharedEditSheetContentSubView_SourcesContentView::addSourcePopUpButtonWillDisplayMenu(QObject*)
{
    Platform::Menu* menu = addSourceButton_ ? addSourceButton_->menu() : nullptr;
    if (!menu) return;
    // The menu is emptied and refilled in place. Without the emptying its entries would double at
    // each opening, and a new menu object would lack the delegate that triggers this refill.
    menu->removeAllItems();
    fillAddMenu(menu, false);
}

void SharedEditSheetContentSubView_SourcesContentView::menuNeedsUpdate(Platform::Menu* menu)
{
    // The section may be asked about other menus too; those are left alone.
    if (addSourceButton_ && menu == addSourceButton_->menu()) addSourcePopUpButtonWillDisplayMenu(addSourceButton_);
}

// ---------------------------------------------------------------- actions

SourceRelation* SharedEditSheetContentSubView_SourcesContentView::citationOfSender(QObject* sender)
{
    using namespace SharedEditSheetContentSubView_SourcesContentViewDetail;
    // A sender is a menu entry, a table cell or a row's options button, and each keeps its
    // citation in a different place. Another kind of sender, or a cell outside a row, gives null,
    // which the actions take as nothing to do.
    if (auto* item = qobject_cast<Platform::MenuItem*>(sender)) return citationOf(item->representedObject());
    if (auto* control = qobject_cast<BaseEditSheetListControl*>(sender))
        return control->rowView() ? citationOf(control->rowView()->representedObject()) : nullptr;
    if (auto* button = qobject_cast<ImagePopUpButton*>(sender)) return citationOf(button->userData());
    return nullptr;
}

Platform::View* SharedEditSheetContentSubView_SourcesContentView::viewOfSender(QObject* sender)
{
    // A menu entry is not a view itself, so the view it carries is used; the result is null if it
    // carries something else. Cells and buttons are views and are returned as they are.
    if (auto* item = qobject_cast<Platform::MenuItem*>(sender))
        return qobject_cast<Platform::View*>(item->representedObject().value<QObject*>());
    return qobject_cast<Platform::View*>(sender);
}

void SharedEditSheetContentSubView_SourcesContentView::operationFailed(const char* operation)
{
    // This reports and nothing more. Undoing a half-finished operation is up to the caller, as
    // addNewSource() does.
    Platform::log(QStringLiteral("Sources section: %1 failed; the list is left as it was.").arg(QString::fromLatin1(operation)));
    Platform::beep();
}

void SharedEditSheetContentSubView_SourcesContentView::addNewSource(QObject*)
{
    Platform::ManagedObjectContext* context = managedObjectContext();
    if (!context || !objectForSources_) return;
    BaseObjectRef created = ContextAdditions::createNewSource(*context);
    // The plain pointer is used while the reference in "created" still holds the new record, so
    // "created" must stay in scope to the end.
    auto* source = dynamic_cast<Source*>(created.get());
    if (!source) {
        operationFailed("createNewSource");
        return;
    }
    // Creating the source and citing it are two steps, and the second can fail after the first has
    // succeeded.
    if (!source->addObjectToSource(objectForSources_.get())) {
        // A source nobody cites would only litter the tree.
        ContextAdditions::removeSource(*context, source);
        operationFailed("addObjectToSource");
    }
}

void SharedEditSheetContentSubView_SourcesContentView::addExistingSource(QObject* sender)
{
    Platform::ManagedObjectContext* context = managedObjectContext();
    if (!context) return;
    Platform::View* anchor = viewOfSender(sender);
    // Falls back to the add button when the sender carries no view.
    if (!anchor) anchor = addSourceButton_.data();
    BaseFloatingWidget::closeCurrentTopmostWidget();
    auto* widget = new SourceSelectionWidget(context);
    widget->setCommitTarget(this);
    // The name must match sourceSelectionWidgetDidComit() letter for letter, including its
    // spelling.
    widget->setCommitAction(QStringLiteral("sourceSelectionWidgetDidComit:"));
    widget->showAttachedToView(anchor, QSizeF(0, 0), Platform::RectEdge::MinY);
    // Gives up this function's hold on the widget, so it has to stay last, after the widget has
    // been set up and shown.
    widget->release();
}

void SharedEditSheetContentSubView_SourcesContentView::sourceSelectionWidgetDidComit(QObject* widget)
{
    auto* picker = qobject_cast<SourceSelectionWidget*>(widget);
    if (!picker || !objectForSources_) return;
    // The chosen sources are added independently. If the second of three fails, the first and
    // third are still cited and one beep is heard.
    for (const QVariant& value : picker->selectedSources()) {
        auto* source = Platform::objectFromVariant<Source>(value);
        if (!source || !source->addObjectToSource(objectForSources_.get())) operationFailed("addObjectToSource");
    }
}

void SharedEditSheetContentSubView_SourcesContentView::editSource(QObject* sender)
{
    // Goes through the double-click handler, so menu and double click open the source in the same
    // way.
    if (SourceRelation* citation = citationOfSender(sender))
        rowWithRepresentedObjectHasBeenDoubleClicked(Platform::toVariant(Platform::ManagedObjectRef(citation)));
}

void SharedEditSheetContentSubView_SourcesContentView::selectLabels(QObject* sender)
{
    using namespace SharedEditSheetContentSubView_SourcesContentViewDetail;
    SourceRelation* citation = citationOfSender(sender);
    Source* source = sourceOf(citation);
    Platform::View* anchor = viewOfSender(sender);
    // Checked before the open widget is closed, so a click that leads nowhere leaves it on screen.
    if (!source || !anchor) return;
    BaseFloatingWidget::closeCurrentTopmostWidget();
    // The widget starts from the source's current labels and private flag; changes come back
    // through the two callbacks set below.
    auto* widget = new SelectLabelsWidget(source->labels(), source->isPrivate(), managedObjectContext(),
                                          qobject_cast<Platform::Window*>(QWidget::window()));
    widget->setChangesTarget(this);
    widget->setChangesAction(QStringLiteral("labelsChanged:inWidget:"));
    widget->setIsPrivateChangesTarget(this);
    widget->setIsPrivateChangesAction(QStringLiteral("isPrivateChanged:inWidget:"));
    // The widget carries the citation along, and labelsChanged() and isPrivateChanged() find the
    // source through it. Without this they would have nothing to write to.
    widget->setUserData(Platform::toVariant(Platform::ManagedObjectRef(citation)));
    widget->showAttachedToView(anchor, QSizeF(0, 0), Platform::RectEdge::MinY);
    widget->release();
}

void SharedEditSheetContentSubView_SourcesContentView::labelsChanged(const QVariant& labels, QObject* widget)
{
    using namespace SharedEditSheetContentSubView_SourcesContentViewDetail;
    auto* floating = qobject_cast<BaseFloatingWidget*>(widget);
    // The source is looked up again at each change, because it may have been replaced or deleted
    // while the widget was open; in the latter case the change is dropped.
    Source* source = floating ? sourceOf(citationOf(floating->userData())) : nullptr;
    if (source && !source->isDeleted()) source->setValueForKey(labels, QStringLiteral("labels"));
}

void SharedEditSheetContentSubView_SourcesContentView::isPrivateChanged(const QVariant& isPrivate, QObject* widget)
{
    using namespace SharedEditSheetContentSubView_SourcesContentViewDetail;
    auto* floating = qobject_cast<BaseFloatingWidget*>(widget);
    // Follows the same path as labelsChanged(), from the widget's user data to the citation and on
    // to its source.
    Source* source = floating ? sourceOf(citationOf(floating->userData())) : nullptr;
    if (source && !source->isDeleted()) source->setIsPrivate(isPrivate.toBool());
}

namespace SharedEditSheetContentSubView_SourcesContentViewDetail {

// Opens a widget of the citation beside the clicked cell, after closing the
// one on top.
template <class Widget>
void openCitationWidget(SourceRelation* citation, Platform::View* anchor)
{
    // Tested before the closing, so a sender without a citation or view leaves the current widget
    // open. Widget can be a floating widget class that is constructed from a citation.
    if (!citation || !anchor) return;
    BaseFloatingWidget::closeCurrentTopmostWidget();
    auto* widget = new Widget(citation);
    widget->showAttachedToView(anchor, QSizeF(0, 0), Platform::RectEdge::MinY);
    widget->release();
}

} // namespace SharedEditSheetContentSubView_SourcesContentViewDetail

void SharedEditSheetContentSubView_SourcesContentView::openSourceRelationNotesWidget(QObject* sender)
{
    // Notes belong to the citation, so unlike the labels they can be opened even when it has no
    // source.
    SharedEditSheetContentSubView_SourcesContentViewDetail::openCitationWidget<NotesWidget>(citationOfSender(sender),
                                                                                           viewOfSender(sender));
}

void SharedEditSheetContentSubView_SourcesContentView::openSourceQualitySettingsWidget(QObject* sender)
{
    SharedEditSheetContentSubView_SourcesContentViewDetail::openCitationWidget<SourceRelationCertaintySettingsWidget>(
        citationOfSender(sender), viewOfSender(sender));
}

void SharedEditSheetContentSubView_SourcesContentView::removeSource(QObject* sender)
{
    using namespace SharedEditSheetContentSubView_SourcesContentViewDetail;
    Source* source = sourceOf(citationOfSender(sender));
    if (!source) return;
    // The reference is copied into the sheet's callback, which needs the source after this
    // function has returned.
    const Platform::ManagedObjectRef held(source);
    // With the question suppressed, the source is deleted as if the first button had been pressed.
    // Passing false for hadAlert keeps the stored choice: saving the false of the last argument
    // would bring the question back next time.
    if (Platform::UserDefaults::standardUserDefaults()->boolForKey(SuppressDeleteSourceAlertKey)) {
        deleteSourceWithSafetyQuestionDidEnd(Platform::AlertFirstButtonReturn, held, false, false);
        return;
    }
    auto* alert = new Platform::Alert(this);
    alert->setMessageText(Platform::format(text("_DeleteSourceAlertMessage"), source->title()));
    // The order of the buttons matters: the first one added is the one reported as
    // AlertFirstButtonReturn, which means delete.
    alert->addButtonWithTitle(commonText("_Common_DeleteButton"));
    alert->addButtonWithTitle(commonText("_Common_CancelButton"));
    alert->setShowsSuppressionButton(true);
    // Section and alert may both be gone by the time the sheet ends, so the callback holds them
    // through pointers that turn null on deletion. Without the section the answer is dropped, but
    // a remaining alert is still disposed of.
    QPointer<Platform::Alert> guard(alert);
    QPointer<SharedEditSheetContentSubView_SourcesContentView> self(this);
    alert->beginSheetModalForWindow(QWidget::window(), [self, guard, held](int returnCode) {
        // The box is read before the alert is handed over for deletion.
        const bool suppress = guard && guard->suppressionButtonState();
        if (self) self->deleteSourceWithSafetyQuestionDidEnd(returnCode, held, true, suppress);
        if (guard) guard->deleteLater();
    });
}

void SharedEditSheetContentSubView_SourcesContentView::deleteSourceWithSafetyQuestionDidEnd(
    int returnCode, const Platform::ManagedObjectRef& source, bool hadAlert, bool suppress)
{
    if (returnCode == Platform::AlertFirstButtonReturn) {
        // The context is asked for when the answer arrives, not when the question was put; if it
        // is gone by then, the deletion counts as failed.
        Platform::ManagedObjectContext* context = managedObjectContext();
        if (!context || !ContextAdditions::removeSource(*context, source.get())) operationFailed("removeSource");
    }
    // The box speaks for the next questions whatever this one's answer was.
    if (hadAlert) Platform::UserDefaults::standardUserDefaults()->setBool(suppress, SuppressDeleteSourceAlertKey);
}

void SharedEditSheetContentSubView_SourcesContentView::removeSourceRelation(QObject* sender)
{
    SourceRelation* citation = citationOfSender(sender);
    if (!citation) return;
    // Uses the citation's own context, so the removal does not depend on the section's object.
    Platform::ManagedObjectContext* context = citation->managedObjectContext();
    if (!context || !ContextAdditions::removeSourceRelation(*context, citation)) operationFailed("removeSourceRelation");
}

void SharedEditSheetContentSubView_SourcesContentView::copySourceRelation(QObject* sender)
{
    using namespace SharedEditSheetContentSubView_SourcesContentViewDetail;
    SourceRelation* citation = citationOfSender(sender);
    // A missing citation is passed over silently; a failed copy is logged and beeps.
    if (citation && !citation->copySourceRelationToPasteboard(pasteboard())) operationFailed("copySourceRelationToPasteboard");
}

void SharedEditSheetContentSubView_SourcesContentView::pasteSourceRelation(QObject*)
{
    using namespace SharedEditSheetContentSubView_SourcesContentViewDetail;
    Platform::ManagedObjectContext* context = managedObjectContext();
    if (!context || !objectForSources_) return;
    // The menu checked the pasteboard when it opened, but its content may have changed since, so a
    // failure is still possible here. The pasted citation is attached to the section's object, and
    // the watch on that object's list then shows it.
    if (!SourceRelation::createNewSourceRelationFromPasteboard(pasteboard(), *context, nullptr, objectForSources_.get()))
        operationFailed("createNewSourceRelationFromPasteboard");
}

#include "moc_SharedEditSheetContentSubView_SourcesContentView.cpp"
