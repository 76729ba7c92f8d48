#pragma once

#include "Classes/Foundation/BaseFloatingWidget.h"
#include "Classes/SharedSubViews/AquaSelectionTopicTableView.h"
#include "Platform/Base/Object.h"

#include <QPointer>
#include <QVariant>

class Person;

// A popover listing the closest relatives of one person under headings
// (parents, partners, children, brothers and sisters) in a topic table; one
// click on a relative chooses it.
//
// Callers make it with the person, set the commit target and action, show it
// attached to a view and release it; the commit action reads
// selectedPerson(), and the widget closes after it. A click on a heading
// selects the heading and does nothing else.
//
// The rows, in this order, each group under its heading ("CoreCommon" table)
// and left out with its heading when it has no person:
//   "_Common_Parents"            per family with the person as child: man, woman;
//   "_Common_Partners"           per family with the person as parent: the partner;
//   "_Common_Children"           per such family: its children by birth date;
//   "_Common_BrothersAndSisters" per family with the person as child: its other
//                                children by birth date.
// A relative met in several families has one row per family.
//
// Main thread only.
class PersonScopeWidget : public BaseFloatingWidget {
    Q_OBJECT
public:
    explicit PersonScopeWidget(Person* person, QObject* parent = nullptr);
    ~PersonScopeWidget() override;

    // Lists person's relatives (person becomes the person of the scope).
    // Before the nib has loaded there is no table yet: the rows are built
    // when it loads.
    void rebuildForPerson(Person* person);
    // The rows rebuildForPerson shows, for a table (which the rows know).
    static QList<AquaSelectionTopicTableViewRow> rowsForPerson(Person* person, AquaSelectionTopicTableView* tableView);

    // --- the topic table's delegate
    // Every row may be selected.
    Q_INVOKABLE QVariant shouldSelectRow(QVariant row);
    // A person row becomes selectedPerson and commits; others are ignored.
    Q_INVOKABLE void selectedRow(QVariant row);

    void widgetDidOpen() override;
    void nibDidLoad() override;
    QString nibName() const override;

    // The relative chosen last; null until one is chosen.
    Person* selectedPerson() const;
    Person* personForScope() const;
    // Null before the nib has loaded.
    AquaSelectionTopicTableView* tableView() const { return tableView_.data(); }
    Q_INVOKABLE void setTableView(QObject* tableView);

    // "PersonScopeWidget.nib": the topic table with one column filling the
    // content. Registered by the library's registration and the constructor.
    static void registerNib();

private:
    QPointer<AquaSelectionTopicTableView> tableView_;
    Platform::ObjectRef personForScope_;
    Platform::ObjectRef selectedPerson_;
};
