/*
 * Lists the notes of one record as editable rows and writes what the user changes back into the
 * model. Initialisation takes the sheet's root object and sets up two change observers that share
 * one callback, updateNotes(), which re-sorts the notes into allNotes_, points the second observer
 * at them and reloads the list. The list then asks for cells row by row, and the note itself
 * travels along as the represented object of rows, menu items and floating widgets. The edit
 * handlers touch only the model; the rows follow through the observers. Both observers and the
 * delayed focus call refer back to this object, so they are taken down before it goes.
 */
#include "Classes/EditSheet/SharedSections/SharedEditSheetContentSubView_NotesContentView.h"

#include "Classes/EditSheet/BaseEditSheetBorderBarView.h"
#include "Classes/EditSheet/BaseEditSheetListContentSubViewObjectsChangeObserver.h"
#include "Classes/EditSheet/EditSheetListControls.h"
#include "Classes/EditSheet/EditSheetViewContentView.h"
#include "Classes/EditSheet/SharedSections/SharedSectionTexts.h"
#include "Classes/Foundation/ImagePopUpButtons.h"
#include "Classes/SharedSubViews/SelectLabelsWidget.h"
#include "Platform/Base/Localization.h"
#include "Platform/Base/RunLoop.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Images.h"
#include "Platform/UI/Menu.h"
#include "Platform/UI/Window.h"

#include <QLocale>

#include <algorithm>

namespace SharedEditSheetContentSubView_NotesContentViewDetail {

using SharedSectionTexts::sectionText;

using SharedSectionTexts::commonText;

// Gives a plain pointer that keeps nothing alive. Callers test it for null, which is how a cell,
// menu item or widget without a note is turned away.
BaseObject* noteOf(const QVariant& value)
{
    return Platform::objectFromVariant<BaseObject>(value);
}

// Invalid dates sort before valid ones; the order is strict and total.
int compareDates(const QDateTime& a, const QDateTime& b)
{
    // Exactly one date is valid here, so an undated note against one dated 1 May gives -1 and goes
    // first.
    if (a.isValid() != b.isValid()) return a.isValid() ? 1 : -1;
    // Two invalid dates count as equal, so the caller moves on to its next sort key.
    if (!a.isValid() || a == b) return 0;
    return a < b ? -1 : 1;
}

// Converts to local time first, so a moment stored as 23:30 UTC reads 00:30 of the next day for a
// user at UTC+1.
QString formattedDate(const QDateTime& date)
{
    return QLocale().toString(date.toLocalTime(), QLocale::ShortFormat);
}

// The keys whose change refreshes the list: those shown in a cell or used for sorting. "labels"
// and "isPrivate" are absent: a label edit shows through "labelImage", and the private flag is
// read afresh when the row's menu is built.
const QStringList noteKeys = {QStringLiteral("text"), QStringLiteral("changeDate"), QStringLiteral("creationDate"),
                              QStringLiteral("labelImage")};

} // namespace SharedEditSheetContentSubView_NotesContentViewDetail

SharedEditSheetContentSubView_NotesContentView::SharedEditSheetContentSubView_NotesContentView() = default;

SharedEditSheetContentSubView_NotesContentView::~SharedEditSheetContentSubView_NotesContentView()
{
    // The pending focus call captures this object and would otherwise run on a destroyed section.
    Platform::RunLoop::main().cancelPreviousPerformRequests(this);
    // The callback captures this object too, so it is cut off first. Both pointers are already
    // null if contentSubViewWillBeRemoved() ran before.
    if (objectForNotePropertyWatch_) objectForNotePropertyWatch_->setTarget(nullptr);
    if (notesPropertyWatch_) notesPropertyWatch_->setTarget(nullptr);
}

