/*
 * Shows the rows of an EditSheetPresetRows engine as a list in an edit sheet, where a preset row
 * may stand for an object that does not exist yet. A subclass makes the engine and then the
 * watches; a change reported by a watch calls updatePresetRows, and updateRows wraps an engine
 * update with the renewal of the watches and the reload. The second class adds buttons, menus and
 * floating widgets to the rows. Their actions find the row again through the sender or the
 * widget's user data, and resolve it with or without creating its object. Closing a notes or
 * labels widget sweeps the engine.
 */
#include "Classes/FunctionPanes/Edit/BasePresetRowsListContentSubView.h"

#include "Classes/EditSheet/BaseEditSheetListContentSubViewObjectsChangeObserver.h"
#include "Classes/EditSheet/EditSheetListControls.h"
#include "Classes/EditSheet/EditSheetView.h"
#include "Classes/Foundation/AlertWidgetControls.h"
#include "Classes/Foundation/BaseFloatingWidget.h"
#include "Classes/Foundation/CheckBoxSelectionView.h"
#include "Classes/Foundation/ImagePopUpButtons.h"
#include "Classes/SharedSubViews/EventMenus.h"
#include "Classes/SharedSubViews/NotesWidget.h"
#include "Classes/SharedSubViews/SelectLabelsWidget.h"
#include "Classes/SharedSubViews/SourceRelationsWidget.h"
#include "OrvantaCore/Model/BaseObject.h"
#include "OrvantaCore/Model/Event.h"
#include "OrvantaCore/Model/EventCatalogue.h"
#include "OrvantaCore/Model/Source.h"
#include "Platform/UI/PopUpButton.h"
#include "Platform/Base/Localization.h"
#include "Platform/Base/Pasteboard.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "Platform/UI/Images.h"
#include "Platform/UI/Menu.h"
#include "Platform/UI/Window.h"

namespace BasePresetRowsListContentSubViewDetail {

// The text table is fixed, so keys passed here have to be in the "EditPersonSheetPane" table
// whichever section asks.
QString paneText(const char* key)
{
    return Platform::localizedString(QString::fromLatin1(key), QStringLiteral("EditPersonSheetPane"));
}

} // namespace BasePresetRowsListContentSubViewDetail

BasePresetRowsListContentSubView::BasePresetRowsListContentSubView() = default;

BasePresetRowsListContentSubView::~BasePresetRowsListContentSubView()
{
    // The watches call back through a captured this, so they lose their target before the members
    // are torn down.
    detachWatches();
}

// ---------------------------------------------------------------- engine and watchers

void BasePresetRowsListContentSubView::makePresetRows(EditSheetPresetRows::Callbacks callbacks,
                                                      EditSheetPresetRows::Options options)
{
    // Replaces any earlier engine, along with its rows and preset keys.
    presetRows_ = std::make_unique<EditSheetPresetRows>(std::move(callbacks), std::move(options));
    // The context is read once, at this moment, so the section must already have it when a
    // subclass makes its engine.
    presetRows_->setManagedObjectContext(managedObjectContext());
}

// Gives the stored keys in their stored order, without empty or repeated ones: "a", "", "b", "a"
// becomes "a", "b". The defaults are returned just as they were passed.
QStringList BasePresetRowsListContentSubView::storedPresetKeys(EditSheetView* editSheetView,
                                                               const QString& preferencesKey,
                                                               const QStringList& defaults)
{
    Platform::KeyValueCoding* preferences = editSheetView ? editSheetView->objectForPreferences() : nullptr;
    const QVariant stored = preferences ? preferences->valueForKey(preferencesKey) : QVariant();
    // Only a missing value leads to the defaults. A stored empty list means that no presets were
    // chosen and stays empty.
    if (!stored.isValid()) return defaults;
    QStringList keys;
    for (const QVariant& element : stored.toList()) {
        const QString key = element.toString();
        if (!key.isEmpty() && !keys.contains(key)) keys.append(key);
    }
    return keys;
}

