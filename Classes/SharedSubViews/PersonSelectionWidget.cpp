/*
 * Lets the user pick a person from a searchable, sortable table, filled either by a fetch from the
 * store or from a list given by the caller. The nib builds the controller, search field, table and
 * button and stores them in the widget; nibDidLoad then configures them and branches on the source
 * of the persons. Search text and the persons to leave out are joined in one predicate, applied
 * again when either changes. After a commit the caller reads the choice through selectedPerson.
 */
#include "Classes/SharedSubViews/PersonSelectionWidget.h"

#include "Classes/Foundation/AquaSelectionTableView.h"
#include "Classes/Foundation/PreferenceSavingArrayController.h"
#include "Classes/SharedSubViews/SelectionWidgetSupport.h"
#include "OrvantaCore/Model/Person.h"
#include "OrvantaCore/Services/VelmoraStats.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Nib.h"
#include "Platform/UI/TextField.h"

namespace PersonSelectionWidgetFile {
const QString nibBaseName = QStringLiteral("PersonSelectionWidget");
} // namespace PersonSelectionWidgetFile

PersonSelectionWidget::PersonSelectionWidget(Platform::ManagedObjectContext* context, QObject* parent)
    : BaseSelectionWidget(context, parent)
{
    registerNib();
}

// The flag, not the list's size, marks this mode, so an empty list shows nobody instead of
// fetching every person.
PersonSelectionWidget::PersonSelectionWidget(const QVariantList& personsToDisplay, QObject* parent)
    : BaseSelectionWidget(nullptr, parent), personsToDisplay_(personsToDisplay), displaysGivenPersons_(true)
{
    registerNib();
}

PersonSelectionWidget::PersonSelectionWidget(QObject* parent) : BaseSelectionWidget(nullptr, parent)
{
    registerNib();
}

PersonSelectionWidget::~PersonSelectionWidget()
{
    // The controller exists only once the nib has loaded; a widget that was never shown has
    // nothing to save.
    if (personArrayController_) personArrayController_->saveToUserDefaults();
}

void PersonSelectionWidget::setSelectButtonTitle(const QString& title)
{
    selectButtonTitle_ = title;
    // A null title reaches the button as an empty, non-null string. Before loading, the title is
    // only stored; nibDidLoad applies it unless it is null, so an explicitly empty title replaces
    // the nib's own while an unset one does not.
    if (selectButton_) selectButton_->setTitle(title.isNull() ? QString(QLatin1String("")) : title);
}

void PersonSelectionWidget::setFilteredPersons(const QVariantList& persons)
{
    // These are the persons to leave out, not those to show. The search runs again so that a list
    // already on screen follows the change.
    filteredPersons_ = persons;
    searchFieldChanged(searchField_.data());
}

Platform::Predicate PersonSelectionWidget::predicateForSearchString(const QString& text) const
{
    using namespace SelectionWidgetSupport;
    // Both parts must hold: each search word occurs in the full name, in whatever order, and the
    // person is not among those left out.
    return Platform::Predicate::andPredicate(
        {everyWordContainedIn(QStringLiteral("fullName"), searchWords(text)), notAmong(filteredPersons_)});
}

Person* PersonSelectionWidget::selectedPerson() const
{
    if (!personArrayController_) return nullptr;
    // With several rows selected, only the first person counts.
    const QVariantList selected = personArrayController_->selectedObjects();
    return selected.isEmpty() ? nullptr : Platform::objectFromVariant<Person>(selected.first());
}

QVariant PersonSelectionWidget::selectedPersonObject() const
{
    Person* person = selectedPerson();
    return person ? Platform::toVariant(person) : QVariant();
}

void PersonSelectionWidget::tableViewDoubleClicked(QObject*)
{
    if (!tableView_ || !personArrayController_) return;
    const int row = tableView_->clickedRow();
    // A double click outside the rows must not commit. With 5 persons listed, rows 0 to 4 pass,
    // while -1 and 5 are ignored.
    if (row < 0 || row >= personArrayController_->arrangedObjects().size()) return;
    commit(this);
}

Platform::ArrayController* PersonSelectionWidget::pickerArrayController() const { return personArrayController_.data(); }

QString PersonSelectionWidget::nibName() const { return QStringLiteral("PersonSelectionWidget.nib"); }