void SharedEditSheetContentSubView_NotesContentView::initWithEditSheetView(EditSheetView* editSheetView,
                                                                           EditSheetViewContentView* contentView)
{
    // The record is not set yet during the base call, so anything the base asks for here sees an
    // empty list; updateNotes() at the end makes up for it.
    BaseEditSheetListContentSubView::initWithEditSheetView(editSheetView, contentView);
    // Without a content view the record stays empty, and the section works as a list without
    // notes.
    if (contentView) objectForNotes_ = BaseObjectRef(Platform::objectFromVariant<BaseObject>(contentView->rootObject()));
    // Which object and key changed does not matter, since the whole list is read again.
    auto refresh = [this](const QVariant&, const QString&) { updateNotes(); };
    // Two observers are needed because their targets differ in lifetime: the record stays the
    // same, while the set of notes is replaced at each refresh.
    objectForNotePropertyWatch_ = std::make_unique<BaseEditSheetListContentSubViewObjectsChangeObserver>(this, refresh);
    notesPropertyWatch_ = std::make_unique<BaseEditSheetListContentSubViewObjectsChangeObserver>(this, refresh);
    if (objectForNotes_)
        objectForNotePropertyWatch_->setObjectsToObserve({Platform::toVariant(objectForNotes_)}, {QStringLiteral("notes")});
    // Has to come after both observers exist, because watchNotes() does nothing without
    // notesPropertyWatch_.
    updateNotes();
}

// Sorts a copy and leaves the argument as it was. The references must not be null, since the
// comparison reads through them unchecked.
QList<Platform::ManagedObjectRef>
SharedEditSheetContentSubView_NotesContentView::sortedNotes(const QList<Platform::ManagedObjectRef>& notes)
{
    using namespace SharedEditSheetContentSubView_NotesContentViewDetail;
    QList<Platform::ManagedObjectRef> sorted = notes;
    auto date = [](const Platform::ManagedObjectRef& note, const QString& key) {
        return note->valueForKey(key).toDateTime();
    };
    // Example: A has no creation date, B was made 1 May and changed 3 May, C was made 1 May and
    // changed 2 May. A goes first as undated; B and C tie on creation and the change date puts C
    // ahead, giving A, C, B. The stable sort leaves notes equal in all three keys in their
    // incoming order, so they don't swap places between refreshes.
    std::stable_sort(sorted.begin(), sorted.end(), [&](const Platform::ManagedObjectRef& a, const Platform::ManagedObjectRef& b) {
        // A nonzero result settles the order at once; zero falls through to the next key.
        if (int order = compareDates(date(a, QStringLiteral("creationDate")), date(b, QStringLiteral("creationDate"))))
            return order < 0;
        if (int order = compareDates(date(a, QStringLiteral("changeDate")), date(b, QStringLiteral("changeDate"))))
            return order < 0;
        // QString's operator compares code units, not by locale rules, so "Zoo" comes before
        // "apple".
        return a->valueForKey(QStringLiteral("text")).toString() < b->valueForKey(QStringLiteral("text")).toString();
    });
    return sorted;
}

QString SharedEditSheetContentSubView_NotesContentView::datesString(const QDateTime& creationDate,
                                                                   const QDateTime& changeDate)
{
    using namespace SharedEditSheetContentSubView_NotesContentViewDetail;
    QString text;
    if (creationDate.isValid())
        text = commonText("_Common_CreationDate") + QStringLiteral(": \r") + formattedDate(creationDate);
    // A record's change date starts out as its creation date: a note never
    // edited shows only when it was made.
    if (changeDate.isValid() && changeDate != creationDate) {
        // The blank line separates two parts, so it is added only if the creation part is there; a
        // note with just a change date starts directly with its label.
        if (!text.isEmpty()) text += QStringLiteral("\r\r");
        text += commonText("_Common_ChangeDate") + QStringLiteral(": \r") + formattedDate(changeDate);
    }
    return text;
}

