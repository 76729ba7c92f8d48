#pragma once

#include "Classes/Foundation/BaseSheet.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "Platform/UI/ArrayController.h"
#include "Platform/UI/TableModels.h"

#include <QPointer>
#include <QPushButton>
#include <QStringList>

class QHBoxLayout;
class QVBoxLayout;
namespace Platform {
class NibContext;
class UndoManager;
class View;
} // namespace Platform

// A resizable sheet in which one kind of the tree's objects is listed in a
// table, edited in place, added and removed (buttons under the table). The
// edits go straight into the tree's context and are undone with the tree:
// the sheet window's undo manager is the context's.
//
// The subclass's notification (default centre, no object) goes out once
// when the sheet closes, whichever way it closes: its Done button, Escape,
// closing the sheet window, or the window it hangs on ending it. Subclasses
// post it themselves after their own changes (postChangedNotification).
class EditTableSheet : public BaseSheet {
    Q_OBJECT
public:
    ~EditTableSheet() override;

    Platform::ManagedObjectContext* managedObjectContext() const { return context_.data(); }
    // The sheet window's delegate answer: the context's undo manager.
    Q_INVOKABLE Platform::UndoManager* windowWillReturnUndoManager(QObject* window) const;

    // The Add and Remove buttons' actions.
    virtual void add(QObject* sender = nullptr) = 0;
    virtual void remove(QObject* sender = nullptr) = 0;
    // Posts the notification (when open), then closes as the base does.
    Q_INVOKABLE void close(QObject* sender = nullptr);

    bool isResizable() const override { return true; }
    void sheetWillAppear() override;

    // Outlets (null before the nib loads).
    QPushButton* addButton() const { return addButton_.data(); }
    QPushButton* removeButton() const { return removeButton_.data(); }

protected:
    EditTableSheet(Platform::ManagedObjectContext* context, QString changedNotificationName);

    bool eventFilter(QObject* watched, QEvent* event) override;

    void postChangedNotification();
    // Follows the selection; subclasses add their own controls.
    virtual void updateControls();
    // For nibDidLoad: the controller fetches from the context, sorted by
    // sortKey, and updateControls follows each of observedKeys.
    void prepareArrayController(const QString& sortKey, const QStringList& observedKeys);
    // Starts editing the cell in row under the column identified so.
    void editCell(int row, const QString& columnIdentifier);

    // What the nib makes alike for every such sheet.
    struct TableNibParts {
        Platform::View* content = nullptr;
        QVBoxLayout* layout = nullptr;
        Platform::ArrayController* controller = nullptr;
        Platform::TableView* table = nullptr;
        QHBoxLayout* buttonRow = nullptr;
        QPushButton* addButton = nullptr;
        QPushButton* removeButton = nullptr;
    };
    // The content view of size with its column layout, and the controller of
    // entityName's objects (an empty selection allowed).
    static TableNibParts makeTableNibContent(Platform::NibContext& nib, QSizeF size, const QString& entityName);
    // The table over the controller's objects: rows selected, cells edited
    // in place, the last column stretched. It fills the layout.
    static void addTable(Platform::NibContext& nib, TableNibParts& parts, Platform::TableView* table,
                         const QString& objectName, const QList<Platform::TableColumn>& columns);
    // The row of Add and Remove buttons under the table; its end stays free
    // for the subclass's controls.
    static void addButtonRow(TableNibParts& parts, const QString& addTitle, const QString& removeTitle);
    // The Done bar, the outlets, and the buttons wired to add and remove.
    static void finishTableNib(Platform::NibContext& nib, EditTableSheet* owner, const TableNibParts& parts, qreal width);

    QPointer<Platform::ManagedObjectContext> context_;
    QPointer<Platform::TableView> tableView_;
    QPointer<Platform::ArrayController> arrayController_;

private:
    const QString changedNotificationName_;
    QPointer<QPushButton> addButton_;
    QPointer<QPushButton> removeButton_;
    bool closing_ = false;
    bool watchingSheetWindow_ = false;
};