void PersonSelectionWidget::nibDidLoad()
{
    if (!personArrayController_ || !tableView_) return;
    if (!selectButtonTitle_.isNull()) setSelectButtonTitle(selectButtonTitle_);
    // Set before the sort descriptors are asked for below, so that a stored order can be in place
    // before the default is considered.
    personArrayController_->setKeyForSavingUserDefaults(KeyForPreferences);
    if (personToSelectFirst_.isValid()) {
        personArrayController_->setObjectToSelectFirst(personToSelectFirst_);
        personArrayController_->scrollRowToVisibleInTableViewWhenSettingFirstSelection(tableView_.data());
    }
    // The default order only where the user has not chosen one.
    if (personArrayController_->sortDescriptors().isEmpty())
        personArrayController_->setSortDescriptors({Platform::SortDescriptor(QStringLiteral("cached_fullNameForSorting"), true, Platform::SortDescriptor::LocalizedCaseInsensitiveCompare)});
    if (displaysGivenPersons_) {
        // No entity and no automatic preparation: a fetch would replace the persons the caller
        // gave.
        personArrayController_->setEntityName(QString());
        personArrayController_->setAutomaticallyPreparesContent(false);
        personArrayController_->setContent(personsToDisplay_);
        searchFieldChanged(searchField_.data());
        // A given list has no fetch, so the first selection is made here.
        if (personToSelectFirst_.isValid() && personArrayController_->setSelectedObjects({personToSelectFirst_})) {
            // The row is looked up in the arranged list, after sorting and filtering. The person
            // given third may stand in row 0.
            const qint64 index = personArrayController_->indexOfArrangedObject(personToSelectFirst_);
            tableView_->scrollTo(tableView_->model()->index(int(index), 0));
        }
        // The first selection has been dealt with above, so the controller keeps no pending one in
        // this mode.
        personArrayController_->setObjectToSelectFirst(QVariant());
    } else {
        personArrayController_->setEntityName(QStringLiteral("Person"));
        personArrayController_->setManagedObjectContext(context_.data());
        // The predicate is set before prepareContent, so the first fetch already honours the
        // excluded persons and the search text.
        searchFieldChanged(searchField_.data());
        personArrayController_->prepareContent();
    }
    tableView_->setTarget(this);
    // The action is found by name; renaming the method means changing this string as well.
    tableView_->setDoubleAction(QStringLiteral("tableViewDoubleClicked:"));
    // The names here are the column identifiers given in registerNib and must stay the same as
    // there.
    tableView_->setHeaderImage(QStringLiteral("gender"), QStringLiteral("GenderTableHeader"));
    tableView_->setHeaderImage(QStringLiteral("label"), QStringLiteral("LabelTableHeader"));
    tableView_->setHeaderImage(QStringLiteral("hasMedia"), QStringLiteral("HasMediaTableHeader"));
    tableView_->setHeaderImage(QStringLiteral("hasNote"), QStringLiteral("HasNoteTableHeader"));
    // Connected last, so the setup above does not trigger it. With this widget as the context
    // object, the connection ends when the widget is destroyed.
    connect(searchField_.data(), &QLineEdit::textChanged, this, [this] { searchFieldChanged(searchField_.data()); });
}

void PersonSelectionWidget::registerNib()
{
    using namespace SelectionWidgetSupport;
    if (Platform::Nib::hasNib(PersonSelectionWidgetFile::nibBaseName)) return;
    Platform::Nib::registerNib(PersonSelectionWidgetFile::nibBaseName, [](Platform::NibContext& nib) {
        auto* owner = qobject_cast<PersonSelectionWidget*>(nib.owner());
        if (!owner) {
            nib.fail(QStringLiteral("the owner is no PersonSelectionWidget"));
            return;
        }
        auto* controller = new PreferenceSavingArrayController();
        // The name and birth date columns show one key and sort by another: a date's text would
        // not sort by time, and the name column uses the same key as the default order in
        // nibDidLoad.
        const QList<Platform::TableColumn> columns = {
            iconColumn(QStringLiteral("gender"), "_SelectionWidget_GenderColumn", QStringLiteral("genderIcon")),
            textColumn(QStringLiteral("name"), "_SelectionWidget_NameColumn", QStringLiteral("fullName"), 220,
                       QStringLiteral("cached_fullNameForSorting")),
            textColumn(QStringLiteral("birthdate"), "_SelectionWidget_BirthDateColumn", QStringLiteral("birthDate"), 90,
                       QStringLiteral("cached_birthDateAsDate")),
            iconColumn(QStringLiteral("label"), "_SelectionWidget_LabelColumn", QStringLiteral("labelImage")),
            iconColumn(QStringLiteral("hasMedia"), "_SelectionWidget_MediaColumn", QStringLiteral("hasMediaIcon")),
            iconColumn(QStringLiteral("hasNote"), "_SelectionWidget_NoteColumn", QStringLiteral("hasNoteIcon")),
        };
        const NibParts parts = buildContent(nib, controller, columns, QStringLiteral("selectButton"));
        // nibDidLoad works on these four members and returns early when the controller or the
        // table is missing.
        owner->personArrayController_ = controller;
        owner->searchField_ = parts.searchField;
        owner->tableView_ = parts.table;
        owner->selectButton_ = parts.commitButton;
    });
}

#include "moc_PersonSelectionWidget.cpp"