void SharedEditSheetContentSubView_NotesContentView::updateNotes()
{
    // This call and the matching one at the end bracket the refresh, so observers of the count
    // text learn of it. The two must stay paired and use the same key.
    willChangeValueForKey(QStringLiteral("countDisplayString"));
    // Without a record the list is emptied, so the reload clears the rows.
    allNotes_ = objectForNotes_ ? sortedNotes(objectForNotes_->notes()) : QList<Platform::ManagedObjectRef>();
    // Follows the assignment because it reads allNotes_: a note just added is observed from now
    // on, and a removed one no longer is.
    watchNotes();
    reloadData();
    didChangeValueForKey(QStringLiteral("countDisplayString"));
}

void SharedEditSheetContentSubView_NotesContentView::watchNotes()
{
    using namespace SharedEditSheetContentSubView_NotesContentViewDetail;
    // There is no observer before initialisation or after contentSubViewWillBeRemoved(); a refresh
    // then still sorts and reloads, but watches nothing.
    if (!notesPropertyWatch_) return;
    QVariantList notes;
    for (const Platform::ManagedObjectRef& note : allNotes_) notes.append(Platform::toVariant(note));
    notesPropertyWatch_->setObjectsToObserve(notes, noteKeys);
}

void SharedEditSheetContentSubView_NotesContentView::contentSubViewWillBeRemoved()
{
    BaseEditSheetListContentSubView::contentSubViewWillBeRemoved();
    // A focus meant for a page that is going is of no use any more.
    Platform::RunLoop::main().cancelPreviousPerformRequests(this);
    for (auto* watch : {objectForNotePropertyWatch_.get(), notesPropertyWatch_.get()}) {
        if (!watch) continue;
        // The target goes first, so nothing set off by the flush can call back into this section.
        watch->setTarget(nullptr);
        watch->flushObservedObjects();
    }
    // Leaves null pointers behind, which watchNotes() and the destructor test for.
    objectForNotePropertyWatch_.reset();
    notesPropertyWatch_.reset();
}

QString SharedEditSheetContentSubView_NotesContentView::title() const
{
    return SharedEditSheetContentSubView_NotesContentViewDetail::sectionText(
        "_SharedEditSheetContentSubView_NotesContentView_Title");
}

QString SharedEditSheetContentSubView_NotesContentView::countDisplayString() const
{
    // Asks the record for its count instead of using allNotes_, so the number does not depend on
    // the last refresh. A count of 0 gives an empty text, 3 gives "3".
    const qint64 count = objectForNotes_ ? objectForNotes_->countForKey(QStringLiteral("notes")) : 0;
    return count < 1 ? QString() : QString::number(count);
}

QString SharedEditSheetContentSubView_NotesContentView::placeholderStringForEmptyList() const
{
    return SharedEditSheetContentSubView_NotesContentViewDetail::sectionText("_NoNotesFound");
}

void SharedEditSheetContentSubView_NotesContentView::buildButtons()
{
    BaseEditSheetListContentSubView::buildButtons();
    // The action names the invokable addNote() as text, so the compiler won't notice if only one
    // of the two is renamed.
    addStandardButton(SharedSectionTexts::sectionText("_AddNewNoteButton"), QStringLiteral("addNote:"));
}

void SharedEditSheetContentSubView_NotesContentView::placeholderTextHasBeenClicked()
{
    // The sender is a formality here: addNote() ignores it.
    addNote(this);
}

Platform::ManagedObjectContext* SharedEditSheetContentSubView_NotesContentView::managedObjectContext() const
{
    return objectForNotes_ ? objectForNotes_->managedObjectContext() : nullptr;
}

QString SharedEditSheetContentSubView_NotesContentView::headerTitleForColumn(qint64 column) const
{
    using namespace SharedEditSheetContentSubView_NotesContentViewDetail;
    if (column == 1) return commonText("_Common_Text");
    if (column == 2) return commonText("_Common_Date");
    return QString();
}

