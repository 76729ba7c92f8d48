/*
 * Runs the popover that lists the sources of a tree, to pick one, add a new one or remove the
 * selected ones. nibDidLoad() connects the controls described in registerNib() to the actions, and
 * each change of selection updates the select and remove buttons. Picking hands the source to the
 * delegate and closes the list, while adding and removing leave it open. Sources are created and
 * removed through ContextAdditions.
 */
#include "Classes/SharedSubViews/LargeSourcesListWidget.h"

#include "Classes/SharedSubViews/LargeRecordListsSupport.h"
#include "OrvantaCore/Model/ContextAdditions.h"
#include "OrvantaCore/Model/Source.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/TextField.h"

LargeSourcesListWidget::LargeSourcesListWidget(Platform::ManagedObjectContext* context, Source* sourceToSelectFirst,
                                               QObject* parent)
    : BaseLargeObjectsListWidget(context, sourceToSelectFirst, parent)
{
}

LargeSourcesListWidget::~LargeSourcesListWidget() = default;

QString LargeSourcesListWidget::nibName() const
{
    return QStringLiteral("LargeSourcesListWidget.nib");
}

void LargeSourcesListWidget::nibDidLoad()
{
    // The button names must match the object names in registerNib(), and the action names the
    // methods of this class. "title" is also the identifier of the column drawn in bold.
    static const ListParts parts = {QStringLiteral("Source"),
                                    TableAutosaveName,
                                    KeyForPreferences,
                                    QStringLiteral("title"),
                                    QStringLiteral("selectButton"),
                                    QStringLiteral("addButton"),
                                    QStringLiteral("removeButton"),
                                    QStringLiteral("selectSource:"),
                                    QStringLiteral("addSource:"),
                                    QStringLiteral("removeSource:")};
    connectListParts(parts);
    // An item view does not take ownership of its delegate; with the table as parent, the delegate
    // is deleted together with it.
    table_->setItemDelegate(new LargeRecordListsSupport::BoldColumnCellDelegate(QStringLiteral("title"), table_));
    prepareListContent(parts);
    // Sets the buttons for the selection the list starts with.
    selectionDidChange();
}

void LargeSourcesListWidget::widgetDidOpen()
{
    BaseLargeObjectsListWidget::widgetDidOpen();
    // The table learns its width only once shown.
    if (table_) table_->sizeToFit();
}

Platform::Predicate LargeSourcesListWidget::searchPredicateForString(const QString& text)
{
    // Splitting at blanks turns "church  book" into "church" and "book"; a title must contain
    // both, in either order. The place column is shown but not searched.
    const QStringList words = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.isEmpty()) return Platform::Predicate();
    return Platform::Predicate::predicateMatchingEveryWord(words, {QStringLiteral("title CONTAINS[cd] %@")});
}

void LargeSourcesListWidget::selectionDidChange()
{
    // Without a controller there is no selection to judge, so the buttons keep their state.
    if (!arrayController_) return;
    const qsizetype selected = arrayController_->selectedObjects().size();
    // Picking needs a single source, removing at least one: with three selected, only the remove
    // button is enabled.
    if (selectButton_) selectButton_->setEnabled(selected == 1);
    if (deleteButton_) deleteButton_->setEnabled(selected >= 1);
}

void LargeSourcesListWidget::addSource(QObject*)
{
    if (!context_ || !arrayController_) return;
    const BaseObjectRef created = ContextAdditions::createNewSource(*context_);
    // Nothing was created, so the search text and the selection stay as they were.
    if (!created) return;
    // An untitled source matches no search: show it rather than nothing.
    if (searchField_ && !searchField_->stringValue().isEmpty()) searchField_->setStringValue(QString());
    // The order matters: the insertion is processed first, then the list is arranged again, and
    // only then is the new source selected and its row looked up. Selected earlier, it might not
    // be in the arranged list yet.
    context_->processPendingChanges();
    arrayController_->rearrangeObjects();
    const QVariant object = Platform::toVariant(created.get());
    arrayController_->setSelectedObjects({object});
    // The row depends on the current sort, so the new source need not be at the end. indexOf()
    // gives -1 when it is not in the arranged list, and then nothing is scrolled.
    const qsizetype row = arrayController_->arrangedObjects().indexOf(object);
    if (table_ && row >= 0) table_->scrollRowToVisible(int(row));
}

void LargeSourcesListWidget::removeSource(QObject*)
{
    // The function passed here removes one source; the two texts name the undo step, one worded
    // for a single source and one for several.
    removeSelectedObjects(
        [this](Platform::ManagedObject* source) { ContextAdditions::removeSource(*context_, source); },
        LargeRecordListsSupport::text("_LargeSourcesListWidget_RemoveSourceUndo"),
        LargeRecordListsSupport::text("_LargeSourcesListWidget_RemoveSourcesUndo"));
}

void LargeSourcesListWidget::selectSource(QObject* sender)
{
    bool ignore = false;
    // If ignore is set, the click has no effect and the list stays open. Otherwise the list closes
    // even when no delegate adopts the protocol, and a null object reaches the delegate as a null
    // source.
    Platform::ManagedObject* object = objectToHand(sender, &ignore);
    if (ignore) return;
    if (auto* delegate = dynamic_cast<LargeSourcesListWidgetDelegateProtocol*>(delegate_.data()))
        delegate->largeSourcesListWidget(this, dynamic_cast<Source*>(object));
    close();
}

void LargeSourcesListWidget::registerNib()
{
    namespace Lists = LargeRecordListsSupport;
    // The first button list goes to the left side and the second to the right. Titles come from
    // the shared "LargeRecordListWidgets" table, so a new column or button needs its key there.
    Lists::registerListNib(
        QStringLiteral("LargeSourcesListWidget"),
        {Lists::textColumn(QStringLiteral("title"), "_LargeSourcesListWidget_TitleColumn", QStringLiteral("title"),
                           300),
         Lists::textColumn(QStringLiteral("place"), "_LargeSourcesListWidget_PlaceColumn", QStringLiteral("place"),
                           160),
         Lists::iconColumn(QStringLiteral("label"), "_LargeRecordLists_LabelColumn", QStringLiteral("labelImage")),
         Lists::iconColumn(QStringLiteral("hasMedia"), "_LargeRecordLists_MediaColumn", QStringLiteral("hasMediaIcon")),
         Lists::iconColumn(QStringLiteral("hasNote"), "_LargeRecordLists_NoteColumn", QStringLiteral("hasNoteIcon"))},
        {{QStringLiteral("addButton"), "_LargeSourcesListWidget_AddButton"},
         {QStringLiteral("removeButton"), "_LargeSourcesListWidget_RemoveButton"}},
        {{QStringLiteral("selectButton"), "_LargeRecordLists_SelectButton"}});
}

#include "moc_LargeSourcesListWidget.cpp"
