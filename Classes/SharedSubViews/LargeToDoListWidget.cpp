/*
 * Fills and drives the large to-do popover on top of the shared list base. registerNib supplies
 * the columns and buttons, nibDidLoad then wires them to the methods here, and widgetDidOpen fits
 * the columns once the table is on screen. The selection held by the array controller is the
 * shared state: it decides which buttons are enabled, what is handed to the delegate and what is
 * removed. Picking ends with the list closed, while adding and removing leave it open. The parts
 * exist only after the nib has loaded, so the selection and add methods check for them first.
 */
#include "Classes/SharedSubViews/LargeToDoListWidget.h"

#include "Classes/SharedSubViews/LargeRecordListsSupport.h"
#include "OrvantaCore/Model/ContextAdditions.h"
#include "OrvantaCore/Model/Source.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/TextField.h"
#include "Platform/UI/Window.h"

LargeToDoListWidget::LargeToDoListWidget(Platform::ManagedObjectContext* context, ToDo* toDoToSelectFirst,
                                         Platform::Window* windowForSheet, QObject* parent)
    : BaseLargeObjectsListWidget(context, toDoToSelectFirst, parent), windowForSheet_(windowForSheet)
{
}

LargeToDoListWidget::~LargeToDoListWidget() = default;

QString LargeToDoListWidget::nibName() const
{
    return QStringLiteral("LargeToDoListWidget.nib");
}

void LargeToDoListWidget::nibDidLoad()
{
    // Built once, on the first load, and shared by later widgets. The entries are positional
    // strings, so swapping two of them still compiles but wires the wrong part. The three action
    // names match the invokable methods below, and the button names match those given in
    // registerNib.
    static const ListParts parts = {QStringLiteral("ToDo"),
                                    QString(),
                                    KeyForPreferences,
                                    QStringLiteral("title"),
                                    QStringLiteral("selectButton"),
                                    QStringLiteral("addButton"),
                                    QStringLiteral("removeButton"),
                                    QStringLiteral("selectToDo:"),
                                    QStringLiteral("addToDo:"),
                                    QStringLiteral("removeToDo:")};
    connectListParts(parts);
    LargeRecordListsSupport::showHelpTextWhileNotSearching(
        searchField_, table_, LargeRecordListsSupport::text("_LargeToDoListWidget_EmptyList"));
    prepareListContent(parts);
    table_->setHeaderImage(QStringLiteral("statusIcon"), QStringLiteral("ToDoStatusTableHeader"));
    table_->setHeaderImage(QStringLiteral("priorityIcon"), QStringLiteral("ToDoPriorityTableHeader"));
    // Run once by hand so that the buttons fit the selection from the start, not only after its
    // first change.
    selectionDidChange();
}

void LargeToDoListWidget::widgetDidOpen()
{
    BaseLargeObjectsListWidget::widgetDidOpen();
    // The table learns its width only once shown.
    if (table_) table_->sizeToFit();
}

Platform::Predicate LargeToDoListWidget::searchPredicateForString(const QString& text)
{
    // Only blanks split and empty pieces are dropped: "paint  roof" gives "paint" and "roof",
    // which finds "Roof: buy paint" because order does not matter. A text of blanks alone gives no
    // words and so no filter.
    const QStringList words = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.isEmpty()) return Platform::Predicate();
    return Platform::Predicate::predicateMatchingEveryWord(words, {QStringLiteral("title CONTAINS[cd] %@")});
}

void LargeToDoListWidget::selectionDidChange()
{
    if (!arrayController_) return;
    const qsizetype selected = arrayController_->selectedObjects().size();
    // With nothing selected both buttons are off, with one to-do both are on, and with three only
    // remove stays on, since just one can be handed to the delegate.
    if (selectButton_) selectButton_->setEnabled(selected == 1);
    if (deleteButton_) deleteButton_->setEnabled(selected >= 1);
}

void LargeToDoListWidget::selectToDo(QObject* sender)
{
    // When objectToHand sets the flag, the call is dropped as a whole: the delegate hears nothing
    // and the list stays open.
    bool ignore = false;
    Platform::ManagedObject* object = objectToHand(sender, &ignore);
    if (ignore) return;
    if (auto* delegate = dynamic_cast<LargeToDoListWidgetDelegateProtocol*>(delegate_.data()))
        delegate->largeToDoListWidget(this, dynamic_cast<ToDo*>(object));
    close();
}

void LargeToDoListWidget::addToDo(QObject*)
{
    if (!context_ || !arrayController_) return;
    // Created before the search is cleared, so a failed creation leaves the typed search as it
    // was.
    const BaseObjectRef created = ContextAdditions::createNewToDo(*context_);
    if (!created) return;
    // An untitled to-do matches no search: show it rather than nothing.
    if (searchField_ && !searchField_->stringValue().isEmpty()) searchField_->setStringValue(QString());
    // The order matters: the new to-do has to be in the arranged list before it can be selected
    // and its row looked up.
    context_->processPendingChanges();
    arrayController_->rearrangeObjects();
    const QVariant object = Platform::toVariant(created.get());
    arrayController_->setSelectedObjects({object});
    // The sort decides where the to-do lands, so the row is known only after rearranging. It is -1
    // when the to-do is not in the list, and then nothing scrolls.
    const qsizetype row = arrayController_->arrangedObjects().indexOf(object);
    if (table_ && row >= 0) table_->scrollRowToVisible(int(row));
}

void LargeToDoListWidget::removeToDo(QObject*)
{
    removeSelectedObjects([this](Platform::ManagedObject* toDo) { ContextAdditions::removeToDo(*context_, toDo); },
                          LargeRecordListsSupport::text("_LargeToDoListWidget_RemoveToDoUndo"),
                          LargeRecordListsSupport::text("_LargeToDoListWidget_RemoveToDosUndo"));
}

void LargeToDoListWidget::registerNib()
{
    namespace Lists = LargeRecordListsSupport;
    // nibDidLoad sets its header images by the identifiers "statusIcon" and "priorityIcon", so a
    // column renamed here must be renamed there too.
    Lists::registerListNib(
        QStringLiteral("LargeToDoListWidget"),
        {Lists::iconColumn(QStringLiteral("statusIcon"), "_LargeToDoListWidget_StatusColumn",
                           QStringLiteral("statusIcon")),
         Lists::iconColumn(QStringLiteral("priorityIcon"), "_LargeToDoListWidget_PriorityColumn",
                           QStringLiteral("priorityIcon")),
         Lists::textColumn(QStringLiteral("title"), "_LargeToDoListWidget_TitleColumn", QStringLiteral("title"), 300),
         Lists::textColumn(QStringLiteral("dueDate"), "_LargeToDoListWidget_DueDateColumn", QStringLiteral("dueDate"),
                           110),
         Lists::iconColumn(QStringLiteral("label"), "_LargeRecordLists_LabelColumn", QStringLiteral("labelImage")),
         Lists::iconColumn(QStringLiteral("hasNote"), "_LargeRecordLists_NoteColumn", QStringLiteral("hasNoteIcon"))},
        {{QStringLiteral("addButton"), "_LargeToDoListWidget_AddButton"},
         {QStringLiteral("removeButton"), "_LargeToDoListWidget_RemoveButton"}},
        {{QStringLiteral("selectButton"), "_LargeRecordLists_SelectButton"}});
}

#include "moc_LargeToDoListWidget.cpp"
