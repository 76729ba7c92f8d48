#pragma once

#include "Classes/Foundation/BaseSheet.h"
#include "Platform/Store/ManagedObjectContext.h"

#include <QPointer>
#include <QString>

class AquaSelectionTableView;
class PreferenceSavingArrayController;
class QPushButton;
namespace Platform {
class TextField;
class UndoManager;
} // namespace Platform

// The sheet in which the bookmarks of one kind of object ("Person",
// "Family", "Source" or "BaseMedia") are edited: the objects not bookmarked
// on the left (filtered by the search field, which matches the description
// anywhere, ignoring case and diacritics, the text taken as a value), the
// bookmarked ones on the right, both sorted by description. Add (or a
// double-click on the left) bookmarks the selected objects, remove (or a
// double-click on the right) takes their bookmark off.
//
// Both lists follow every change of "isBookmarked" of the entity's objects,
// whether made here, by undo or elsewhere in the tree. Changes go straight
// into the tree and are undone with the document.
//
// Use BaseSheet::create<QuickAccessControllerEditBookmarksDialog>(context, entityName).
class QuickAccessControllerEditBookmarksDialog : public BaseSheet {
    Q_OBJECT
public:
    // The context is not retained and must outlive the sheet.
    QuickAccessControllerEditBookmarksDialog(Platform::ManagedObjectContext* context, const QString& entityName);
    ~QuickAccessControllerEditBookmarksDialog() override;

    Platform::ManagedObjectContext* context() const { return context_.data(); }
    const QString& entityName() const { return entityName_; }

    // Every object selected on the left gets bookmarked.
    Q_INVOKABLE void add(QObject* sender = nullptr);
    // Every object selected on the right loses its bookmark.
    Q_INVOKABLE void remove(QObject* sender = nullptr);
    // Filters the left list by the search field's text (empty: no filter).
    Q_INVOKABLE void searchStringChanged(QObject* sender = nullptr);
    // The sheet window's delegate answer: the context's undo manager.
    Q_INVOKABLE Platform::UndoManager* windowWillReturnUndoManager(QObject* window) const;

    QString titleForHeader() const override;
    void nibDidLoad() override;
    void sheetWillAppear() override;
    QString nibName() const override { return QStringLiteral("QuickAccessControllerEditBookmarks.nib"); }
    bool isResizable() const override { return true; }
    QSizeF minSheetSize() const override { return QSizeF(500, 400); }

    // Outlets (null before the nib loads).
    PreferenceSavingArrayController* availableController() const { return availableController_.data(); }
    PreferenceSavingArrayController* bookmarkedController() const { return bookmarkedController_.data(); }
    AquaSelectionTableView* availableTableView() const { return availableTableView_.data(); }
    AquaSelectionTableView* bookmarkedTableView() const { return bookmarkedTableView_.data(); }
    Platform::TextField* availablePersonsSearchField() const { return availablePersonsSearchField_.data(); }
    QPushButton* addButton() const { return addButton_.data(); }
    QPushButton* removeButton() const { return removeButton_.data(); }

    static void registerNib();

private:
    void setBookmarked(PreferenceSavingArrayController* controller, bool bookmarked);
    void bookmarksDidChange();
    void updateButtons();

    QPointer<Platform::ManagedObjectContext> context_;
    QString entityName_;
    QPointer<PreferenceSavingArrayController> availableController_;
    QPointer<PreferenceSavingArrayController> bookmarkedController_;
    QPointer<AquaSelectionTableView> availableTableView_;
    QPointer<AquaSelectionTableView> bookmarkedTableView_;
    QPointer<Platform::TextField> availablePersonsSearchField_;
    QPointer<QPushButton> addButton_;
    QPointer<QPushButton> removeButton_;
    quint64 entityObserverToken_ = 0;
};