// There are two watches because they change at different times: the owner is set once here, while
// the rows' objects are replaced at each updateRows. Without a valid owner its watch observes
// nothing.
void BasePresetRowsListContentSubView::makeWatches(const QVariant& owner, const QStringList& ownerKeys)
{
    auto update = [this](const QVariant&, const QString&) { updatePresetRows(); };
    objectsWatch_ = std::make_unique<BaseEditSheetListContentSubViewObjectsChangeObserver>(this, update);
    ownerWatch_ = std::make_unique<BaseEditSheetListContentSubViewObjectsChangeObserver>(this, update);
    if (owner.isValid()) ownerWatch_->setObjectsToObserve({owner}, ownerKeys);
}

void BasePresetRowsListContentSubView::updateRows(const std::function<void()>& updateEngine,
                                                  const QStringList& objectKeys)
{
    // This call and didChangeValueForKey at the end have to stay paired around the whole update,
    // so that observers of the count see one change from the old value to the new. An early return
    // between them would break the pair.
    willChangeValueForKey(QStringLiteral("countDisplayString"));
    // The old objects are let go before the engine runs, so that its own changes to them do not
    // start another update in the middle of this one.
    if (objectsWatch_) objectsWatch_->flushObservedObjects();
    updateEngine();
    // The objects are read after the engine's update, so new ones are watched from now on and
    // dropped ones no longer are.
    if (objectsWatch_ && presetRows_) {
        QVariantList watched;
        watched.reserve(presetRows_->allObjects().size());
        for (const Platform::ManagedObjectRef& object : presetRows_->allObjects())
            watched.append(Platform::toVariant(object));
        objectsWatch_->setObjectsToObserve(watched, objectKeys);
    }
    // The list asks for its rows again only now, when the engine already has the new ones.
    reloadData();
    didChangeValueForKey(QStringLiteral("countDisplayString"));
}

// Reading goes through the engine because a preset row need not have an object. Without an engine
// the answer is an invalid QVariant.
QVariant BasePresetRowsListContentSubView::valueForPresetRow(const QString& rowKey, const QString& keyPath) const
{
    return presetRows_ ? presetRows_->valueForPresetRow(rowKey, keyPath) : QVariant();
}

// Creates the object for callers that need a real one before any value has been entered. It is
// null only when there is no engine or the engine makes none.
Platform::ManagedObject* BasePresetRowsListContentSubView::forceCreatePresetObject(const QString& rowKey)
{
    return presetRows_ ? presetRows_->forceCreate(rowKey) : nullptr;
}

void BasePresetRowsListContentSubView::removeEmptyPresetObjects()
{
    if (presetRows_) presetRows_->sweep();
}

void BasePresetRowsListContentSubView::setValueForPresetRow(const QVariant& value, const QString& rowKey,
                                                            const QString& valueKey)
{
    if (presetRows_) presetRows_->setValue(value, rowKey, valueKey);
}

// Only the target is cleared; the watches and what they observe stay. A watch is null when
// makeWatches has not run or the section has been removed.
void BasePresetRowsListContentSubView::detachWatches()
{
    for (auto* watch : {ownerWatch_.get(), objectsWatch_.get()})
        if (watch) watch->setTarget(nullptr);
}

// The target goes first, so that nothing reported during the flush reaches a section on its way
// out. Once the watches are gone, updateRows still refreshes the list but observes nothing until
// makeWatches is called again.
void BasePresetRowsListContentSubView::contentSubViewWillBeRemoved()
{
    BaseEditSheetListContentSubView::contentSubViewWillBeRemoved();
    for (auto* watch : {ownerWatch_.get(), objectsWatch_.get()}) {
        if (!watch) continue;
        watch->setTarget(nullptr);
        watch->flushObservedObjects();
    }
    ownerWatch_.reset();
    objectsWatch_.reset();
}

// ---------------------------------------------------------------- options

Platform::View* BasePresetRowsListContentSubView::presetOptionsView(const QString& captionText,
                                                                    const QList<PresetChoice>& choices,
                                                                    const QString& action)
{
    // The caption takes the 50 points from y = 350 to 400 and the selector the 350 below it, which
    // together fill the height of 400. The view is made without a parent, so the caller has to
    // place or delete it.
    auto* view = new Platform::View(QRectF(0, 0, 300, 400));
    auto* caption = new StaticTextField(QRectF(0, 350, 300, 50));
    caption->setEditable(false);
    caption->setBordered(false);
    caption->setDrawsBackground(false);
    caption->setStringValue(captionText);
    view->addSubview(caption);

    auto* selector = new CheckBoxSelectionView(QRectF(0, 0, 300, 350));
    // A box starts checked when the engine counts its key as a preset. Without an engine all boxes
    // start unchecked.
    for (const PresetChoice& choice : choices)
        selector->addRowWithIdentifier(choice.key, choice.label, choice.icon,
                                       presetRows_ && presetRows_->isPresetKey(choice.key));
    // Sorting comes after the last row has been added, because eventPresetChoices delivers its
    // choices in the order of their keys and not of their labels.
    selector->sortRowsByLabel();
    selector->finishedAdding();
    selector->setChangesTarget(this);
    // The subclass names its own action, which can pass the sender on to presetSelectionChanged
    // together with the preferences key.
    selector->setChangesAction(action);
    view->addSubview(selector);
    return view;
}

