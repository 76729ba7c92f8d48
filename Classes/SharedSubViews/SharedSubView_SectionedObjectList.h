#pragma once

#include "Classes/Foundation/AquaSelectionOutlineView.h"
#include "Classes/FunctionPanes/BaseFunctionPaneContainerSubViewController.h"
#include "Classes/SharedSubViews/SectionedFetchController.h"

#include "Platform/UI/TextField.h"

#include <QPointer>
#include <memory>

namespace Platform {
class Menu;
}

// What the sectioned family and place lists share: a pane sub-view whose nib
// is one contextual outline filling the content view, a SectionedFetchController
// made once the pane is live, the pane's search field (the list is its
// delegate and searches the typed words as values), the Delete key (always
// consumed; the subclass asks its pane) and the sections setting
// "<listKey>_UsesSections", observed for the list's life.
//
// Subclasses answer the entity, the column informations and the pane's
// answers; the base does the rest. Main thread only.
class SharedSubView_SectionedObjectList : public BaseFunctionPaneContainerSubViewController {
    Q_OBJECT
public:
    explicit SharedSubView_SectionedObjectList(QObject* parent = nullptr);
    ~SharedSubView_SectionedObjectList() override;

    // After the base (which loads the nib): finds the outline, makes the
    // list its contextual-menu and keyboard delegate and its double action's
    // target, and starts observing the sections setting.
    void initWithFunctionPaneContainerView(FunctionPaneContainerView* containerView) override;

    // Null until the pane has finished adding the list.
    SectionedFetchController* sectionedFetchController() const { return sectionedFetchController_.get(); }
    AquaSelectionContextualOutlineView* outlineView() const { return outlineView_.data(); }

    // Keeps the field (not owned: the pane's bar holds it) and becomes its
    // delegate; the previous field is released as delegate.
    Platform::TextField* externalProvidedSearchField() const { return externalProvidedSearchField_.data(); }
    void setExternalProvidedSearchField(Platform::TextField* field);
    // Empty text removes the search; otherwise every word must be found in
    // one of the list's searched fields, ignoring case and diacritics.
    Q_INVOKABLE void controlTextDidChange(QObject* notification);

    // Builds the fetch controller on the pane's context, asks the pane for
    // the object to select first and fetches 0.01 seconds later.
    void pathPaneContainerControllerDidFinishAddingPane() override;
    // Saves the sort column and direction.
    void subViewWillBeRemoved() override;
    bool showHeaderTab() const override { return false; }

    // The outline's keyboard delegate: Delete runs the subclass's delete and
    // is always consumed.
    Q_INVOKABLE bool aquaSelectionContextualTableViewPerformDeleteAction();
    // The outline's contextual-menu delegate; null when nothing is selected.
    Q_INVOKABLE Platform::Menu* menuForSelectedObjects(const QVariantList& objects);

    // "minFrameSize" {250, 120}, "maxFrameSize" {2000, largest float}.
    static QVariant classDefaultValueForKey(const QString& key);

    // A nib of this kind of list: a content view with one contextual outline
    // (multiple selection, these columns) that follows its size.
    static void registerNib(const QString& nibName, const QList<Platform::TableColumn>& columns);

    // The selected objects of the outline (not the section rows).
    QList<Platform::ManagedObjectRef> selectedObjects() const;

protected:
    virtual QString entityName() const = 0;
    // The prefix of the sort settings and of "<key>_UsesSections".
    virtual QString listKey() const = 0;
    // The setting that turns the list's sections on or off.
    QString usesSectionsKey() const { return QStringLiteral("%1_UsesSections").arg(listKey()); }
    // In column order.
    virtual QList<SectionedFetchController::ColumnInformation> makeColumnInformation() const = 0;
    // The default sort column, which also shows the section names.
    virtual int defaultColumnIndex() const { return 0; }
    // Header titles and images of the nib's columns.
    virtual void configureColumns() {}
    // The fetch controller's search keys, prefetching and extra observed keys.
    virtual void configureFetchController(SectionedFetchController& controller) = 0;
    virtual Platform::ManagedObjectRef objectToSelectInitiallyFromPane() = 0;
    virtual void selectedObjectDidChange(Platform::ManagedObject* object) = 0;
    virtual void performDelete() = 0;
    virtual Platform::Menu* buildMenuForSelectedObjects(const QList<Platform::ManagedObjectRef>& objects) = 0;

    // Whether the pane has `signature` as a Q_INVOKABLE (an optional callback).
    bool paneAnswers(const char* signature) const;

private:
    void sectionsSettingDidChange();

    std::unique_ptr<SectionedFetchController> sectionedFetchController_;
    QPointer<AquaSelectionContextualOutlineView> outlineView_;
    QPointer<Platform::TextField> externalProvidedSearchField_;
    quint64 sectionsObserverToken_ = 0;
    quint64 selectionObserverToken_ = 0;
};
