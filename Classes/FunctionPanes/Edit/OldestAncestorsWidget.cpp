/*
 * Finds the persons at which a person's lines of ancestors or descendants end and offers them in a
 * popover list. A derived constructor calls build(), which runs the virtual search, flattens the
 * map of generations into a vector of rows and reloads the table. The table then reads its row
 * count, contents and selectability from that vector through the data source methods. Choosing a
 * row maps it back to its person, tells the delegate and closes the popover. The two concrete
 * widgets share one search loop and differ in the step to the next generation and in the delegate
 * protocol.
 */
#include "Classes/FunctionPanes/Edit/OldestAncestorsWidget.h"

#include "Classes/Foundation/AquaSelectionTableView.h"
#include "Classes/SharedSubViews/PersonGenderIcons.h"
#include "OrvantaCore/Model/Family.h"
#include "Platform/Base/Localization.h"
#include "Platform/UI/TableModels.h"
#include "Platform/UI/View.h"

#include <QHeaderView>
#include <QPushButton>

#include <algorithm>
#include <utility>

namespace OldestAncestorsWidgetDetail {

// A null reference or an object of another class gives null, so callers can drop unset relations
// with one test.
Person* personOf(const Platform::ManagedObjectRef& object)
{
    return dynamic_cast<Person*>(object.get());
}

// One step of a search waiting on the stack.
struct Step {
    // May be null when the search is started without a person; the loop then skips the step.
    Person* person;
    int generation;
};

// Depth first from start, each person once; next(person) lists the persons
// one generation further in the order they are to be searched. A person
// whose next list is empty ends its line and is inserted at its generation.
template <class Next>
void searchLines(Person* start, int generation, BaseLineEndsPersonsWidget::GenerationMap& dictionary,
                 QSet<const Person*>& traversed, Next next)
{
    std::vector<Step> stack{{start, generation}};
    std::vector<Person*> further;
    while (!stack.empty()) {
        // Copied, not referenced, because pop_back() ends the life of the element.
        const Step step = stack.back();
        stack.pop_back();
        // The test is made when a step is taken from the stack, not when it is pushed, as a person
        // can be waiting there several times. If X is a grandparent through the father (generation
        // 2) and also a great-grandparent through the mother (generation 3), the father's line is
        // finished first, X is recorded with 2 and the step with 3 is dropped here.
        if (!step.person || traversed.contains(step.person)) continue;
        traversed.insert(step.person);
        // One buffer serves all steps, so it must be emptied before next() appends to it.
        further.clear();
        next(step.person, further);
        // Only a person without any listed relatives counts as an end. One whose relatives have
        // all been visited already still has a non-empty list and is not inserted, so a closed
        // circle of ancestors adds no entry by itself.
        if (further.empty()) {
            BaseLineEndsPersonsWidget::insertPerson(step.person, step.generation, dictionary);
            continue;
        }
        // Pushed last to first, so the first is searched (completely) first.
        for (auto it = further.rbegin(); it != further.rend(); ++it) stack.push_back({*it, step.generation + 1});
    }
}

} // namespace OldestAncestorsWidgetDetail

// --- BaseLineEndsPersonsWidget

BaseLineEndsPersonsWidget::BaseLineEndsPersonsWidget(Person* person, QObject* parent)
    : BaseFloatingWidget(parent), person_(person)
{
    auto* content = new Platform::View(QRectF(0, 0, contentSide, contentSide));
    content->setObjectName(QStringLiteral("LineEndsPersonsWidgetContent"));

    // The list above, the choose button along the bottom.
    auto* table = new AquaSelectionInfoTableView(content);
    // With a side of 300 the table is 276 high; the button below starts at 280, leaving a gap of
    // 4, and ends flush with the bottom edge at 300.
    table->setGeometry(0, 0, int(contentSide), int(contentSide) - 24);
    table->setFrameShape(QFrame::StyledPanel);
    table->setFocusPolicy(Qt::StrongFocus);
    table->setAttribute(Qt::WA_MacShowFocusRect, false);
    table->horizontalHeader()->hide();
    table->verticalHeader()->hide();
    table->horizontalHeader()->setStretchLastSection(true);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table->setUsesAlternatingRowBackgroundColors(true);
    Platform::TableColumn main(QStringLiteral("main"), QString(), QString());
    main.editable = false;
    // The table keeps asking this object for its rows, so the destructor has to take the data
    // source away again.
    table->setDataSource(this);
    table->addTableColumn(main);
    table->setTarget(this);
    // Names the invokable selectPerson(), so a double click runs the same code as the button.
    table->setDoubleAction(QStringLiteral("selectPerson:"));
    tableView_ = table;

    auto* button = new QPushButton(Platform::localizedString(QStringLiteral("_OldestAncestorsWidget_SelectPerson")), content);
    button->setGeometry(8, int(contentSide) - 20, int(contentSide) - 16, 20);
    QObject::connect(button, &QPushButton::clicked, this, [this] { selectPerson(selectPersonButton_.data()); });
    selectPersonButton_ = button;

    setContentView(content);
    // No rows exist yet, so this disables the button until a person row is selected.
    tableViewSelectionDidChange(table);
}