QImage SharedEditSheetContentSubView_NotesContentView::headerImageForColumn(qint64 column) const
{
    // This column has an image for a header, which is why headerTitleForColumn() returns an empty
    // text for it.
    if (column == 0) return Platform::Images::imageNamed(QStringLiteral("LabelTableHeader"));
    return BaseEditSheetListContentSubView::headerImageForColumn(column);
}

// Turns fixed widths of 24 and 100 into shares of the table and leaves the rest to the text. For a
// table 400 wide that is 0.06, 0.69 and 0.25, together 1.
float SharedEditSheetContentSubView_NotesContentView::columnWidthPercentageOfColumn(qint64 column,
                                                                                     qint64 tableWidth) const
{
    // Keeps the divisions below from dividing by zero while the table has no width.
    const float width = float(std::max<qint64>(tableWidth, 1));
    switch (column) {
    case 0: return 24.0f / width;
    case 1: return 1.0f - 100.0f / width - 24.0f / width;
    case 2: return 100.0f / width;
    default: return 0;
    }
}

// Handing out the note instead of its row number lets later handlers find the right note even
// after a refresh has reordered the rows.
QVariant SharedEditSheetContentSubView_NotesContentView::representedObjectForRow(qint64 row) const
{
    if (row < 0 || row >= allNotes_.size()) return QVariant();
    return Platform::toVariant(allNotes_.at(row));
}

QString SharedEditSheetContentSubView_NotesContentView::controlClassForRowWithRepresentedObject(const QVariant&,
                                                                                                qint64 column) const
{
    // These class names must agree with the casts in configureControl(); a control of another
    // class would be left unconfigured there.
    switch (column) {
    case 0: return QStringLiteral("EditSheetListImageControl");
    case 1: return QStringLiteral("EditSheetListTextControl");
    case 2: return QStringLiteral("EditSheetListLabelControl");
    default: return QString();
    }
}

void SharedEditSheetContentSubView_NotesContentView::configureControl(BaseEditSheetListControl* control,
                                                                      const QVariant&, qint64 column)
{
    // Class and column must both match; otherwise the next branch is tried, and a control that
    // fits none stays as it is.
    if (auto* image = qobject_cast<EditSheetListImageControl*>(control); image && column == 0) {
        image->setTarget(this);
        // selectLabels() expects the clicked control as its sender, since it finds the note
        // through that control's row.
        image->setAction(QStringLiteral("selectLabels:"));
    } else if (auto* text = qobject_cast<EditSheetListTextControl*>(control); text && column == 1) {
        text->setPlaceholder(
            Platform::localizedString(QStringLiteral("_Note_NewNoteText"), QStringLiteral("CoreNotes"), QStringLiteral("OrvantaCore")));
    } else if (auto* label = qobject_cast<EditSheetListLabelControl*>(control); label && column == 2) {
        label->setLabelFontSize(10);
        label->setHasPlaceholderColoring(true);
        // datesString() breaks its lines with "\r", so the label has to handle several lines.
        label->setIsMultilineAware(true);
        // The dates take several lines in a narrow column: wrapped, never cut.
        label->setLineBreakMode(Platform::LineBreakMode::WordWrapping);
    }
}

QVariant SharedEditSheetContentSubView_NotesContentView::valueForRowWithRepresentedObject(const QVariant& object,
                                                                                          qint64 column) const
{
    const BaseObject* note = SharedEditSheetContentSubView_NotesContentViewDetail::noteOf(object);
    if (!note) return QVariant();
    switch (column) {
    case 0: {
        const QString imageName = note->valueForKey(QStringLiteral("labelImage")).toString();
        // An empty image name yields an empty value instead of being looked up as an image.
        return imageName.isEmpty() ? QVariant() : QVariant(Platform::Images::imageNamed(imageName));
    }
    case 1: return note->valueForKey(QStringLiteral("text")).toString();
    case 2: return datesString(note->creationDate(), note->changeDate());
    default: return QVariant();
    }
}

