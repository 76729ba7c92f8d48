#pragma once

#include "Classes/Foundation/BaseFloatingWidget.h"
#include "OrvantaCore/TreeView/PersonContextView.h"

#include <QPointer>

class AquaSelectionTableView;
class MyTreeEditPane;

namespace Platform {
class ArrayController;
class TextField;
}

// The small widget of a person who stands a second time in the tree (a
// placeholder box): the person's name, the person's families, and buttons to
// re-root the tree on the person or to open the chosen family's edit pane.
// A placeholder for a FamilySearch person lists no families and cannot
// re-root the tree.
class MyTreeEditPanePlaceholderPersonWidget : public BaseFloatingWidget {
    Q_OBJECT
public:
    MyTreeEditPanePlaceholderPersonWidget(PersonContextViewDuplicatePlaceholderPerson* placeholder, MyTreeEditPane* pane,
                                          QObject* parent = nullptr);
    ~MyTreeEditPanePlaceholderPersonWidget() override;

    static void registerNib();

    PersonContextViewDuplicatePlaceholderPerson* placeholderPerson() const { return placeholder_.get(); }
    MyTreeEditPane* myTreeEditPane() const;
    Q_INVOKABLE void setMyTreeEditPane(QObject* pane);

    // The families table's last selected family opens in its edit pane.
    Q_INVOKABLE void showSelectedFamily(QObject* sender = nullptr);
    // The tree re-roots on the person (which closes the widget).
    Q_INVOKABLE void showPerson(QObject* sender = nullptr);

    QString nibName() const override { return QStringLiteral("MyTreeEditPanePlaceholderPersonWidget.nib"); }
    void nibDidLoad() override;

    // --- outlets (null before the first show)
    Platform::TextField* nameTextField() const { return nameTextField_.data(); }
    Platform::TextField* descriptionTextField() const { return descriptionTextField_.data(); }
    Platform::ArrayController* familiesArrayController() const { return familiesArrayController_.data(); }
    AquaSelectionTableView* familiesTableView() const { return familiesTableView_.data(); }
    Platform::View* showSelectedFamilyButton() const { return showSelectedFamilyButton_.data(); }
    Platform::View* showPersonButton() const { return showPersonButton_.data(); }
    Q_INVOKABLE void setNameTextField(Platform::TextField* field) { nameTextField_ = field; }
    Q_INVOKABLE void setDescriptionTextField(Platform::TextField* field) { descriptionTextField_ = field; }
    Q_INVOKABLE void setFamiliesArrayController(Platform::ArrayController* controller) { familiesArrayController_ = controller; }
    Q_INVOKABLE void setFamiliesTableView(AquaSelectionTableView* table) { familiesTableView_ = table; }
    Q_INVOKABLE void setShowSelectedFamilyButton(Platform::View* button) { showSelectedFamilyButton_ = button; }
    Q_INVOKABLE void setShowPersonButton(Platform::View* button) { showPersonButton_ = button; }

private:
    // The local person the placeholder stands for, or null.
    Person* standsForPerson() const;

    Platform::Ref<PersonContextViewDuplicatePlaceholderPerson> placeholder_;
    QPointer<MyTreeEditPane> pane_;
    QPointer<Platform::TextField> nameTextField_;
    QPointer<Platform::TextField> descriptionTextField_;
    QPointer<Platform::ArrayController> familiesArrayController_;
    QPointer<AquaSelectionTableView> familiesTableView_;
    QPointer<Platform::View> showSelectedFamilyButton_;
    QPointer<Platform::View> showPersonButton_;
};
