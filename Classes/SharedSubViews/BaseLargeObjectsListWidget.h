#pragma once

#include "Classes/Foundation/AquaSelectionTableView.h"
#include "Classes/Foundation/BaseFloatingWidget.h"
#include "Classes/Foundation/PreferenceSavingArrayController.h"
#include "Classes/SharedSubViews/LargeListContentView.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "Platform/Store/Predicate.h"

#include <QPointer>
#include <QString>

#include <functional>

namespace Platform {
class Button;
class TextField;
}

// What the large person and family lists share: a popover with every object
// of one entity in a searchable, sortable table whose columns and sort are
// kept in the settings, a select, an add and a delete button. The search
// words are compared as values (the subclass's predicate puts each word into
// its formats as an argument), never read as filter syntax. Deleting removes
// every selected object at once as one undo step.
//
// Subclasses build the nib (columns, buttons named in their ListParts), call
// connectListParts and prepareListContent from nibDidLoad and answer the
// search predicate.
class BaseLargeObjectsListWidget : public BaseFloatingWidget {
    Q_OBJECT
public:
    ~BaseLargeObjectsListWidget() override;

    Q_INVOKABLE void searchFieldChanged(QObject* sender = nullptr);
    // Puts the keyboard into the search field and counts the opening under
    // the class name.
    void widgetDidOpen() override;

    Platform::ManagedObjectContext* context() const { return context_; }
    Platform::TextField* searchField() const { return searchField_.data(); }

    // A rounded push button sized to its title, named for nibDidLoad to find.
    static Platform::Button* makeListButton(QWidget* parent, const QString& objectName, const QString& title);

protected:
    // The names that differ between the lists.
    struct ListParts {
        QString entityName;
        QString tableAutosaveName;
        QString keyForPreferences;
        QString defaultSortKey;
        QString selectButton, addButton, deleteButton;  // object names in the nib
        QString selectAction, addAction, deleteAction;  // selectors of the subclass
    };

    // The context must outlive the widget.
    BaseLargeObjectsListWidget(Platform::ManagedObjectContext* context, Platform::ManagedObject* objectToSelectFirst,
                               QObject* parent);

    // Finds the table, the search field and the three buttons, and follows
    // the search field and the selection.
    void connectListParts(const ListParts& parts);
    // Header images of the icon columns, the stored columns, the double
    // click; then fetches the objects with the first one selected and in view,
    // sorted by the default key when no sort is stored, and fits the table.
    void prepareListContent(const ListParts& parts);

    virtual Platform::Predicate searchPredicate(const QString& text) const = 0;
    // Select and delete apply to a selection.
    virtual void selectionDidChange();

    // The object a select command hands on: the last selected one. *ignore
    // is set for a double click that hit no row.
    Platform::ManagedObject* objectToHand(QObject* sender, bool* ignore) const;
    // Removes every selected object with remove, as one undo step named by
    // the localisation key for one or for several.
    void removeSelectedObjects(const std::function<void(Platform::ManagedObject*)>& remove, const QString& undoNameForOne,
                               const QString& undoNameForSeveral);

    Platform::ManagedObjectContext* context_;
    Platform::ManagedObjectRef objectToSelectFirst_;
    QPointer<QObject> delegate_;
    // Made by the nib, owned by the content view.
    QPointer<PreferenceSavingArrayController> arrayController_;
    quint64 selectionObserver_ = 0;
    QPointer<AquaSelectionContextualTableView> table_;
    QPointer<Platform::TextField> searchField_;
    QPointer<Platform::Button> selectButton_, addButton_, deleteButton_;
};
