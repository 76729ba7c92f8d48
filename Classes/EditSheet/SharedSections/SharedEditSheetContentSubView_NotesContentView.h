#pragma once

#include "Classes/EditSheet/BaseEditSheetListContentSubView.h"
#include "OrvantaCore/Model/BaseObject.h"

#include <QDateTime>
#include <QPointer>
#include <QVariant>

#include <memory>

class BaseEditSheetListContentSubViewObjectsChangeObserver;
class ImagePopUpButton;

namespace Platform {
class Menu;
} // namespace Platform

// The notes of a sheet's root object (any record that carries notes): one row
// per note with its label image (a click opens the label picker), its text
// edited in place and its creation and change dates, plus a menu button at
// the row's right to remove the note or flip its private flag.
//
// Rows are ordered by creation date, then change date, then text, each
// ascending (notes without a date go first). The section reloads, 0.01 s after
// the first change of a burst, when the record's "notes" change or any shown
// note's "text", "changeDate", "creationDate" or "labelImage" does.
//
// Adding a note (the title strip's button, or a click on the empty-list text)
// makes an empty note and, 1.0 s later, puts the keyboard focus into its text
// cell; that delayed call is dropped when the section goes away first.
//
// Every edit goes straight into the model objects. Main thread only.
class SharedEditSheetContentSubView_NotesContentView : public BaseEditSheetListContentSubView {
    Q_OBJECT
public:
    static constexpr double focusNewNoteDelay = 1.0;
    static constexpr qint64 rowButtonsSpace = 28;

    SharedEditSheetContentSubView_NotesContentView();
    ~SharedEditSheetContentSubView_NotesContentView() override;

    void initWithEditSheetView(EditSheetView* editSheetView, EditSheetViewContentView* contentView) override;

    BaseObject* objectForNotes() const { return objectForNotes_.get(); }
    // The notes as shown, in display order (as of the last refresh).
    const QList<Platform::ManagedObjectRef>& allNotes() const { return allNotes_; }

    // Sorts notes by creation date, change date and text, ascending.
    static QList<Platform::ManagedObjectRef> sortedNotes(const QList<Platform::ManagedObjectRef>& notes);
    // The date column's text: "Created: \r<date>", with a change date
    // "\r\rChanged: \r<date>" after it; only the change part without a
    // creation date; empty without either. A change date equal to the
    // creation date (a note not edited since it was made) counts as none.
    // Dates in the locale's short date and time formats.
    static QString datesString(const QDateTime& creationDate, const QDateTime& changeDate);

    // Re-reads and re-sorts the notes, re-targets the note watch and reloads.
    void updateNotes();

    // --- Section -----------------------------------------------------------------
    void contentSubViewWillBeRemoved() override;
    QString title() const override;
    // The number of notes; empty without any.
    QString countDisplayString() const override;
    QString placeholderStringForEmptyList() const override;
    void buildButtons() override;
    void placeholderTextHasBeenClicked() override;
    Platform::ManagedObjectContext* managedObjectContext() const override;

    // --- List data source -----------------------------------------------------
    qint64 numberOfColumns() const override { return 3; }
    qint64 numberOfRows() const override { return allNotes_.size(); }
    QString headerTitleForColumn(qint64 column) const override;
    QImage headerImageForColumn(qint64 column) const override;
    float columnWidthPercentageOfColumn(qint64 column, qint64 tableWidth) const override;
    QVariant representedObjectForRow(qint64 row) const override;
    QString controlClassForRowWithRepresentedObject(const QVariant& object, qint64 column) const override;
    void configureControl(BaseEditSheetListControl* control, const QVariant& object, qint64 column) override;
    // Column 0 the label image, 1 the text, 2 the dates text.
    QVariant valueForRowWithRepresentedObject(const QVariant& object, qint64 column) const override;
    // Only the text column is stored.
    void setValueOfRowWithRepresentedObject(const QVariant& value, const QVariant& object, qint64 column) override;
    qint64 spaceForRowButtonsAtRight() const override { return rowButtonsSpace; }
    // One 16 × 16 options button carrying the note.
    QList<Platform::View*> buttonsForRowWithRepresentedObject(const QVariant& object) override;

    // The options button's menu, made anew for each click: remove, separator,
    // mark as (not) private. Null for a button without a note.
    Q_INVOKABLE Platform::Menu* menuForImagePopUpButton(ImagePopUpButton* button);

    // Focuses the note's text cell and scrolls it (with 32 points around it)
    // into view; nothing when the note has no row or the row no text cell.
    void delayedSetFirstResponderForNote(const QVariant& note);

    // --- Actions -------------------------------------------------------------------
    Q_INVOKABLE void addNote(QObject* sender = nullptr);
    // The sender is a menu item whose represented object is the note.
    Q_INVOKABLE void removeNote(QObject* sender);
    Q_INVOKABLE void togglePrivate(QObject* sender);
    // The label picker's reports; the widget's user data is the note.
    Q_INVOKABLE void labelsChanged(const QVariant& labels, QObject* widget);
    Q_INVOKABLE void isPrivateChanged(const QVariant& isPrivate, QObject* widget);
    // The label-image cell's click: closes the topmost popover and opens the
    // label picker for the cell's note, attached to the cell.
    Q_INVOKABLE void selectLabels(QObject* sender);

private:
    void watchNotes();

    BaseObjectRef objectForNotes_;
    QList<Platform::ManagedObjectRef> allNotes_;
    std::unique_ptr<BaseEditSheetListContentSubViewObjectsChangeObserver> objectForNotePropertyWatch_;
    std::unique_ptr<BaseEditSheetListContentSubViewObjectsChangeObserver> notesPropertyWatch_;
    QPointer<Platform::Menu> rowMenu_;
};
