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

// What the sectioned person, family and place lists share: a pane sub-view
// whose nib is one contextual outline filling the content view, a
// SectionedFetchController made once the pane is live, the search field (the
// list is its delegate and searches the typed words as values), the Delete
// key (always consumed; the subclass asks its pane), the contextual menu
// (built by the subclass for the selected objects), the double action
// "rowDoubleClicked:" sent to the subclass, the sort saved on removal and the
// sections setting "<listKey>_UsesSections", observed for the list's life.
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
    // Hands the field's text to applySearchText (nothing before set-up).
    Q_INVOKABLE void controlTextDidChange(QObject* notification);

    // Builds the fetch controller on the pane's context, asks the subclass
    // for the object to select first and fetches (by default 0.01 seconds
    // later, see usesDelayedInitialFetch).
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
    // The fetch controller's column informations, in a fixed order of the
    // list's own (not the outline's, whose columns the user may move).
    virtual QList<SectionedFetchController::ColumnInformation> makeColumnInformation() const = 0;
    // The index in makeColumnInformation of the default sort column, which
    // is also the column whose cell of a section row shows the section name
    // (a section row spans the outline and shows the first value any column
    // gives, so an icon column first in the outline does not hide it).
    virtual int defaultColumnIndex() const { return 0; }
    // Header titles and images of the nib's columns.
    virtual void configureColumns() {}
    // The fetch controller's search keys, prefetching and extra observed keys.
    // Called once the controller exists, before the selection is observed
    // and before the first fetch.
    virtual void configureFetchController(SectionedFetchController& controller) = 0;
    // Empty text removes the search; otherwise every word must be found in
    // one of the controller's search key paths (setSearchString).
    virtual void applySearchText(SectionedFetchController& controller, const QString& text);
    // Whether the first fetch waits 0.01 seconds (yes) or runs at once.
    virtual bool usesDelayedInitialFetch() const { return true; }
    // The first selection; null leaves it to the fetch controller.
    virtual Platform::ManagedObjectRef objectToSelectInitiallyFromPane() = 0;
    virtual void selectedObjectDidChange(Platform::ManagedObject* object) = 0;
    virtual void performDelete() = 0;
    virtual Platform::Menu* buildMenuForSelectedObjects(const QList<Platform::ManagedObjectRef>& objects) = 0;

    // The pane's optional callbacks, public Q_INVOKABLEs found by name and
    // argument count (Platform/Base/InformalProtocol.h): whether it has one,
    // its answer to one taking no arguments (no when it lacks it), and a call
    // with the arguments converted (false when it lacks it).
    bool paneAnswers(const char* name, int argumentCount) const;
    bool paneAnswersYes(const char* name) const;
    bool callPane(const char* name, const QVariantList& args, QVariant* result = nullptr) const;

private:
    void sectionsSettingDidChange();

    std::unique_ptr<SectionedFetchController> sectionedFetchController_;
    QPointer<AquaSelectionContextualOutlineView> outlineView_;
    QPointer<Platform::TextField> externalProvidedSearchField_;
    quint64 sectionsObserverToken_ = 0;
    quint64 selectionObserverToken_ = 0;
};