// The checked keys replace the engine's presets as a whole, are then stored, and last of all the
// rows are rebuilt. A sender that is not a selector changes nothing.
void BasePresetRowsListContentSubView::presetSelectionChanged(QObject* sender, const QString& preferencesKey)
{
    auto* selector = qobject_cast<CheckBoxSelectionView*>(sender);
    if (!selector || !presetRows_) return;
    QStringList keys;
    for (const QVariant& identifier : selector->checkedIdentifiers()) keys.append(identifier.toString());
    presetRows_->setPresetKeys(keys);
    // The keys are read back from the engine, so the preferences hold what it really uses. With
    // every box unchecked an empty list is stored, which storedPresetKeys tells apart from no
    // setting.
    if (EditSheetView* sheet = editSheetView())
        if (Platform::KeyValueCoding* preferences = sheet->objectForPreferences())
            preferences->setValueForKey(
                QVariant(QVariantList(presetRows_->presetKeys().cbegin(), presetRows_->presetKeys().cend())),
                preferencesKey);
    // Runs even when there are no preferences to write to, so the list follows the selection in
    // any case.
    updatePresetRows();
}

// ---------------------------------------------------------------- list data source

qint64 BasePresetRowsListContentSubView::numberOfRows() const
{
    return presetRows_ ? presetRows_->rows().size() : 0;
}

// With three rows, 0 to 2 give a row object, while -1 and 3 give an invalid QVariant.
QVariant BasePresetRowsListContentSubView::representedObjectForRow(qint64 row) const
{
    if (!presetRows_ || row < 0 || row >= presetRows_->rows().size()) return QVariant();
    return presetRows_->rows().at(row);
}

// ---------------------------------------------------------------- rows with widgets

BasePresetObjectRowsListContentSubView::BasePresetObjectRowsListContentSubView() = default;

QList<Platform::View*> BasePresetObjectRowsListContentSubView::buttonsForRowWithRepresentedObject(const QVariant& object)
{
    auto* button = new ImagePopUpButton(QRectF(0, 0, 16, 16),
                                        Platform::Images::imageNamed(QStringLiteral("EditSheetOptionsButton"), QSizeF(16, 16)));
    button->setImagePopUpButtonDelegate(this);
    // The row travels with the button; rowMenuOfButton reads it back to know which row its menu is
    // for.
    button->setUserData(object);
    return {button};
}

// Editing needs a real object, so a preset row without one gets it here, before the sheet is asked
// to open it.
void BasePresetObjectRowsListContentSubView::rowWithRepresentedObjectHasBeenDoubleClicked(const QVariant& object)
{
    if (!presetRows()) return;
    Platform::ManagedObject* target = presetRows()->resolveCreating(object);
    if (target && editSheetView())
        editSheetView()->requestEditForObject(Platform::toVariant(Platform::ManagedObjectRef(target)));
}

// The column picks the action: 0 opens the labels, 1 the notes and 3 the source relations, while 2
// is a mark without an action and still answers true. False means that the control is not an image
// control or that the column is outside 0 to 3.
bool BasePresetObjectRowsListContentSubView::configureMarkControl(BaseEditSheetListControl* control, qint64 column)
{
    static const char* const actions[] = {"selectLabels:", "openNotesWidget:", nullptr, "openSourceRelationsWidget:"};
    auto* image = qobject_cast<EditSheetListImageControl*>(control);
    if (!image || column < 0 || column >= 4) return false;
    if (actions[column]) {
        image->setTarget(this);
        image->setAction(QString::fromLatin1(actions[column]));
    }
    return true;
}

