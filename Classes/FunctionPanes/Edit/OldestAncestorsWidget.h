#pragma once

#include "Classes/Foundation/BaseFloatingWidget.h"
#include "OrvantaCore/Model/Person.h"
#include "Platform/UI/TableDataSource.h"

#include <QMap>
#include <QPointer>
#include <QSet>
#include <QVariant>
#include <vector>

class AquaSelectionInfoTableView;
class QPushButton;
class OldestAncestorsWidget;
class YoungestDescendantsWidget;

// The person a widget's list hands back when the user chooses one (the bar
// that opened the widget, which then shows that person).
class OldestAncestorsWidgetDelegateProtocol {
public:
    virtual ~OldestAncestorsWidgetDelegateProtocol() = default;
    virtual void oldestAncestorsWidget(OldestAncestorsWidget* widget, Person* person) = 0;
};

class YoungestDescendantsWidgetDelegateProtocol {
public:
    virtual ~YoungestDescendantsWidgetDelegateProtocol() = default;
    virtual void youngestDescendantsWidget(YoungestDescendantsWidget* widget, Person* person) = 0;
};

// What the two widgets share: a popover listing, under one heading per
// generation, the persons at the ends of the start person's lines, each
// generation sorted by full name, with a choose button (enabled only while a
// person row is selected) and double click to choose.
//
// The search follows the lines depth first and visits each person once
// (fathers before mothers, families and children in the model's order), so
// it ends on trees with pedigree collapse and on damaged trees in which a
// person is its own ancestor; a person reached twice is listed once, at the
// generation of its first visit. It uses its own stack, not recursion, so a
// line thousands of generations long cannot exhaust the thread's stack.
//
// The list is built once, when the widget is made; it does not follow later
// changes of the tree. Main thread only.
class BaseLineEndsPersonsWidget : public BaseFloatingWidget, public Platform::TableViewDataSource {
    Q_OBJECT
public:
    static constexpr qreal contentSide = 300;

    struct Row {
        QString heading;         // a generation heading, or empty for a person row
        Platform::Ref<Person> person;
        bool isPerson() const { return bool(person); }
    };
    // Generation number to its distinct persons, in the order first found.
    using GenerationMap = QMap<int, QList<Platform::Ref<Person>>>;

    ~BaseLineEndsPersonsWidget() override;

    Person* person() const { return person_.get(); }
    const std::vector<Row>& rows() const { return rows_; }
    AquaSelectionInfoTableView* tableView() const { return tableView_.data(); }
    QPushButton* selectPersonButton() const { return selectPersonButton_.data(); }

    // Runs the search, makes the rows and reloads the list.
    void build();
    // Adds person under generation unless it is there already.
    static void insertPerson(Person* person, int generation, GenerationMap& dictionary);

    // The choose action (button and double click): hands the selected person
    // to the delegate and closes; nothing unless a person row is selected.
    Q_INVOKABLE void selectPerson(QObject* sender);

    // --- list
    int numberOfRowsInTableView(Platform::TableView* tableView) override;
    QVariant tableViewObjectValue(Platform::TableView* tableView, const Platform::TableColumn& column, int row) override;
    bool tableViewIsGroupRow(Platform::TableView* tableView, int row) override;
    bool tableViewShouldSelectRow(Platform::TableView* tableView, int row) override;
    void tableViewSelectionDidChange(Platform::TableView* tableView) override;

protected:
    explicit BaseLineEndsPersonsWidget(Person* person, QObject* parent);
    // Fills dictionary with the ends of the lines from person.
    virtual void search(Person* person, GenerationMap& dictionary) = 0;
    virtual void tellDelegate(Person* person) = 0;
    void widgetDidOpen() override;

private:
    Person* selectedPerson() const;

    Platform::Ref<Person> person_;
    std::vector<Row> rows_;
    QPointer<AquaSelectionInfoTableView> tableView_;
    QPointer<QPushButton> selectPersonButton_;
};

// The oldest ancestors of a person: its ancestors without known parents (the
// person itself when it has none), opened by the parents bar.
class OldestAncestorsWidget : public BaseLineEndsPersonsWidget {
    Q_OBJECT
public:
    explicit OldestAncestorsWidget(Person* person, QObject* parent = nullptr);

    // A QObject deriving from OldestAncestorsWidgetDelegateProtocol; weak.
    QObject* oldestAncestorsWidgetDelegate() const { return delegate_.data(); }
    void setOldestAncestorsWidgetDelegate(QObject* delegate) { delegate_ = delegate; }

    // The search from person at generation (the map and the set of persons
    // already traversed carry over between calls).
    static void buildOldestAncestorsForPerson(Person* person, int generation, GenerationMap& dictionary,
                                              QSet<const Person*>& traversedPersons);

protected:
    void search(Person* person, GenerationMap& dictionary) override;
    void tellDelegate(Person* person) override;

private:
    QPointer<QObject> delegate_;
};

// The youngest descendants of a person: its descendants without known
// children (the person itself when it has none), opened by the partners and
// children bar.
class YoungestDescendantsWidget : public BaseLineEndsPersonsWidget {
    Q_OBJECT
public:
    explicit YoungestDescendantsWidget(Person* person, QObject* parent = nullptr);

    QObject* youngestDescendantsWidgetDelegate() const { return delegate_.data(); }
    void setYoungestDescendantsWidgetDelegate(QObject* delegate) { delegate_ = delegate; }

    static void buildYoungestAncestorsForPerson(Person* person, int generation, GenerationMap& dictionary,
                                                QSet<const Person*>& traversedPersons);

protected:
    void search(Person* person, GenerationMap& dictionary) override;
    void tellDelegate(Person* person) override;

private:
    QPointer<QObject> delegate_;
};
