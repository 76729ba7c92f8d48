/*
 * Shows the notes of one record and keeps list, text view and record in step. The builder in
 * registerNib creates the controls and stores them in the owner, and nibDidLoad fills the list,
 * selects the first note, starts observing the record's "notes" and binds the text view to the
 * selected note. Changes to the list go to the record first and come back through reloadNotes,
 * which copies the record's notes into the array controller. A flag keeps the observer quiet while
 * the widget makes such a change itself.
 */
#include "Classes/SharedSubViews/NotesWidget.h"

#include "Classes/Foundation/AquaSelectionTableView.h"
#include "OrvantaCore/Model/BaseObject.h"
#include "Platform/Base/Localization.h"
#include "Platform/UI/ArrayController.h"
#include "Platform/UI/Bindings.h"
#include "Platform/UI/MultiLineTextField.h"
#include "Platform/UI/Nib.h"
#include "Platform/UI/ObjectController.h"
#include "Platform/UI/TableModels.h"
#include "Platform/UI/Window.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QTextEdit>
#include <QVBoxLayout>

namespace NotesWidgetDetail {

const QString nibBaseName = QStringLiteral("NotesWidget");

QString text(const char* key)
{
    return Platform::localizedString(QString::fromLatin1(key), QStringLiteral("RecordWidgets"));
}

} // namespace NotesWidgetDetail

NotesWidget::NotesWidget(Platform::ManagedObject* noteContainer, QObject* parent)
    : BaseFloatingWidget(parent), noteContainer_(noteContainer)
{
    registerNib();
}

NotesWidget::~NotesWidget() = default;

void NotesWidget::reloadNotes()
{
    if (!notesArrayController_) return;
    // Read before the content is replaced and put back afterwards, so that a reload caused by a
    // change elsewhere does not cost the user the selection. Without a record the list simply
    // becomes empty.
    const QVariantList selected = notesArrayController_->selectedObjects();
    QVariantList notes;
    if (noteContainer_) {
        for (const Platform::ManagedObjectRef& note : noteContainer_->objectsForKey(QStringLiteral("notes")))
            notes.append(Platform::toVariant(note));
    }
    notesArrayController_->setContent(notes);
    notesArrayController_->setSelectedObjects(selected);
}

void NotesWidget::addNote(QObject*)
{
    // Notes are created and removed through BaseObject, so for a record of another type, or none,
    // the call does nothing.
    auto* container = dynamic_cast<BaseObject*>(noteContainer_.get());
    if (!container || !notesArrayController_) return;
    BaseObjectRef note;
    {
        // createNote changes "notes", which would call the observer in the middle of the change.
        // The rollback restores the flag at the closing brace, also on an early exit, so outside
        // changes are noticed again from there on.
        const QScopedValueRollback<bool> changing(changingNotes_, true);
        note = container->createNote();
    }
    if (!note) return;
    // The controller must hold the new note before it can be selected, so the reload comes first;
    // the selection it restores is then replaced by the new note alone.
    reloadNotes();
    notesArrayController_->setSelectedObjects({Platform::toVariant(note)});
    if (textView_) {
        // The popover's window makes it its first responder where it is one of ours.
        if (auto* window = qobject_cast<Platform::Window*>(textView_->window()))
            window->makeFirstResponder(textView_->textView());
        else
            textView_->textView()->setFocus(Qt::OtherFocusReason);
        // Comes after the selection has moved to the new note, as the text view is bound to it and
        // would otherwise mark the text of the note shown before.
        textView_->textView()->selectAll();
    }
}

void NotesWidget::deleteNote(QObject*)
{
    auto* container = dynamic_cast<BaseObject*>(noteContainer_.get());
    if (!container || !notesArrayController_) return;
    const QVariantList selected = notesArrayController_->selectedObjects();
    if (selected.isEmpty()) return;
    {
        const QScopedValueRollback<bool> changing(changingNotes_, true);
        // Only one note goes per call: with two selected, the last entry of the selection is
        // removed and the other stays.
        container->removeNote(Platform::objectFromVariant<Platform::ManagedObject>(selected.last()));
    }
    reloadNotes();
}

QString NotesWidget::nibName() const
{
    return QStringLiteral("NotesWidget.nib");
}