// ---------------------------------------------------------------- row menu

Platform::Menu* BasePresetObjectRowsListContentSubView::rowMenuOfButton(QObject* button, const RowMenuTexts& texts)
{
    auto* popUp = qobject_cast<ImagePopUpButton*>(button);
    if (!popUp || !presetRows()) return nullptr;
    const QVariant row = popUp->userData();
    // Resolved without creating, so that just opening the menu leaves no new object behind.
    Platform::ManagedObject* object = presetRows()->resolve(row);

    // The button keeps the menu it shows, the last one only.
    for (auto* previous : popUp->findChildren<Platform::Menu*>(QString(), Qt::FindDirectChildrenOnly)) delete previous;
    auto* menu = new Platform::Menu(QString(), popUp);
    addRowMenuItem(menu, texts.edit, QStringLiteral("edit:"), row);
    // Edit carries the row, which works without an object, while remove carries the object itself.
    // For a preset row without an object the menu ends up with the edit item alone, since the two
    // calls below add nothing for null.
    if (object) {
        menu->addItem(Platform::MenuItem::separatorItem());
        addRowMenuItem(menu, EditSheetPresetRows::isPresetRow(row) ? texts.removePreset : texts.remove,
                       QStringLiteral("remove:"), Platform::toVariant(Platform::ManagedObjectRef(object)));
    }
    if (texts.offersPasteSourceRelation) addPasteSourceRelationItem(menu, object, row);
    addTogglePrivateItem(menu, object);
    return menu;
}

Platform::MenuItem* BasePresetObjectRowsListContentSubView::addRowMenuItem(Platform::Menu* menu, const QString& title,
                                                                           const QString& action,
                                                                           const QVariant& represented)
{
    // The represented object tells the action later which row or object was meant, as the target
    // is the same section for all rows.
    Platform::MenuItem* item = menu->addItemWithTitle(title, action);
    item->setTarget(this);
    item->setRepresentedObject(represented);
    return item;
}

void BasePresetObjectRowsListContentSubView::addPasteSourceRelationItem(Platform::Menu* menu,
                                                                        Platform::ManagedObject* object,
                                                                        const QVariant& row)
{
    // The item needs an event, a context and a pasteboard that can supply a source relation. The
    // separator is added only after these checks, so the menu never gets one without its item. A
    // null object fails the cast and is left out too.
    Platform::ManagedObjectContext* context = managedObjectContext();
    if (!dynamic_cast<Event*>(object) || !context
        || !SourceRelation::canPasteSourceRelationFromPasteboard(Platform::Pasteboard::generalPasteboard(), *context))
        return;
    menu->addItem(Platform::MenuItem::separatorItem());
    addRowMenuItem(menu,
                   Platform::localizedString(QStringLiteral("_PasteSourceRelationMenuItem"),
                                             QStringLiteral("SharedEditSheetContentSubViews")),
                   QStringLiteral("pasteSourceRelation:"), row);
}

void BasePresetObjectRowsListContentSubView::addTogglePrivateItem(Platform::Menu* menu, Platform::ManagedObject* object)
{
    using namespace BasePresetRowsListContentSubViewDetail;
    auto* record = dynamic_cast<BaseObject*>(object);
    // Null and objects that are not a BaseObject have no private state, so they get neither the
    // separator nor the item.
    if (!record) return;
    menu->addItem(Platform::MenuItem::separatorItem());
    // The title says what choosing the item will do, so a private record offers to be marked as
    // not private.
    addRowMenuItem(menu, paneText(record->isPrivate() ? "_MarkAsNotPrivateMenuItem" : "_MarkAsPrivateMenuItem"),
                   QStringLiteral("togglePrivate:"), Platform::toVariant(Platform::ManagedObjectRef(object)));
}

// ---------------------------------------------------------------- actions

void BasePresetObjectRowsListContentSubView::setRowValue(const QVariant& value, const QVariant& row, const QString& key)
{
    if (!presetRows()) return;
    // A preset row may have no object yet, so its value goes to the engine under the row's key.
    // Other rows are written directly to their object, unless it has been deleted while the widget
    // was open.
    if (EditSheetPresetRows::isPresetRow(row)) {
        presetRows()->setValue(value, EditSheetPresetRows::rowKeyOfRow(row), key);
        return;
    }
    auto* object = dynamic_cast<BaseObject*>(presetRows()->resolve(row));
    if (!object || object->isDeleted()) return;
    // The private state has a setter of its own; the other keys go through key-value coding.
    if (key == QLatin1String("isPrivate")) object->setIsPrivate(value.toBool());
    else object->setValueForKey(value, key);
}

