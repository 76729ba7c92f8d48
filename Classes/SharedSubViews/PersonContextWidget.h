#pragma once

#include "Classes/Foundation/BaseFloatingWidget.h"
#include "OrvantaCore/Services/FamilySearchCoordinator.h"
#include "OrvantaCore/TreeView/PersonContextView.h"
#include "Platform/Store/ManagedObject.h"

#include <QPointer>

class Person;
class PersonContextWidget;

// Adopted by whoever opens the person context widget (a QObject deriving from
// this) to hear which person the user clicked.
class PersonContextWidgetDelegate {
public:
    virtual ~PersonContextWidgetDelegate() = default;
    // A click on a person of the tree (never a placeholder or a FamilySearch
    // person). The widget stays open.
    virtual void personContextWidgetDidSelectPerson(PersonContextWidget* widget, Person* person) = 0;
};

// A popover showing a person with the relatives around it in a
// PersonContextView, generationsInPersonContextView generations up and down
// (3 unless changed), the tree filling the popover without a margin.
// With a FamilySearch coordinator the view may show FamilySearch persons next
// to the local ones; without one it shows local persons only.
//
// Callers make it, set the delegate, show it attached to a view and release
// it; it lives while it is shown. The tree is laid out when the widget opens;
// clicks on persons of the tree go to the delegate, placeholders and
// FamilySearch persons report nothing.
//
// Main thread only.
class PersonContextWidget : public BaseFloatingWidget, public PersonContextViewDelegateProtocol {
    Q_OBJECT
public:
    // The coordinator is not owned (it belongs to the document); null shows
    // local persons only.
    PersonContextWidget(Person* person, FamilySearchCoordinator* coordinator, QObject* parent = nullptr);
    explicit PersonContextWidget(Person* person, QObject* parent = nullptr);
    // Detaches itself as the tree view's delegate.
    ~PersonContextWidget() override;

    Person* person() const;

    // Applied at once to an open view (levels up and down) and kept for the
    // view made on the first show.
    void setGenerationsInPersonContextView(int generations);
    int generationsInPersonContextView() const { return generationsInPersonContextView_; }

    // Not owned; a QObject adopting PersonContextWidgetDelegate (others hear
    // nothing).
    QObject* personContextWidgetDelegate() const { return personContextWidgetDelegate_.data(); }
    void setPersonContextWidgetDelegate(QObject* delegate) { personContextWidgetDelegate_ = delegate; }

    // Null before the first show.
    PersonContextView* personContextView() const { return personContextView_.data(); }

    QString nibName() const override;
    void nibDidLoad() override;
    void widgetDidOpen() override;

    // --- PersonContextViewDelegateProtocol
    void didClickOnPerson(PersonContextViewPerson* element) override;
    // The coordinator given at creation (also the view's question), or null.
    FamilySearchCoordinator* familySearchCoordinator() override { return familySearchCoordinator_.data(); }

    // The nib: the tree view as the content view. Registered by the library's
    // registration.
    static void registerNib();

private:
    void applyGenerations();

    Platform::ManagedObjectRef person_;
    QPointer<FamilySearchCoordinator> familySearchCoordinator_;
    QPointer<PersonContextView> personContextView_;
    QPointer<QObject> personContextWidgetDelegate_;
    int generationsInPersonContextView_ = 3;
};
