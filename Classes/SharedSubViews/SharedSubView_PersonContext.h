#pragma once

#include "Classes/FunctionPanes/BaseFunctionPaneContainerSubViewController.h"
#include "OrvantaCore/TreeView/PersonContextView.h"

#include <QPointer>

class Person;

// Adopted (by deriving from it) by a pane that hosts the person context
// sub-view, to hear which person the user clicked in the tree.
class SharedSubView_PersonContextProtocol {
public:
    virtual ~SharedSubView_PersonContextProtocol() = default;
    // A click on a person of the tree (never a placeholder or a FamilySearch
    // person); the person edit pane selects it in its list.
    virtual void sharedSubViewPersonContextViewDidSelectPerson(Person* person) = 0;
};

// A pane sub-view showing a person with the relatives around it in a
// PersonContextView, made by name ("SharedSubView_PersonContext") by the
// layout grid of a pane that wants the context beside its edit sheet. The
// pane sets the person on every selection.
//
// It has no nib: the content view (200 by 200 points, resizing with its
// container) is made before the base's set-up, so that the base loads
// nothing; the tree view fills it and resizes with it. No header tab.
//
// The tree is drawn on the dark background with the shadow on its left side.
// Clicks on persons of the tree go to the pane when it adopts
// SharedSubView_PersonContextProtocol; placeholders and FamilySearch persons
// report nothing.
//
// Main thread only.
class SharedSubView_PersonContext : public BaseFunctionPaneContainerSubViewController,
                                    public PersonContextViewDelegateProtocol {
    Q_OBJECT
public:
    explicit SharedSubView_PersonContext(QObject* parent = nullptr);
    // Detaches itself as the tree view's delegate.
    ~SharedSubView_PersonContext() override;

    void initWithFunctionPaneContainerView(FunctionPaneContainerView* containerView) override;

    // Lays the tree out around person (null: an empty view).
    void setPerson(Person* person);
    // The root's person when the root is a person of the tree; null for a
    // FamilySearch root or an empty view.
    Person* person() const;

    bool showHeaderTab() const override { return false; }

    // Null before initWithFunctionPaneContainerView.
    PersonContextView* personContextView() const { return personContextView_.data(); }

    // --- PersonContextViewDelegateProtocol
    bool personContextViewBackgroundHasDarkBackgroundStyle() override { return true; }
    bool personContextViewBackgroundHasShadowOnLeftSide() override { return true; }
    void didClickOnPerson(PersonContextViewPerson* element) override;

private:
    QPointer<PersonContextView> personContextView_;
};
