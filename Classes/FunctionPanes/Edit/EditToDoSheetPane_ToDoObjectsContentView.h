#pragma once

#include "Classes/EditSheet/BaseEditSheetListContentSubView.h"
#include "OrvantaCore/Model/Source.h"
#include "Platform/Store/ManagedObject.h"

#include <QList>
#include <QVariant>

#include <memory>

class BaseEditSheetListContentSubViewObjectsChangeObserver;

// The records a to-do is about (its "objects"), one row each with the
// record's icon, its label mark and its description, in no particular order.
//
// Each row's menu opens the record (the sheet's delegate is asked to edit
// it) or takes it off the to-do; a double click also opens it. The title
// strip's button opens a record picker; the records chosen there are added to
// the to-do (a record already there stays one entry), all of one pick in one
// undo step.
//
// The rows follow the to-do's "objects" through a watcher made with the
// section and dropped when it is about to be removed: a change reloads the
// list and the count badge ("%d" records; none without records) without a
// rebuild of the sheet. An empty list shows "_NoToDoObjectsFound". Main
// thread only.
class EditToDoSheetPane_ToDoObjectsContentView : public BaseEditSheetListContentSubView {
    Q_OBJECT
public:
    static inline const QString StringsTable = QStringLiteral("EditToDoSheetPane");

    EditToDoSheetPane_ToDoObjectsContentView();
    ~EditToDoSheetPane_ToDoObjectsContentView() override;

    // Keeps the page's root object as the to-do, then starts the watcher and
    // reads the records.
    void initWithEditSheetView(EditSheetView* editSheetView, EditSheetViewContentView* contentView) override;

    ToDo* toDo() const { return toDo_.get(); }
    const QList<Platform::ManagedObjectRef>& toDoObjects() const { return toDoObjects_; }
    // The watcher; null once the section is about to be removed.
    BaseEditSheetListContentSubViewObjectsChangeObserver* toDoPropertyWatch() const { return toDoPropertyWatch_.get(); }
    // Reads the records anew and reloads, announcing the count text's change around it.
    void updateToDoObjects();

    // --- Section -----------------------------------------------------------------
    QString title() const override;
    QString countDisplayString() const override;
    void buildButtons() override;
    void contentSubViewWillBeRemoved() override;
    Platform::ManagedObjectContext* managedObjectContext() const override;

    // --- List data source -----------------------------------------------------
    qint64 numberOfRows() const override { return toDoObjects_.size(); }
    qint64 numberOfColumns() const override { return 3; }
    QVariant representedObjectForRow(qint64 row) const override;
    QVariant valueForRowWithRepresentedObject(const QVariant& object, qint64 column) const override;
    QString controlClassForRowWithRepresentedObject(const QVariant& object, qint64 column) const override;
    float columnWidthPercentageOfColumn(qint64 column, qint64 tableWidth) const override;
    QString headerTitleForColumn(qint64 column) const override;
    QImage headerImageForColumn(qint64 column) const override;
    QList<Platform::View*> buttonsForRowWithRepresentedObject(const QVariant& object) override;
    qint64 spaceForRowButtonsAtRight() const override { return 28; }
    QString placeholderStringForEmptyList() const override;
    void rowWithRepresentedObjectHasBeenDoubleClicked(const QVariant& object) override;

    // --- Actions ---------------------------------------------------------------
    // From a row's menu item (represented object: the record).
    Q_INVOKABLE void edit(QObject* sender);
    Q_INVOKABLE void remove(QObject* sender);
    // The record picker, attached to the sender (the title strip's button).
    Q_INVOKABLE void addObjectToToDo(QObject* sender = nullptr);
    // The picker's commit: every chosen record joins the to-do.
    Q_INVOKABLE void addObjectToToDoWidgetDidCommit(QObject* widget);

private:
    Platform::Ref<ToDo> toDo_;
    QList<Platform::ManagedObjectRef> toDoObjects_;
    std::unique_ptr<BaseEditSheetListContentSubViewObjectsChangeObserver> toDoPropertyWatch_;
};
