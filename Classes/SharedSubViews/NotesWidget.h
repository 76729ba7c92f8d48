#pragma once

#include "Classes/Foundation/BaseFloatingWidget.h"
#include "Platform/Store/ManagedObject.h"
#include "Platform/UI/MultiLineTextField.h"

#include <QPointer>

class AquaSelectionInfoTableView;
class QPushButton;
namespace Platform {
class ArrayController;
class ObjectController;
} // namespace Platform

// The popover with the notes of one record (an event, a fact, a citation):
// the list of its notes, the text of the selected one (bound, every keystroke
// goes into the note), and add and delete. The list follows the record's
// "notes" while the widget is open. The record is held while the widget lives.
class NotesWidget : public BaseFloatingWidget {
    Q_OBJECT
public:
    explicit NotesWidget(Platform::ManagedObject* noteContainer, QObject* parent = nullptr);
    ~NotesWidget() override;

    Platform::ManagedObject* noteContainer() const { return noteContainer_.get(); }

    // A new note of the record, selected alone, its text selected in the
    // text view (which takes the focus) so that typing replaces it.
    Q_INVOKABLE void addNote(QObject* sender = nullptr);
    // Deletes the last selected note; nothing without a selection.
    Q_INVOKABLE void deleteNote(QObject* sender = nullptr);

    QString nibName() const override;
    void nibDidLoad() override;

    // Outlets (null before the first show).
    Platform::MultiLineTextField* textView() const { return textView_.data(); }
    Platform::ObjectController* noteContainerController() const { return noteContainerController_.data(); }
    Platform::ArrayController* notesArrayController() const { return notesArrayController_.data(); }
    AquaSelectionInfoTableView* notesTableView() const { return notesTableView_.data(); }
    QPushButton* addButton() const { return addButton_.data(); }
    QPushButton* deleteButton() const { return deleteButton_.data(); }

    static void registerNib();

private:
    void reloadNotes();

    Platform::ManagedObjectRef noteContainer_;
    QPointer<Platform::MultiLineTextField> textView_;
    QPointer<Platform::ObjectController> noteContainerController_;
    QPointer<Platform::ArrayController> notesArrayController_;
    QPointer<AquaSelectionInfoTableView> notesTableView_;
    QPointer<QPushButton> addButton_;
    QPointer<QPushButton> deleteButton_;
    // Set while the widget itself adds or removes a note: it reloads the
    // list once afterwards instead of from inside the change.
    bool changingNotes_ = false;
};