void SharedEditSheetContentSubView_NotesContentView::setValueOfRowWithRepresentedObject(const QVariant& value,
                                                                                        const QVariant& object,
                                                                                        qint64 column)
{
    // The other columns have no direct input: labels change through the picker, and the dates are
    // only displayed.
    if (column != 1) return;
    if (BaseObject* note = SharedEditSheetContentSubView_NotesContentViewDetail::noteOf(object))
        note->setValueForKey(value.toString(), QStringLiteral("text"));
}

QList<Platform::View*> SharedEditSheetContentSubView_NotesContentView::buttonsForRowWithRepresentedObject(
    const QVariant& object)
{
    auto* button = new ImagePopUpButton(QRectF(0, 0, 16, 16),
                                        Platform::Images::imageNamed(QStringLiteral("EditSheetOptionsButton"), QSizeF(16, 16)));
    button->setImagePopUpButtonDelegate(this);
    // menuForImagePopUpButton() reads the note back from here, so a button without this value
    // would get no menu.
    button->setUserData(object);
    return {button};
}

Platform::Menu* SharedEditSheetContentSubView_NotesContentView::menuForImagePopUpButton(ImagePopUpButton* button)
{
    using namespace SharedEditSheetContentSubView_NotesContentViewDetail;
    const QVariant object = button ? button->userData() : QVariant();
    BaseObject* note = noteOf(object);
    // Leaves before the previous menu is touched; a null button ends here too, through its empty
    // value.
    if (!note) return nullptr;
    // The menu is made for this click; the previous one is of no use any more.
    if (rowMenu_) rowMenu_->deleteLater();
    // With the section as parent, the last menu made is destroyed together with it.
    auto* menu = new Platform::Menu(QString(), this);
    rowMenu_ = menu;

    Platform::MenuItem* remove = menu->addItemWithTitle(sectionText("_RemoveNoteButton"), QStringLiteral("removeNote:"));
    remove->setTarget(this);
    // The action receives only the menu item, so the item has to carry the note.
    remove->setRepresentedObject(object);
    menu->addItem(Platform::MenuItem::separatorItem());
    // The title tells what the click will do, not the present state: a private note offers
    // "_MarkAsNotPrivateMenuItem".
    const char* privateKey = note->isPrivate() ? "_MarkAsNotPrivateMenuItem" : "_MarkAsPrivateMenuItem";
    Platform::MenuItem* toggle = menu->addItemWithTitle(
        Platform::localizedString(QString::fromLatin1(privateKey), QStringLiteral("EditPersonSheetPane")),
        QStringLiteral("togglePrivate:"));
    toggle->setTarget(this);
    toggle->setRepresentedObject(object);
    return menu;
}

void SharedEditSheetContentSubView_NotesContentView::delayedSetFirstResponderForNote(const QVariant& note)
{
    BaseEditSheetListContentSubViewRowView* row = findRowForRepresentedObject(note);
    // The row is searched for at the time of the call, as the list may have been reloaded since
    // the note was made. The text cell is control 1, so at least two controls must exist before
    // at(1).
    if (!row || row->controls().size() < 2) return;
    auto* textControl = qobject_cast<EditSheetListTextControl*>(row->controls().at(1));
    if (!textControl) return;
    // Without a platform window only the focus is skipped; the scrolling below still takes place.
    if (auto* window = qobject_cast<Platform::Window*>(QWidget::window()))
        window->makeFirstResponder(textControl->keyView());
    // The cell's bounds are first brought into this view's coordinates. A cell at (10, 100) sized
    // 200 × 20 becomes (-22, 68) sized 264 × 84.
    const QRectF around = convertRectFromView(textControl->bounds(), textControl).adjusted(-32, -32, 32, 32);
    scrollRectToVisible(around);
}