BaseLineEndsPersonsWidget::~BaseLineEndsPersonsWidget()
{
    // The table may still exist when this destructor runs; without a data source it cannot call
    // back into a half-destroyed widget.
    if (tableView_) tableView_->setDataSource(nullptr);
}

void BaseLineEndsPersonsWidget::widgetDidOpen()
{
    BaseFloatingWidget::widgetDidOpen();
}

// Compares by identity, so two different persons with the same name are both listed. Looking up a
// generation that is not in the map yet creates its empty list, which the append then fills.
void BaseLineEndsPersonsWidget::insertPerson(Person* person, int generation, GenerationMap& dictionary)
{
    if (!person) return;
    QList<Platform::Ref<Person>>& persons = dictionary[generation];
    for (const Platform::Ref<Person>& listed : std::as_const(persons))
        if (listed.get() == person) return;
    persons.append(Platform::Ref<Person>(person));
}

void BaseLineEndsPersonsWidget::build()
{
    // The map is ordered by key, so the headings come out in ascending generations, each followed
    // by its persons. For a start person without relatives in the searched direction the map is
    // {0: [person]}, which gives two rows: the heading for generation 0 and the person.
    GenerationMap dictionary;
    if (person_) search(person_.get(), dictionary);

    const QString generationText = Platform::localizedString(QStringLiteral("_Common_Generation"), QStringLiteral("CoreCommon"),
                                                             QStringLiteral("OrvantaCore"));
    rows_.clear();
    for (auto it = dictionary.cbegin(); it != dictionary.cend(); ++it) {
        rows_.push_back(Row{generationText + QLatin1Char(' ') + QString::number(it.key()), {}});
        // Each full name is fetched once and kept beside its person, so the comparisons of the
        // sort do not have to build it again.
        QList<std::pair<QString, Platform::Ref<Person>>> named;
        named.reserve(it.value().size());
        for (const Platform::Ref<Person>& person : it.value()) named.append({person->fullName(), person});
        // Stable, so persons with equal names stay in the order in which the search found them.
        std::stable_sort(named.begin(), named.end(), [](const auto& a, const auto& b) {
            return QString::localeAwareCompare(a.first, b.first) < 0;
        });
        for (const auto& entry : std::as_const(named)) rows_.push_back(Row{QString(), entry.second});
    }
    if (tableView_) tableView_->reloadData();
    // Reloading can leave the button's state out of step with the selection, so it is worked out
    // again from the new rows.
    tableViewSelectionDidChange(tableView_.data());
}

// Gives null when the table is gone, nothing is selected, the index lies outside the rows or the
// row is a heading, whose person is null.
Person* BaseLineEndsPersonsWidget::selectedPerson() const
{
    const int row = tableView_ ? tableView_->selectedRow() : -1;
    if (row < 0 || row >= int(rows_.size())) return nullptr;
    return rows_[size_t(row)].person.get();
}

void BaseLineEndsPersonsWidget::selectPerson(QObject* sender)
{
    Q_UNUSED(sender);
    Person* chosen = selectedPerson();
    if (!chosen) return;
    // The delegate may close or release the widget; keep the person alive.
    const Platform::Ref<Person> keep(chosen);
    tellDelegate(chosen);
    close();
}

int BaseLineEndsPersonsWidget::numberOfRowsInTableView(Platform::TableView* tableView)
{
    Q_UNUSED(tableView);
    return int(rows_.size());
}

QVariant BaseLineEndsPersonsWidget::tableViewObjectValue(Platform::TableView* tableView, const Platform::TableColumn& column,
                                                         int row)
{
    Q_UNUSED(tableView);
    Q_UNUSED(column);
    // An index outside the rows gives an invalid variant, not an error.
    if (row < 0 || row >= int(rows_.size())) return {};
    const Row& entry = rows_[size_t(row)];
    if (!entry.isPerson()) return entry.heading;
    return QVariant::fromValue(PersonGenderIcons::fullNameWithGenderIconAndIncludeBirthDate(entry.person.get(), true));
}

