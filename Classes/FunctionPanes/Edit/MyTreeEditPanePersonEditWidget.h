#pragma once

#include "Classes/FunctionPanes/Edit/PersonEditWidget.h"
#include "OrvantaCore/TreeView/PersonContextView.h"

#include <QPointer>

#include <memory>

class FamilySearchPersonStatusController;
class MyTreeEditPane;

// The person edit widget of the interactive tree: the tabbed person editor
// standing next to its person's box, plus, while the tree's document is
// logged in to FamilySearch, a "FamilySearch" button that opens the person's
// FamilySearch status. The status check starts with the widget (seeded with
// the FamilySearch persons the tree view already matched and has cached) and
// stops when it goes.
//
// The pane is held weakly; the tree element is held, so the widget can follow
// it while the tree scrolls.
class MyTreeEditPanePersonEditWidget : public PersonEditWidget {
    Q_OBJECT
public:
    // The score the tree view's own matches enter the status check with.
    static constexpr double treeMatchScore = 10.0;

    MyTreeEditPanePersonEditWidget(Person* person, PersonContextViewLocalPerson* element, MyTreeEditPane* pane,
                                   QObject* parent = nullptr);
    ~MyTreeEditPanePersonEditWidget() override;

    PersonContextViewLocalPerson* personContextViewLocalPerson() const { return element_.get(); }
    MyTreeEditPane* myTreeEditPane() const;
    Q_INVOKABLE void setMyTreeEditPane(QObject* pane);
    // Null without a FamilySearch login.
    FamilySearchPersonStatusController* familySearchPersonStatusController() const { return statusController_.get(); }
    Platform::View* familySearchButton() const { return familySearchButton_.data(); }

    Q_INVOKABLE void openFamilySearchStatusWidget(QObject* sender);

    void addBottomButtons() override;
    void nibForTabViewsDidLoad() override;

private:
    bool isLoggedInToFamilySearch() const;

    QPointer<MyTreeEditPane> pane_;
    Platform::Ref<PersonContextViewLocalPerson> element_;
    std::unique_ptr<FamilySearchPersonStatusController> statusController_;
    QPointer<Platform::View> familySearchButton_;
};