void SharedEditSheetContentSubView_NotesContentView::addNote(QObject*)
{
    if (!objectForNotes_) return;
    // Nothing is inserted into allNotes_ here; the row comes from the observer on the record's
    // "notes".
    BaseObjectRef note = objectForNotes_->createEmptyNoteWithoutPlaceholder();
    if (!note) return;
    // The row appears with the next refresh; the focus follows once it stands.
    Platform::RunLoop::main().performAfterDelay(this, focusNewNoteDelay, [this, note]() {
        delayedSetFirstResponderForNote(Platform::toVariant(note));
    });
}

void SharedEditSheetContentSubView_NotesContentView::removeNote(QObject* sender)
{
    auto* item = qobject_cast<Platform::MenuItem*>(sender);
    BaseObject* note = item ? SharedEditSheetContentSubView_NotesContentViewDetail::noteOf(item->representedObject()) : nullptr;
    // The removal goes through the owning record, whose "notes" change then takes the row away.
    if (note && objectForNotes_) objectForNotes_->removeNote(note);
}

void SharedEditSheetContentSubView_NotesContentView::togglePrivate(QObject* sender)
{
    auto* item = qobject_cast<Platform::MenuItem*>(sender);
    BaseObject* note = item ? SharedEditSheetContentSubView_NotesContentViewDetail::noteOf(item->representedObject()) : nullptr;
    // Flips the flag as it stands now, not as it was when the menu was built.
    if (note) note->setIsPrivate(!note->isPrivate());
}

void SharedEditSheetContentSubView_NotesContentView::labelsChanged(const QVariant& labels, QObject* widget)
{
    auto* floating = qobject_cast<BaseFloatingWidget*>(widget);
    // The note comes from the user data that selectLabels() put on the widget, so the report
    // reaches the right note even if the rows have moved since.
    BaseObject* note = floating ? SharedEditSheetContentSubView_NotesContentViewDetail::noteOf(floating->userData()) : nullptr;
    if (note) note->setValueForKey(labels, QStringLiteral("labels"));
}

void SharedEditSheetContentSubView_NotesContentView::isPrivateChanged(const QVariant& isPrivate, QObject* widget)
{
    auto* floating = qobject_cast<BaseFloatingWidget*>(widget);
    BaseObject* note = floating ? SharedEditSheetContentSubView_NotesContentViewDetail::noteOf(floating->userData()) : nullptr;
    // An empty value converts to false and so clears the flag.
    if (note) note->setValueForKey(isPrivate.toBool(), QStringLiteral("isPrivate"));
}

void SharedEditSheetContentSubView_NotesContentView::selectLabels(QObject* sender)
{
    auto* control = qobject_cast<BaseEditSheetListControl*>(sender);
    BaseEditSheetListContentSubViewRowView* row = control ? control->rowView() : nullptr;
    const QVariant object = row ? row->representedObject() : QVariant();
    BaseObject* note = SharedEditSheetContentSubView_NotesContentViewDetail::noteOf(object);
    // Checked before anything is closed, so a click on a cell without a note leaves an open widget
    // alone.
    if (!note) return;
    BaseFloatingWidget::closeCurrentTopmostWidget();
    // The picker starts from the note's current labels and private flag; its changes come back
    // through the two actions set below.
    auto* widget = new SelectLabelsWidget(note->labels(), note->isPrivate(), managedObjectContext(),
                                          qobject_cast<Platform::Window*>(QWidget::window()));
    widget->setChangesTarget(this);
    widget->setChangesAction(QStringLiteral("labelsChanged:inWidget:"));
    widget->setIsPrivateChangesTarget(this);
    widget->setIsPrivateChangesAction(QStringLiteral("isPrivateChanged:inWidget:"));
    widget->setDelegate(this);
    widget->setRetainsDelegate(true);
    // Has to be set before the widget is shown, since both report handlers read the note from it.
    widget->setUserData(object);
    widget->showAttachedToView(control, QSizeF(0, 0), Platform::RectEdge::MinY);
    // Gives up the creating reference only after showing; the widget must not be used here past
    // this point.
    widget->release();
}

#include "moc_SharedEditSheetContentSubView_NotesContentView.cpp"