bool BaseLineEndsPersonsWidget::tableViewIsGroupRow(Platform::TableView* tableView, int row)
{
    Q_UNUSED(tableView);
    // Complements tableViewShouldSelectRow(): within the rows, a heading is a group row and cannot
    // be selected, a person row is the opposite. Outside the rows both answer false.
    return row >= 0 && row < int(rows_.size()) && !rows_[size_t(row)].isPerson();
}

bool BaseLineEndsPersonsWidget::tableViewShouldSelectRow(Platform::TableView* tableView, int row)
{
    Q_UNUSED(tableView);
    return row >= 0 && row < int(rows_.size()) && rows_[size_t(row)].isPerson();
}

void BaseLineEndsPersonsWidget::tableViewSelectionDidChange(Platform::TableView* tableView)
{
    Q_UNUSED(tableView);
    if (selectPersonButton_) selectPersonButton_->setEnabled(selectedPerson() != nullptr);
}

// --- OldestAncestorsWidget

OldestAncestorsWidget::OldestAncestorsWidget(Person* person, QObject* parent)
    : BaseLineEndsPersonsWidget(person, parent)
{
    // Called here and not in the base constructor, because build() calls the pure virtual
    // search(), whose override is not reachable until the base part has been constructed.
    build();
}

void OldestAncestorsWidget::buildOldestAncestorsForPerson(Person* person, int generation, GenerationMap& dictionary,
                                                          QSet<const Person*>& traversedPersons)
{
    using OldestAncestorsWidgetDetail::personOf;
    // The man is added before the woman, so the father's line is searched to its end first. A
    // family with neither recorded adds nobody, so a child of such a family counts as an end of
    // its line.
    OldestAncestorsWidgetDetail::searchLines(person, generation, dictionary, traversedPersons,
                                             [](Person* p, std::vector<Person*>& parents) {
        for (const FamilyRef& family : PersonRelatives::familiesWithPersonAsChild(p)) {
            if (Person* man = personOf(family->man())) parents.push_back(man);
            if (Person* woman = personOf(family->woman())) parents.push_back(woman);
        }
    });
}

void OldestAncestorsWidget::search(Person* person, GenerationMap& dictionary)
{
    QSet<const Person*> traversed;
    // The start person is generation 0, its parents are 1, its grandparents 2.
    buildOldestAncestorsForPerson(person, 0, dictionary, traversed);
}

void OldestAncestorsWidget::tellDelegate(Person* person)
{
    // A delegate that has been destroyed, or one that does not implement the protocol, gives null
    // here and is passed over.
    if (auto* delegate = dynamic_cast<OldestAncestorsWidgetDelegateProtocol*>(delegate_.data()))
        delegate->oldestAncestorsWidget(this, person);
}

// --- YoungestDescendantsWidget

YoungestDescendantsWidget::YoungestDescendantsWidget(Person* person, QObject* parent)
    : BaseLineEndsPersonsWidget(person, parent)
{
    // Must stay in the derived constructor for the same reason as in OldestAncestorsWidget:
    // build() needs this class's search().
    build();
}

void YoungestDescendantsWidget::buildYoungestAncestorsForPerson(Person* person, int generation, GenerationMap& dictionary,
                                                                QSet<const Person*>& traversedPersons)
{
    using OldestAncestorsWidgetDetail::personOf;
    // Gathers the children of all families in which the person is a parent, so children with
    // different partners are in the same generation. Entries that are not persons are dropped, and
    // a person left without any child is an end.
    OldestAncestorsWidgetDetail::searchLines(person, generation, dictionary, traversedPersons,
                                             [](Person* p, std::vector<Person*>& children) {
        for (const FamilyRef& family : PersonRelatives::familiesWithPersonAsParent(p))
            for (const Platform::ManagedObjectRef& child : family->allChildsInFamily())
                if (Person* c = personOf(child)) children.push_back(c);
    });
}

void YoungestDescendantsWidget::search(Person* person, GenerationMap& dictionary)
{
    QSet<const Person*> traversed;
    buildYoungestAncestorsForPerson(person, 0, dictionary, traversed);
}

void YoungestDescendantsWidget::tellDelegate(Person* person)
{
    if (auto* delegate = dynamic_cast<YoungestDescendantsWidgetDelegateProtocol*>(delegate_.data()))
        delegate->youngestDescendantsWidget(this, person);
}

#include "moc_OldestAncestorsWidget.cpp"
