#pragma once

#include "Classes/EditSheet/BaseEditSheetListContentSubView.h"
#include "OrvantaCore/Model/BaseObject.h"

#include <QPointer>
#include <QVariant>

#include <memory>

class BaseEditSheetListContentSubViewObjectsChangeObserver;
class ImagePopUpButton;

namespace Platform {
class Menu;
} // namespace Platform

// The to-dos attached to a sheet's root object (any record): one row per
// to-do with its status and priority icons, its title and its due date (both
// edited in place; the due date is stored as typed, never parsed), and a menu
// button at the row's right: open the to-do in its own pane, delete it,
// detach it from this record only, and set its status or priority (the
// current ones carry a check mark).
//
// Rows keep the order of the record's "toDos". The section reloads, 0.01 s
// after the first change of a burst, when the record's "toDos" change or any
// shown to-do's "title", "dueDate", "statusIcon" or "priorityIcon" does.
//
// Deleting a to-do asks nothing: it goes from every record's list at once, as
// one undo step named after the menu entry, so that one undo brings it back
// everywhere. Detaching leaves the to-do in the tree and in the other
// records' lists (also one undo step).
//
// Adding (the title strip's button, or a click on the empty-list text) opens
// the add-to-do popover for this record, attached to the sender. Every edit
// goes straight into the model objects. Main thread only.
class SharedEditSheetContentSubView_ToDosContentView : public BaseEditSheetListContentSubView {
    Q_OBJECT
public:
    static constexpr qint64 rowButtonsSpace = 28;

    SharedEditSheetContentSubView_ToDosContentView();
    ~SharedEditSheetContentSubView_ToDosContentView() override;

    void initWithEditSheetView(EditSheetView* editSheetView, EditSheetViewContentView* contentView) override;

    BaseObject* objectForToDos() const { return objectForToDos_.get(); }
    // The to-dos as shown (as of the last refresh).
    const QList<Platform::ManagedObjectRef>& allToDos() const { return allToDos_; }

    // Re-reads the to-dos, re-targets the to-do watch and reloads.
    void updateToDos();

    // --- Section -----------------------------------------------------------------
    void contentSubViewWillBeRemoved() override;
    QString title() const override;
    // The number of to-dos; empty without any.
    QString countDisplayString() const override;
    QString placeholderStringForEmptyList() const override;
    void buildButtons() override;
    void placeholderTextHasBeenClicked() override;
    Platform::ManagedObjectContext* managedObjectContext() const override;

    // --- List data source -----------------------------------------------------
    qint64 numberOfColumns() const override { return 4; }
    qint64 numberOfRows() const override { return allToDos_.size(); }
    QString headerTitleForColumn(qint64 column) const override;
    QImage headerImageForColumn(qint64 column) const override;
    // 24 points each for the two icons, the due date a fifth, the title the rest.
    float columnWidthPercentageOfColumn(qint64 column, qint64 tableWidth) const override;
    QVariant representedObjectForRow(qint64 row) const override;
    QString controlClassForRowWithRepresentedObject(const QVariant& object, qint64 column) const override;
    void configureControl(BaseEditSheetListControl* control, const QVariant& object, qint64 column) override;
    // Column 0 the status icon, 1 the priority icon (images), 2 the title,
    // 3 the due date text; nothing past them or for anything but a to-do.
    QVariant valueForRowWithRepresentedObject(const QVariant& object, qint64 column) const override;
    // Column 2 stores "title", column 3 "dueDate" (the text as it stands);
    // the others are ignored.
    void setValueOfRowWithRepresentedObject(const QVariant& value, const QVariant& object, qint64 column) override;
    qint64 spaceForRowButtonsAtRight() const override { return rowButtonsSpace; }
    // One 16 × 16 options button carrying the to-do.
    QList<Platform::View*> buttonsForRowWithRepresentedObject(const QVariant& object) override;
    void rowWithRepresentedObjectHasBeenDoubleClicked(const QVariant& object) override;

    // The options button's menu, made anew for each click: edit, separator,
    // delete, detach, separator, the status and priority submenus (every
    // entry tagged with its code; the to-do's own code is checked). Null for
    // a button without a to-do.
    Q_INVOKABLE Platform::Menu* menuForImagePopUpButton(ImagePopUpButton* button);

    // --- Actions -------------------------------------------------------------------
    // Closes the topmost popover and opens the add-to-do popover for the
    // record, attached to the sender when it is a view (else the section).
    Q_INVOKABLE void addToDo(QObject* sender = nullptr);
    // The senders below are menu items whose represented object is the to-do.
    Q_INVOKABLE void editToDo(QObject* sender);
    Q_INVOKABLE void removeToDo(QObject* sender);
    Q_INVOKABLE void removeToDoFromObject(QObject* sender);
    // The item's tag is the new status or priority.
    Q_INVOKABLE void setToDoState(QObject* sender);
    Q_INVOKABLE void setToDoPriority(QObject* sender);

private:
    void watchToDos();

    BaseObjectRef objectForToDos_;
    QList<Platform::ManagedObjectRef> allToDos_;
    std::unique_ptr<BaseEditSheetListContentSubViewObjectsChangeObserver> objectForToDosPropertyWatch_;
    std::unique_ptr<BaseEditSheetListContentSubViewObjectsChangeObserver> toDosPropertyWatch_;
    QPointer<Platform::Menu> rowMenu_;
};
