/*
 * Lists a person's parents, partners, children and siblings in a popover and commits the one that
 * is clicked. The nib makes the table and hands it to the widget, and nibDidLoad then fills it
 * through rebuildForPerson, which takes its rows from rowsForPerson. A click comes back through
 * selectedRow, which stores the relative before committing. The person of the scope is kept apart
 * from the table, so it can be set before the table exists.
 */
#include "Classes/SharedSubViews/PersonScopeWidget.h"

#include "OrvantaCore/Model/Family.h"
#include "OrvantaCore/Model/Person.h"
#include "Platform/Base/Localization.h"
#include "Platform/Store/SortDescriptor.h"
#include "Platform/UI/Nib.h"

using namespace Platform;

namespace PersonScopeWidgetDetail {

const QString nibBaseName = QStringLiteral("PersonScopeWidget");

// The content of the nib: the table follows its size.
class ScopeContentView : public View {
public:
    using View::View;
    QPointer<QWidget> table;

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        View::resizeEvent(event);
        // The table is placed by hand at every resize. The pointer is null while the nib is still
        // being built and after the table is gone.
        if (table) table->setGeometry(rect());
    }
};

QString commonText(const char* key)
{
    return localizedString(QString::fromLatin1(key), QStringLiteral("CoreCommon"), QStringLiteral("OrvantaCore"));
}

// A family's children, earliest birth first (undated ones as the store sorts
// them, ties in the family's order).
QList<ObjectRef> childrenByBirth(const Family* family)
{
    // The children are copied into a list of their own, so sorting leaves the family's order
    // alone.
    QList<ObjectRef> children;
    for (const ManagedObjectRef& child : family->allChildsInFamily()) children.append(ObjectRef(child.get()));
    sortObjects(children, {SortDescriptor(QStringLiteral("birthDateAsDate"), true)});
    return children;
}

// One group: its heading before its first person, nothing without persons.
void appendGroup(QList<AquaSelectionTopicTableViewRow>& rows, AquaSelectionTopicTableView* table, const char* titleKey,
                 const QList<ObjectRef>& persons)
{
    // Returning before the heading is added keeps a heading without persons out of the table.
    if (persons.isEmpty()) return;
    rows.append(AquaSelectionTopicTableViewRow(new AquaSelectionTopicTableView_TopicRow(table, commonText(titleKey))));
    for (const ObjectRef& object : persons)
        if (auto* person = dynamic_cast<Person*>(object.get()))
            rows.append(AquaSelectionTopicTableViewRow(new AquaSelectionTopicTableView_PersonRow(table, person)));
}

} // namespace PersonScopeWidgetDetail

PersonScopeWidget::PersonScopeWidget(Person* person, QObject* parent)
    : BaseFloatingWidget(parent), personForScope_(person)
{
    registerNib();
}

PersonScopeWidget::~PersonScopeWidget()
{
    // The rows may outlive this widget in a pending paint; the table no
    // longer asks for them.
    if (tableView_) tableView_->removeDelegateAndDataSource();
}

Person* PersonScopeWidget::personForScope() const
{
    return dynamic_cast<Person*>(personForScope_.get());
}

Person* PersonScopeWidget::selectedPerson() const
{
    return dynamic_cast<Person*>(selectedPerson_.get());
}

void PersonScopeWidget::setTableView(QObject* tableView)
{
    // An object of another type leaves the widget without a table; rebuildForPerson then only
    // stores the person.
    tableView_ = qobject_cast<AquaSelectionTopicTableView*>(tableView);
}