void BasePresetObjectRowsListContentSubView::openWidget(BaseFloatingWidget* widget, QObject* anchor)
{
    widget->showAttachedToView(qobject_cast<Platform::View*>(anchor), QSizeF(0, 0), Platform::RectEdge::MinY);
    // Gives up the reference the caller got from new, so callers must not touch the widget after
    // openWidget.
    widget->release();
}

// Takes the same path as a double click, so choosing edit on an empty preset row creates its
// object as well.
void BasePresetObjectRowsListContentSubView::edit(QObject* sender)
{
    rowWithRepresentedObjectHasBeenDoubleClicked(rowObjectOfSender(sender));
}

// The state is read when the item is chosen, so the toggle starts from the current value even if
// it changed after the menu was built.
void BasePresetObjectRowsListContentSubView::togglePrivate(QObject* sender)
{
    auto* object = dynamic_cast<BaseObject*>(presetRows() ? presetRows()->resolve(rowObjectOfSender(sender)) : nullptr);
    if (object && !object->isDeleted()) object->setIsPrivate(!object->isPrivate());
}

void BasePresetObjectRowsListContentSubView::pasteSourceRelation(QObject* sender)
{
    Platform::ManagedObjectContext* context = managedObjectContext();
    auto* event = dynamic_cast<Event*>(presetRows() ? presetRows()->resolve(rowObjectOfSender(sender)) : nullptr);
    // Checked again although the menu offered the item, because the row is resolved anew and may
    // no longer lead to an event.
    if (!event || !context) return;
    SourceRelation::createNewSourceRelationFromPasteboard(Platform::Pasteboard::generalPasteboard(), *context, nullptr, event);
}

void BasePresetObjectRowsListContentSubView::openNotesWidget(QObject* sender)
{
    // An open widget has to close before the hold below is taken, since its widgetWillClose
    // releases the engine's hold and would otherwise end the new one.
    BaseFloatingWidget::closeCurrentTopmostWidget();
    if (!presetRows() || !qobject_cast<Platform::View*>(sender)) return;
    const QVariant row = rowObjectOfSender(sender);
    // The notes widget works on an object, so an empty preset row gets one here. If the user then
    // writes nothing, the sweep at closing can remove it again.
    Platform::ManagedObject* object = presetRows()->resolveCreating(row);
    if (!object) return;
    // Until the widget closes, an object it was opened on stays even when empty.
    presetRows()->hold();
    auto* widget = new NotesWidget(object);
    widget->setDelegate(this);
    // The widget keeps this section alive, so that widgetWillClose still has a receiver and the
    // hold is released.
    widget->setRetainsDelegate(true);
    widget->setUserData(row);
    openWidget(widget, sender);
}

// No object is created for opening this widget. A preset row without one starts with no labels and
// not private, and its first change reaches the engine through setRowValue.
void BasePresetObjectRowsListContentSubView::selectLabels(QObject* sender)
{
    BaseFloatingWidget::closeCurrentTopmostWidget();
    if (!presetRows() || !qobject_cast<Platform::View*>(sender)) return;
    const QVariant row = rowObjectOfSender(sender);
    auto* object = dynamic_cast<BaseObject*>(presetRows()->resolve(row));
    // A row that is neither a preset nor backed by an object has nowhere to store a change.
    if (!object && !EditSheetPresetRows::isPresetRow(row)) return;
    QList<Platform::ManagedObjectRef> labels;
    bool isPrivate = false;
    if (object) {
        labels = object->labels();
        isPrivate = object->isPrivate();
    }
    auto* widget = new SelectLabelsWidget(labels, isPrivate, managedObjectContext(),
                                          qobject_cast<Platform::Window*>(QWidget::window()));
    // Labels and private state report through separate actions, and both handlers find the row in
    // the widget's user data.
    widget->setChangesTarget(this);
    widget->setChangesAction(QStringLiteral("labelsChanged:inWidget:"));
    widget->setIsPrivateChangesTarget(this);
    widget->setIsPrivateChangesAction(QStringLiteral("isPrivateChanged:inWidget:"));
    // As delegate the section hears of the closing and sweeps, which covers an object whose labels
    // were set and then cleared again.
    widget->setDelegate(this);
    widget->setRetainsDelegate(true);
    widget->setUserData(row);
    openWidget(widget, sender);
}