void NotesWidget::nibDidLoad()
{
    if (noteContainerController_)
        noteContainerController_->setContent(noteContainer_ ? Platform::toVariant(noteContainer_) : QVariant());
    // The list is filled before the first row is selected, and an empty list is left without a
    // selection.
    reloadNotes();
    if (notesArrayController_ && !notesArrayController_->arrangedObjects().isEmpty())
        notesArrayController_->setSelectionIndex(0);
    // Notes added or removed elsewhere (undo, another view) show here too.
    if (noteContainer_) {
        // The observer holds a guarded pointer, so a call that arrives after the widget is gone
        // does nothing. It also skips changes made by addNote and deleteNote, which reload by
        // themselves.
        QPointer<NotesWidget> self(this);
        noteContainer_->addObserver(this, QStringLiteral("notes"), 0,
                                    [self](Platform::KeyValueCoding*, const QString&, const Platform::KeyValueChange&) {
                                        if (self && !self->changingNotes_) self->reloadNotes();
                                    });
    }
    // The path goes through the controller's selection, so the text view follows from note to note
    // without being bound again.
    if (textView_ && notesArrayController_)
        Platform::bind(textView_.data(), Platform::ValueBinding, notesArrayController_.data(),
                       QStringLiteral("selection.text"), {{Platform::ContinuouslyUpdatesValueBindingOption, true}});
    if (notesTableView_)
        notesTableView_->setEmptyListInformativeString(NotesWidgetDetail::text("_NotesWidget_NoNotes"));
}

void NotesWidget::registerNib()
{
    if (Platform::Nib::hasNib(NotesWidgetDetail::nibBaseName)) return;
    // The builder captures nothing and works on the owner of the nib being loaded, so one
    // registration serves every NotesWidget.
    Platform::Nib::registerNib(NotesWidgetDetail::nibBaseName, [](Platform::NibContext& nib) {
        auto* owner = qobject_cast<NotesWidget*>(nib.owner());
        if (!owner) {
            nib.fail(QStringLiteral("the owner is no NotesWidget"));
            return;
        }
        // The controllers, the table, the text view and the push buttons are given this view as
        // parent and are deleted with it; the owner's outlets are QPointers and then turn null.
        Platform::View* content = nib.make<Platform::View>(QRectF(0, 0, 360, 260));
        nib.addTopLevelObject(content);
        auto* layout = new QVBoxLayout(content);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(6);
        auto* containerController = new Platform::ObjectController(QVariant(), content);
        nib.add(containerController);
        auto* notesController = new Platform::ArrayController(QVariantList(), content);
        // The list may stand without a selection, a case deleteNote checks for.
        notesController->setAvoidsEmptySelection(false);
        // Oldest first, so a note just added normally appears at the bottom.
        notesController->setSortDescriptors({Platform::SortDescriptor(QStringLiteral("creationDate"), true)});
        nib.add(notesController);

        auto* table = new AquaSelectionInfoTableView(content);
        nib.add(table);
        Platform::TableColumn column(QStringLiteral("text"), NotesWidgetDetail::text("_NotesWidget_NoteColumn"),
                                     QStringLiteral("text"));
        table->setTableModel(new Platform::ArrayControllerTableModel(notesController, {column}, table));
        table->horizontalHeader()->setStretchLastSection(true);
        table->horizontalHeader()->hide();
        table->verticalHeader()->hide();
        // Rows are for choosing only; the text is edited in the text view below, which writes to
        // the selected note.
        table->setEditTriggers(QAbstractItemView::NoEditTriggers);
        table->setSelectionBehavior(QAbstractItemView::SelectRows);
        // The stretch factor gives spare height to the table, while the text view keeps at least
        // its 100.
        layout->addWidget(table, 1);

        auto* textView = new Platform::MultiLineTextField(QRectF(0, 0, 360, 100), content);
        textView->setBordered(true);
        textView->setMinimumHeight(100);
        layout->addWidget(textView);

        auto* buttons = new QHBoxLayout();
        auto* add = new QPushButton(NotesWidgetDetail::text("_NotesWidget_AddNoteButton"), content);
        auto* remove = new QPushButton(NotesWidgetDetail::text("_NotesWidget_DeleteNoteButton"), content);
        // With the owner as context object the connection ends with the widget, so the captured
        // pointer is not used after its death.
        QObject::connect(add, &QPushButton::clicked, owner, [owner] { owner->addNote(nullptr); });
        QObject::connect(remove, &QPushButton::clicked, owner, [owner] { owner->deleteNote(nullptr); });
        buttons->addWidget(add);
        buttons->addWidget(remove);
        buttons->addStretch(1);
        layout->addLayout(buttons);

        owner->noteContainerController_ = containerController;
        owner->notesArrayController_ = notesController;
        owner->notesTableView_ = table;
        owner->textView_ = textView;
        owner->addButton_ = add;
        owner->deleteButton_ = remove;
        owner->setContentView(content);
    });
}

#include "moc_NotesWidget.cpp"