QList<AquaSelectionTopicTableViewRow> PersonScopeWidget::rowsForPerson(Person* person, AquaSelectionTopicTableView* table)
{
    using namespace PersonScopeWidgetDetail;
    // For a person with both parents and one sibling in a single family, and with one partner and
    // two children, the groups take 3, 2, 3 and 2 rows including their headings, 10 in all.
    QList<AquaSelectionTopicTableViewRow> rows;
    if (!person) return rows;
    // The families with the person as child give the parents and siblings; those with the person
    // as parent give the partners and children.
    const QList<FamilyRef> asChild = PersonRelatives::familiesWithPersonAsChild(person);
    const QList<FamilyRef> asParent = PersonRelatives::familiesWithPersonAsParent(person);

    QList<ObjectRef> parents;
    for (const FamilyRef& family : asChild) {
        // Either parent may be missing in a family; the other is still listed.
        if (ManagedObjectRef man = family->man()) parents.append(ObjectRef(man.get()));
        if (ManagedObjectRef woman = family->woman()) parents.append(ObjectRef(woman.get()));
    }
    QList<ObjectRef> partners;
    QList<ObjectRef> children;
    for (const FamilyRef& family : asParent) {
        if (ManagedObjectRef partner = family->partnerForPerson(person)) partners.append(ObjectRef(partner.get()));
        // Sorted within each family, not across them: children born 1950 and 1960 in the first
        // family and 1955 in the second appear as 1950, 1960, 1955.
        children.append(childrenByBirth(family.get()));
    }
    QList<ObjectRef> siblings;
    // The person is one of the children of these families and is left out by comparing object
    // pointers.
    for (const FamilyRef& family : asChild)
        for (const ObjectRef& child : childrenByBirth(family.get()))
            if (child.get() != person) siblings.append(child);

    appendGroup(rows, table, "_Common_Parents", parents);
    appendGroup(rows, table, "_Common_Partners", partners);
    appendGroup(rows, table, "_Common_Children", children);
    appendGroup(rows, table, "_Common_BrothersAndSisters", siblings);
    return rows;
}

void PersonScopeWidget::rebuildForPerson(Person* person)
{
    // Stored before the table is checked, so a call made before the nib has loaded still counts:
    // nibDidLoad builds the rows for this person.
    personForScope_ = ObjectRef(person);
    if (tableView_) tableView_->setItems(rowsForPerson(person, tableView_.data()));
}

QVariant PersonScopeWidget::shouldSelectRow(QVariant row)
{
    (void)row;
    return true;
}

void PersonScopeWidget::selectedRow(QVariant row)
{
    // Headings may be selected too, as shouldSelectRow accepts every row; they fail this cast and
    // end here.
    auto* personRow = objectFromVariant<AquaSelectionTopicTableView_PersonRow>(row);
    if (!personRow || !personRow->person()) return;
    // Must be set before the commit, because the commit action reads selectedPerson().
    selectedPerson_ = ObjectRef(personRow->person());
    commit(this);
}

void PersonScopeWidget::nibDidLoad()
{
    BaseFloatingWidget::nibDidLoad();
    rebuildForPerson(personForScope());
}

void PersonScopeWidget::widgetDidOpen()
{
    // The base counts the opening under the class name.
    BaseFloatingWidget::widgetDidOpen();
}

QString PersonScopeWidget::nibName() const
{
    return QStringLiteral("PersonScopeWidget.nib");
}

void PersonScopeWidget::registerNib()
{
    using namespace PersonScopeWidgetDetail;
    if (Nib::hasNib(nibBaseName)) return;
    Nib::registerNib(nibBaseName, [](NibContext& nib) {
        auto* owner = qobject_cast<PersonScopeWidget*>(nib.owner());
        if (!owner) {
            nib.fail(QStringLiteral("the owner is no PersonScopeWidget"));
            return;
        }
        auto* content = nib.make<ScopeContentView>(QRectF(0, 0, 280, 320));
        content->setAutoresizingMask(ViewWidthSizable | ViewHeightSizable);
        auto* table = new AquaSelectionTopicTableView(content);
        TableColumn column(QStringLiteral("row"), QString(), QString());
        column.editable = false;
        table->addTableColumn(column);
        table->sizeLastColumnToFit();
        // The content view does not know the table yet, so no resize has placed it; the first
        // geometry is given here, and resizeEvent takes over after the next line.
        table->setGeometry(content->rect());
        content->table = table;
        table->setTopicTableViewDelegate(owner);
        nib.addTopLevelObject(content);
        owner->setTableView(table);
        owner->setContentView(content);
    });
}

#include "moc_PersonScopeWidget.cpp"