// The widget is needed only for its user data, which holds the row it was opened on. A sender of
// another type is ignored.
void BasePresetObjectRowsListContentSubView::labelsChanged(const QVariant& labels, QObject* widget)
{
    auto* floating = qobject_cast<BaseFloatingWidget*>(widget);
    if (floating) setRowValue(labels, floating->userData(), QStringLiteral("labels"));
}

void BasePresetObjectRowsListContentSubView::isPrivateChanged(const QVariant& isPrivate, QObject* widget)
{
    auto* floating = qobject_cast<BaseFloatingWidget*>(widget);
    if (floating) setRowValue(isPrivate, floating->userData(), QStringLiteral("isPrivate"));
}

void BasePresetObjectRowsListContentSubView::openSourceRelationsWidget(QObject* sender)
{
    BaseFloatingWidget::closeCurrentTopmostWidget();
    if (!presetRows() || !qobject_cast<Platform::View*>(sender)) return;
    Platform::ManagedObject* object = presetRows()->resolve(rowObjectOfSender(sender));
    // A row without citations has nothing to show.
    if (!object || object->countForKey(QStringLiteral("sourceRelations")) < 1) return;
    // The widget gets no delegate, so closing it does not sweep; it opens only for an object that
    // already exists, and nothing was created or held for it.
    auto* widget = new SourceRelationsWidget(object);
    widget->setCommitTarget(this);
    widget->setCommitAction(QStringLiteral("sourceRelationsWidgetDidCommit:"));
    openWidget(widget, sender);
}

// The sheet is asked to edit the source that the chosen citation points to, not the citation.
// Without a selection or a source nothing opens.
void BasePresetObjectRowsListContentSubView::sourceRelationsWidgetDidCommit(QObject* widget)
{
    auto* citations = qobject_cast<SourceRelationsWidget*>(widget);
    Platform::ManagedObject* citation = citations ? citations->selectedSourceRelation() : nullptr;
    if (!citation || !editSheetView()) return;
    if (Platform::ManagedObjectRef source = citation->objectForKey(QStringLiteral("source")))
        editSheetView()->requestEditForObject(Platform::toVariant(source));
}

// Ends the hold taken by openNotesWidget and sweeps in the same step. The labels widget comes here
// too, although it takes no hold.
void BasePresetObjectRowsListContentSubView::widgetWillClose(QObject*)
{
    if (presetRows()) presetRows()->sweepAndRelease();
}

// Only the keys of the dictionary are used. The choices come in key order, which presetOptionsView
// later replaces by the order of the labels.
QList<BasePresetRowsListContentSubView::PresetChoice> BasePresetRowsListContentSubView::eventPresetChoices(EventKind kind)
{
    QList<PresetChoice> choices;
    const QMap<QString, qint64> types = EventCatalogue::eventTypeDictionary(kind);
    for (auto it = types.cbegin(); it != types.cend(); ++it)
        choices.append({it.key(), EventCatalogue::localizedStringForEventKey(kind, it.key()),
                        EventMenus::iconForEventKey(kind, it.key())});
    return choices;
}

// Changes the menu it is given: the title goes in at index 0 and moves the other items down by
// one, so a menu of three types ends with four items and the types at 1 to 3. The title has no
// action, and its tag of -1 lets a handler tell it from a choice.
Platform::PopUpButton* BasePresetRowsListContentSubView::addTypePullDownButton(Platform::Menu* menu, const QString& title,
                                                                               const QString& action)
{
    Platform::PopUpButton* button = standardPopUpButton();
    button->setTarget(this);
    button->setAction(action);
    // The pull-down's first item is its title.
    if (Platform::MenuItem* titleItem = menu->insertItemWithTitle(title, QString(), QString(), 0)) titleItem->setTag(-1);
    // Set after the title has been inserted, so the button takes over a menu that is already
    // complete.
    button->setMenu(menu);
    addButton(button);
    return button;
}

#include "moc_BasePresetRowsListContentSubView.cpp"
