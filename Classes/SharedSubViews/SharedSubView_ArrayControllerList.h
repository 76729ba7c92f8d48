#pragma once

#include "Classes/Foundation/AquaSelectionTableView.h"
#include "Classes/Foundation/PreferenceSavingArrayController.h"
#include "Classes/FunctionPanes/BaseFunctionPaneContainerSubViewController.h"
#include "Platform/Store/ManagedObject.h"
#include "Platform/Store/Predicate.h"
#include "Platform/UI/TableModels.h"

#include <QPointer>
#include <QString>

#include <memory>

namespace Platform {
class Menu;
class TextField;
} // namespace Platform

// What the flat source and to-do lists share: a pane sub-view whose nib is
// one contextual table over a PreferenceSavingArrayController in entity mode
// (the nib sets the entity), filling the content view.
//
// - The sort is kept under the list's settings key (the default sort applies
//   when none is stored), the columns under the table's autosave name.
// - The pane hears of the selection once at the start (even when nothing is
//   selected) and then after every change of the first selected object; once
//   something is selected the user cannot click the selection away.
// - The search string comes from the pane (setSearchString). Its words, split
//   at blanks, must all be found in the title, ignoring case and diacritics;
//   each word is a value of the predicate, never its syntax. After filtering,
//   when nothing is selected and something is shown, the first row is.
// - Selecting from outside an object the search hides drops the search: the
//   observable "searchString" becomes empty and so does the pane's search
//   field when the pane handed it over (setExternalProvidedSearchField), so
//   the field always shows the filter in force.
// - The list never deletes: Delete (always consumed) and the menu's delete
//   item hand each selected object to the pane, when it allows deleting.
// - "numberOfItemsForDisplayName" follows the number of shown objects.
//
// Main thread only.
class SharedSubView_ArrayControllerList : public BaseFunctionPaneContainerSubViewController {
    Q_OBJECT
    Q_PROPERTY(QString searchString READ searchString WRITE setSearchString)
public:
    explicit SharedSubView_ArrayControllerList(QObject* parent = nullptr);
    ~SharedSubView_ArrayControllerList() override;

    // After the base (which loads the nib): sets the table and the
    // controller up, asks the pane for the first selection, fetches and
    // reports the first state.
    void initWithFunctionPaneContainerView(FunctionPaneContainerView* containerView) override;
    void subViewWillBeRemoved() override;
    bool showHeaderTab() const override { return false; }

    // Keeps the string (null and empty remove the search), announces
    // "searchString" when it changed, and filters again.
    void setSearchString(const QString& string);
    QString searchString() const { return externalProvidedSearchString_; }

    // The pane's search field (not owned): the list becomes its delegate,
    // takes its text on every change and empties it when it drops the search.
    Platform::TextField* externalProvidedSearchField() const { return externalProvidedSearchField_.data(); }
    void setExternalProvidedSearchField(Platform::TextField* field);
    // From the search field: takes its text as the search string, then filters
    // (from anything else: filters with the present string).
    Q_INVOKABLE void controlTextDidChange(QObject* notification);
    // Sets the filter from the search and the subclass's further condition.
    Q_INVOKABLE void updateFilterPredicate();

    // The table's keyboard delegate: Delete runs the subclass's delete.
    Q_INVOKABLE bool aquaSelectionContextualTableViewPerformDeleteAction();
    // The table's contextual-menu delegate: null when nothing is selected.
    // The menu belongs to the list until the next one.
    Q_INVOKABLE Platform::Menu* menuForSelectedObjects(const QVariantList& objects);
    // Opens the document's labels editor.
    Q_INVOKABLE void editLabels(QObject* sender = nullptr);

    PreferenceSavingArrayController* arrayController() const { return arrayController_.data(); }
    AquaSelectionContextualTableView* tableView() const { return tableView_.data(); }
    // The object last reported to the pane.
    Platform::ManagedObject* currentlySelectedObject() const { return currentlySelected_.get(); }
    bool isFirstSelectionChange() const { return isFirstSelectionChange_; }

    // "minFrameSize" {250, 120}, "maxFrameSize" {400, largest float}.
    static QVariant classDefaultValueForKey(const QString& key);

    // A nib of this kind: a content view with one contextual information
    // table (multiple selection) over a preference-saving array controller of
    // the entity, following the content view's size.
    static void registerNib(const QString& nibName, const QString& entityName, const QList<Platform::TableColumn>& columns);

protected:
    virtual QString tableAutosaveName() const = 0;
    virtual QString arrayControllerSettingsKey() const = 0;
    virtual Platform::SortDescriptor defaultSortDescriptor() const = 0;
    // Header images by column identifier.
    virtual QList<QPair<QString, QString>> headerImages() const = 0;
    virtual Platform::ManagedObjectRef objectToSelectInitiallyFromPane() = 0;
    // Whether the pane adopts the list's protocol, and the report to it.
    virtual bool paneAdoptsProtocol() const = 0;
    virtual void reportSelectionToPane(Platform::ManagedObject* object) = 0;
    virtual Platform::Menu* buildMenuForSelectedObjects(const QVariantList& objects) = 0;
    virtual void performDelete() = 0;
    // A condition the filter adds to the search (null: none).
    virtual Platform::Predicate additionalFilterPredicate() const { return Platform::Predicate(); }

    // Makes object the only selected one (null: clears the selection),
    // dropping a search that hides it, and scrolls its row into view.
    void selectObjectFromOutside(Platform::ManagedObject* object);
    // Hands every selected object to the pane's delete callback when the pane
    // answers both it and the allows-deleting question with yes.
    void deleteSelectedObjects(const char* deleteCallback, const char* allowsDeletingQuestion);

    // The pane's optional callbacks (Q_INVOKABLEs found by name and argument count).
    bool paneAnswers(const char* name, int argumentCount) const;
    bool paneAnswersYes(const char* name) const;
    bool callPane(const char* name, const QVariantList& args, QVariant* result = nullptr) const;
    QObject* document() const;

    void applyValueForKey(const QVariant& value, const QString& key) override;

private:
    void selectedObjectsDidChange();
    void storeSearchString(const QString& string);
    void selectFirstWhenNothingIsSelected();

    QPointer<PreferenceSavingArrayController> arrayController_;
    QPointer<AquaSelectionContextualTableView> tableView_;
    QPointer<Platform::TextField> externalProvidedSearchField_;
    Platform::ManagedObjectRef currentlySelected_;
    QString externalProvidedSearchString_;
    bool isFirstSelectionChange_ = true;
    bool countIsBound_ = false;
    quint64 selectionObserverToken_ = 0;
    std::unique_ptr<Platform::Menu> menu_;
};
