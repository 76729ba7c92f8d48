#include "Classes/SharedSubViews/LargePersonsListWidget.h"

#include "Classes/Foundation/AquaSelectionTableView.h"
#include "OrvantaCore/Model/Event.h"
#include "Classes/Foundation/PreferenceSavingArrayController.h"
#include "OrvantaCore/Model/ContextAdditions.h"
#include "OrvantaCore/Model/Person.h"
#include "OrvantaCore/Services/VelmoraStats.h"
#include "Platform/Base/InformalProtocol.h"
#include "Platform/Base/Localization.h"
#include "Platform/Base/UndoManager.h"
#include "Platform/Base/UserDefaults.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Nib.h"
#include "Platform/UI/TextField.h"
#include "Platform/UI/Window.h"

#include <QResizeEvent>

using namespace Platform;

namespace LargePersonsListWidgetFile {

const QString LargeGenderColumn = QStringLiteral("gender");
const QString LargeNameColumn = QStringLiteral("name");
// The name parts in the order they follow the gender column.
const QStringList LargeNamePartColumns = {QStringLiteral("lastName"), QStringLiteral("firstName"), QStringLiteral("nameMiddle"),
                                     QStringLiteral("nameSuffix"), QStringLiteral("namePrefix")};

struct LargeOptionalColumn {
    const char* identifier;
    const QString& key;
};

QString largePersonsText(const char* key) { return localizedString(QString::fromLatin1(key), LargePersonsListWidget::StringsTable); }

Button* largePersonsButton(QWidget* parent, const QString& objectName, const char* titleKey)
{
    auto* button = new Button(QRectF(0, 0, 90, 24), parent);
    button->setObjectName(objectName);
    button->setTitle(largePersonsText(titleKey));
    button->setBezelStyle(BezelStyle::Rounded);
    button->sizeToFit();
    return button;
}

TableColumn largePersonsIconColumn(const QString& identifier, const QString& title, const QString& keyPath)
{
    TableColumn c(identifier, title, keyPath);
    c.dataCellKind = TableCellKind::Image;
    c.width = 20;
    c.minWidth = 20;
    c.maxWidth = 20;
    c.resizingMask = 0;
    c.alignment = Qt::AlignCenter;
    return c;
}

TableColumn largePersonsTextColumn(const QString& identifier, const char* titleKey, const QString& keyPath, double width,
                       const QString& sortKey = QString())
{
    TableColumn c(identifier, largePersonsText(titleKey), keyPath, sortKey.isNull() ? keyPath : sortKey);
    c.width = width;
    return c;
}

} // namespace LargePersonsListWidgetFile

using namespace LargePersonsListWidgetFile;

// ---------------------------------------------------------------- content view

void LargeListContentView::resizeEvent(QResizeEvent* event)
{
    View::resizeEvent(event);
    layOut();
}

void LargeListContentView::layOut()
{
    const double margin = 0, gap = 8, rowHeight = 24;
    const QRect all = rect();
    if (searchField) searchField->setGeometry(QRect(all.width() - 220, 0, 220, int(rowHeight)));
    const int tableTop = searchField ? int(rowHeight + gap) : 0;
    const int buttonsTop = all.height() - int(rowHeight);
    if (table) table->setGeometry(QRect(0, tableTop, all.width(), std::max(0, buttonsTop - int(gap) - tableTop)));
    double x = margin;
    for (QWidget* button : leftButtons) {
        if (button->isHidden()) continue;
        button->setGeometry(QRect(int(x), buttonsTop, button->width(), int(rowHeight)));
        x += button->width() + gap;
    }
    x = all.width() - margin;
    for (auto it = rightButtons.crbegin(); it != rightButtons.crend(); ++it) {
        QWidget* button = *it;
        if (button->isHidden()) continue;
        x -= button->width();
        button->setGeometry(QRect(int(x), buttonsTop, button->width(), int(rowHeight)));
        x -= gap;
    }
}

// ---------------------------------------------------------------- widget

LargePersonsListWidget::LargePersonsListWidget(ManagedObjectContext* context, Person* personToSelectFirst, QObject* parent)
    : BaseFloatingWidget(parent), context_(context), personToSelectFirst_(personToSelectFirst)
{
}

LargePersonsListWidget::~LargePersonsListWidget()
{
    if (arrayController_ && selectionObserver_) arrayController_->removeObserver(selectionObserver_);
    delete optionsView_.data();
}

QString LargePersonsListWidget::nibName() const { return QStringLiteral("LargePersonsListWidget"); }

QStringList LargePersonsListWidget::columnIdentifiers() const
{
    QStringList identifiers;
    if (table_)
        for (const TableColumn& column : table_->tableColumns()) identifiers << column.identifier;
    return identifiers;
}

void LargePersonsListWidget::nibDidLoad()
{
    auto* content = contentView();
    table_ = content->findChild<AquaSelectionContextualTableView*>();
    searchField_ = content->findChild<TextField*>(QStringLiteral("searchField"));
    selectButton_ = content->findChild<Button*>(QStringLiteral("selectPersonButton"));
    addButton_ = content->findChild<Button*>(QStringLiteral("addPersonButton"));
    deleteButton_ = content->findChild<Button*>(QStringLiteral("deletePersonButton"));
    mergeButton_ = content->findChild<Button*>(QStringLiteral("mergePersonsButton"));
    optionsButton_ = content->findChild<Button*>(QStringLiteral("optionsButton"));
    for (Button* button : {selectButton_.data(), addButton_.data(), deleteButton_.data(), mergeButton_.data(), optionsButton_.data()})
        button->setTarget(this);
    selectButton_->setAction(QStringLiteral("selectPerson:"));
    addButton_->setAction(QStringLiteral("addPerson:"));
    deleteButton_->setAction(QStringLiteral("removePerson:"));
    mergeButton_->setAction(QStringLiteral("mergePersons:"));
    optionsButton_->setAction(QStringLiteral("showOptionsWidget:"));
    connect(searchField_.data(), &QLineEdit::textChanged, this, [this] { searchFieldChanged(searchField_.data()); });

    // 1. The selection decides which commands apply.
    arrayController_ = static_cast<PreferenceSavingArrayController*>(table_->tableModel()->controller());
    selectionObserver_ = arrayController_->addObserver(this, QStringLiteral("selectedObjects"), 0,
                                                       [this](KeyValueCoding*, const QString&, const KeyValueChange&) {
                                                           selectionDidChange();
                                                       });

    // 2. The optional columns, kept so that they can leave the table and come back.
    QStringList optional = LargeNamePartColumns;
    optional << LargeNameColumn << QStringLiteral("birthdate") << QStringLiteral("birthplace") << QStringLiteral("deathdate")
             << QStringLiteral("deathplace") << QStringLiteral("kekule") << QStringLiteral("families") << QStringLiteral("age");
    for (const QString& identifier : optional)
        if (const TableColumn* column = table_->tableColumnWithIdentifier(identifier)) optionalColumns_.insert(identifier, *column);

    // 3. Header images, stored columns, double-click.
    table_->setHeaderImage(LargeGenderColumn, QStringLiteral("GenderTableHeader"));
    table_->setHeaderImage(QStringLiteral("label"), QStringLiteral("LabelTableHeader"));
    table_->setHeaderImage(QStringLiteral("hasMedia"), QStringLiteral("HasMediaTableHeader"));
    table_->setHeaderImage(QStringLiteral("hasNote"), QStringLiteral("HasNoteTableHeader"));
    table_->setAutosaveName(TableAutosaveName);
    table_->setAutosaveTableColumns(true);
    table_->setTarget(this);
    table_->setDoubleAction(QStringLiteral("selectPerson:"));

    // 4. The persons, with the first one selected and in view.
    arrayController_->setPreservesSelection(true);
    if (personToSelectFirst_) arrayController_->setObjectToSelectFirst(toVariant(personToSelectFirst_.get()));
    arrayController_->setEntityName(QStringLiteral("Person"));
    arrayController_->setManagedObjectContext(context_);
    arrayController_->setKeyForSavingUserDefaults(KeyForPreferences);
    // 5. The default sort when none is stored.
    if (arrayController_->sortDescriptors().isEmpty())
        arrayController_->setSortDescriptors({SortDescriptor(QStringLiteral("cached_fullNameForSorting"), true)});
    arrayController_->scrollRowToVisibleInTableViewWhenSettingFirstSelection(table_.data());
    arrayController_->prepareContent();
    table_->sizeToFit();

    // 6. The columns the settings ask for.
    setStandardVisibiltyValuesIfNecessary();
    updateColumnVisibilty();

    // 7. A picker only: no editing, one person at a time.
    LargePersonsListWidgetDelegateProtocol* delegate = protocolDelegate();
    if (delegate && !delegate->largePersonsListWidgetShouldDisplayEditControls(this)) {
        addButton_->setHidden(true);
        deleteButton_->setHidden(true);
        mergeButton_->setHidden(true);
        table_->setAllowsMultipleSelection(false);
        if (auto* view = qobject_cast<LargeListContentView*>(content)) view->layOut();
    }
    selectionDidChange();
}

void LargePersonsListWidget::widgetDidOpen()
{
    BaseFloatingWidget::widgetDidOpen();
    if (searchField_) {
        if (Window* window = qobject_cast<Window*>(searchField_->window())) window->makeFirstResponder(searchField_);
        else searchField_->setFocus();
    }
    VelmoraStats::sharedStats()->incrementCounterForStatsKey(QStringLiteral("LargePersonsListWidget"));
}

LargePersonsListWidgetDelegateProtocol* LargePersonsListWidget::protocolDelegate() const
{
    return dynamic_cast<LargePersonsListWidgetDelegateProtocol*>(delegate_.data());
}

// ---------------------------------------------------------------- columns

void LargePersonsListWidget::showOrHideTableColumn(const QString& identifier, const QString& key, bool inverted)
{
    if (!table_ || !optionalColumns_.contains(identifier)) return;
    const bool show = UserDefaults::standardUserDefaults()->boolForKey(key) != inverted;
    const bool shown = table_->columnWithIdentifier(identifier) >= 0;
    if (show == shown) return;
    if (show) {
        table_->addTableColumn(optionalColumns_.value(identifier));
    } else {
        // Kept with its present width for when it comes back.
        const TableColumn removed = table_->removeTableColumn(identifier);
        if (!removed.identifier.isEmpty()) optionalColumns_.insert(identifier, removed);
    }
    table_->sizeToFit();
}

void LargePersonsListWidget::setStandardVisibiltyValuesIfNecessary()
{
    UserDefaults* defaults = UserDefaults::standardUserDefaults();
    for (const QString& key : {ShowBirthDateColumnKey, ShowBirthPlaceColumnKey, ShowDeathDateColumnKey, ShowDeathPlaceColumnKey,
                               ShowAgeColumnKey})
        if (!defaults->objectForKey(key).isValid()) defaults->setBool(true, key);
}

void LargePersonsListWidget::updateColumnVisibilty()
{
    if (!table_) return;
    for (const QString& part : LargeNamePartColumns) showOrHideTableColumn(part, ShowSeperateNameColumnsKey);
    showOrHideTableColumn(LargeNameColumn, ShowSeperateNameColumnsKey, true);

    // The visible name columns follow the gender column, in this order.
    int place = table_->columnWithIdentifier(LargeGenderColumn) + 1;
    QStringList names = LargeNamePartColumns;
    names.prepend(LargeNameColumn);
    for (const QString& name : names) {
        const int at = table_->columnWithIdentifier(name);
        if (at < 0) continue;
        // Moving a column from before the target shifts the target down by one.
        const int target = at < place ? place - 1 : place;
        if (at != target) table_->moveColumn(at, target);
        place = table_->columnWithIdentifier(name) + 1;
    }

    const LargeOptionalColumn others[] = {
        {"birthdate", ShowBirthDateColumnKey}, {"birthplace", ShowBirthPlaceColumnKey},
        {"deathdate", ShowDeathDateColumnKey}, {"deathplace", ShowDeathPlaceColumnKey},
        {"kekule", ShowKekuleColumnKey},       {"families", ShowFamiliesColumnKey},
        {"age", ShowAgeColumnKey},
    };
    for (const LargeOptionalColumn& column : others) showOrHideTableColumn(QString::fromLatin1(column.identifier), column.key);
}

void LargePersonsListWidget::columnOptionsChanged(QObject*) { updateColumnVisibilty(); }

Platform::View* LargePersonsListWidget::makeOptionsView()
{
    struct Option {
        const char* titleKey;
        const QString& key;
    };
    const Option options[] = {
        {"_LargePersonsListWidget_ShowSeperateNameColumns", ShowSeperateNameColumnsKey},
        {"_LargePersonsListWidget_ShowBirthDateColumn", ShowBirthDateColumnKey},
        {"_LargePersonsListWidget_ShowBirthPlaceColumn", ShowBirthPlaceColumnKey},
        {"_LargePersonsListWidget_ShowDeathDateColumn", ShowDeathDateColumnKey},
        {"_LargePersonsListWidget_ShowDeathPlaceColumn", ShowDeathPlaceColumnKey},
        {"_LargePersonsListWidget_ShowKekuleColumn", ShowKekuleColumnKey},
        {"_LargePersonsListWidget_ShowFamiliesColumn", ShowFamiliesColumnKey},
        {"_LargePersonsListWidget_ShowAgeColumn", ShowAgeColumnKey},
    };
    const double rowHeight = 22, width = 240;
    const int count = int(std::size(options));
    auto* view = new View(QRectF(0, 0, width, rowHeight * count));
    for (int i = 0; i < count; ++i) {
        auto* box = new Button(QRectF(0, rowHeight * (count - 1 - i), width, rowHeight), view);
        box->setButtonType(ButtonType::Switch);
        box->setTitle(largePersonsText(options[i].titleKey));
        box->setObjectName(options[i].key);
        box->setState(UserDefaults::standardUserDefaults()->boolForKey(options[i].key) ? 1 : 0);
        // The box writes its setting, then the table follows it.
        const QString key = options[i].key;
        connect(box, &Button::clicked, this, [this, box, key] {
            UserDefaults::standardUserDefaults()->setBool(box->state() != 0, key);
            columnOptionsChanged(box);
        });
    }
    return view;
}

void LargePersonsListWidget::showOptionsWidget(QObject* sender)
{
    if (!optionsView_) optionsView_ = makeOptionsView();
    for (Button* box : optionsView_->findChildren<Button*>())
        box->setState(UserDefaults::standardUserDefaults()->boolForKey(box->objectName()) ? 1 : 0);
    auto* anchor = qobject_cast<View*>(sender);
    if (!anchor) anchor = optionsButton_.data();
    auto* widget = new ExternalViewWidget(optionsView_.data());
    widget->showAttachedToView(anchor, QSizeF(), RectEdge::MaxY);
    widget->release();
}

// ---------------------------------------------------------------- selection and search

void LargePersonsListWidget::selectionDidChange()
{
    if (!arrayController_) return;
    const qsizetype selected = arrayController_->selectedObjects().size();
    if (selectButton_) selectButton_->setEnabled(selected > 0);
    if (deleteButton_) deleteButton_->setEnabled(selected > 0);
    if (mergeButton_) mergeButton_->setEnabled(selected == 2);
}

Predicate LargePersonsListWidget::searchPredicateForString(const QString& text)
{
    if (text.isEmpty()) return Predicate();
    // The word is an argument of each format, so it is a value, never syntax.
    static const QStringList formats = {
        QStringLiteral("fullName CONTAINS[cd] %@"),
        QStringLiteral("ANY additionalNames.fullAdditionalName CONTAINS[cd] %@"),
        QStringLiteral("familySearchID BEGINSWITH[c] %@"),
        QStringLiteral("ancestralFileNumberID BEGINSWITH[c] %@"),
        QStringLiteral("referenceNumberID BEGINSWITH[c] %@"),
        QStringLiteral("gedcomID BEGINSWITH[c] %@"),
    };
    return Predicate::predicateMatchingEveryWord(text.split(QLatin1Char(' '), Qt::SkipEmptyParts), formats);
}

void LargePersonsListWidget::searchFieldChanged(QObject* sender)
{
    auto* field = qobject_cast<TextField*>(sender);
    if (!field) field = searchField_.data();
    if (!arrayController_ || !field) return;
    arrayController_->setFilterPredicate(searchPredicateForString(field->stringValue()));
}

// ---------------------------------------------------------------- commands

void LargePersonsListWidget::hand(Person* person)
{
    if (LargePersonsListWidgetDelegateProtocol* delegate = protocolDelegate())
        delegate->largePersonsListWidget(this, person);
    close();
}

void LargePersonsListWidget::selectPerson(QObject* sender)
{
    if (!arrayController_) return;
    if (table_ && sender == table_.data()) {
        const int row = table_->clickedRow();
        if (row < 0 || row >= arrayController_->arrangedObjects().size()) return;
    }
    const QVariantList selected = arrayController_->selectedObjects();
    hand(selected.isEmpty() ? nullptr : objectFromVariant<Person>(selected.last()));
}

void LargePersonsListWidget::addPerson(QObject*)
{
    if (!context_) return;
    const BaseObjectRef created = ContextAdditions::createNewPerson(*context_);
    auto* person = dynamic_cast<Person*>(created.get());
    if (!person) return;
    if (!ContextAdditions::startPerson(*context_)) ContextAdditions::setStartPerson(*context_, person);
    context_->processPendingChanges();
    hand(person);
}

void LargePersonsListWidget::removePerson(QObject*)
{
    if (!arrayController_ || !context_) return;
    const QVariantList selected = arrayController_->selectedObjects();
    if (selected.isEmpty()) return;
    // One undo step for all of them, so that one undo brings every person back.
    UndoManager* undo = context_->undoManager();
    if (undo) undo->beginUndoGrouping();
    for (const QVariant& object : selected)
        ContextAdditions::removePerson(*context_, objectFromVariant<ManagedObject>(object));
    context_->processPendingChanges();
    if (undo) {
        undo->setActionName(largePersonsText(selected.size() == 1 ? "_LargePersonsListWidget_DeletePersonUndo"
                                                       : "_LargePersonsListWidget_DeletePersonsUndo"));
        undo->endUndoGrouping();
    }
}

void LargePersonsListWidget::mergePersons(QObject*)
{
    if (!arrayController_) return;
    const QVariantList selected = arrayController_->selectedObjects();
    if (selected.size() != 2 || !respondsToInformalMethod(delegate_.data(), "largePersonsListWidget", 3)) return;
    callInformalMethod(delegate_.data(), "largePersonsListWidget",
                       {QVariant::fromValue<QObject*>(this), selected.at(0), selected.at(1)});
}

// ---------------------------------------------------------------- nib

void LargePersonsListWidget::registerNib()
{
    Nib::registerNib(QStringLiteral("LargePersonsListWidget"), [](NibContext& context) {
        auto* content = context.make<LargeListContentView>(QRectF(0, 0, 720, 420));
        content->setAutoresizingMask(ViewWidthSizable | ViewHeightSizable);
        auto* controller = new PreferenceSavingArrayController({}, content);
        const QList<TableColumn> columns = {
            largePersonsIconColumn(LargeGenderColumn, largePersonsText("_LargePersonsListWidget_GenderColumn"), QStringLiteral("genderIcon")),
            largePersonsTextColumn(LargeNameColumn, "_LargePersonsListWidget_NameColumn", QStringLiteral("fullNameWithMarriedName"), 180,
                       QStringLiteral("cached_fullNameForSorting")),
            largePersonsTextColumn(QStringLiteral("lastName"), "_LargePersonsListWidget_LastNameColumn", QStringLiteral("lastName"), 100),
            largePersonsTextColumn(QStringLiteral("firstName"), "_LargePersonsListWidget_FirstNameColumn", QStringLiteral("firstName"), 100),
            largePersonsTextColumn(QStringLiteral("nameMiddle"), "_LargePersonsListWidget_NameMiddleColumn", QStringLiteral("nameMiddle"), 80),
            largePersonsTextColumn(QStringLiteral("nameSuffix"), "_LargePersonsListWidget_NameSuffixColumn", QStringLiteral("nameSuffix"), 60),
            largePersonsTextColumn(QStringLiteral("namePrefix"), "_LargePersonsListWidget_NamePrefixColumn", QStringLiteral("namePrefix"), 60),
            largePersonsTextColumn(QStringLiteral("birthdate"), "_LargePersonsListWidget_BirthDateColumn", QStringLiteral("birthDate"), 90,
                       QStringLiteral("cached_birthDateAsDate")),
            largePersonsTextColumn(QStringLiteral("birthplace"), "_LargePersonsListWidget_BirthPlaceColumn", QStringLiteral("birthPlace"), 110),
            largePersonsTextColumn(QStringLiteral("deathdate"), "_LargePersonsListWidget_DeathDateColumn", QStringLiteral("deathDate"), 90,
                       QStringLiteral("cached_deathDateAsDate")),
            largePersonsTextColumn(QStringLiteral("deathplace"), "_LargePersonsListWidget_DeathPlaceColumn", QStringLiteral("deathPlace"), 110),
            largePersonsTextColumn(QStringLiteral("kekule"), "_LargePersonsListWidget_KekuleColumn", QStringLiteral("kekule"), 60),
            largePersonsTextColumn(QStringLiteral("families"), "_LargePersonsListWidget_FamiliesColumn",
                       QStringLiteral("familiesWithPerson.@count"), 60, QString(QStringLiteral(""))),
            largePersonsTextColumn(QStringLiteral("age"), "_LargePersonsListWidget_AgeColumn", QStringLiteral("attributedAgeStringWithIcon"), 70,
                       QString(QStringLiteral(""))),
            largePersonsIconColumn(QStringLiteral("label"), largePersonsText("_LargePersonsListWidget_LabelColumn"), QStringLiteral("labelImage")),
            largePersonsIconColumn(QStringLiteral("hasMedia"), largePersonsText("_LargePersonsListWidget_MediaColumn"), QStringLiteral("hasMediaIcon")),
            largePersonsIconColumn(QStringLiteral("hasNote"), largePersonsText("_LargePersonsListWidget_NoteColumn"), QStringLiteral("hasNoteIcon")),
        };
        auto* table = new AquaSelectionContextualTableView(content);
        table->setTableModel(new ArrayControllerTableModel(controller, columns, table));
        table->setAllowsMultipleSelection(true);
        // Last among the content's children, so that it goes after the table that shows it.
        controller->setParent(nullptr);
        controller->setParent(content);
        auto* search = new TextField(content);
        search->setObjectName(QStringLiteral("searchField"));
        search->setPlaceholderText(largePersonsText("_LargePersonsListWidget_SearchPlaceholder"));
        search->setClearButtonEnabled(true);
        content->searchField = search;
        content->table = table;
        content->leftButtons = {largePersonsButton(content, QStringLiteral("optionsButton"), "_LargePersonsListWidget_OptionsButton"),
                                largePersonsButton(content, QStringLiteral("addPersonButton"), "_LargePersonsListWidget_AddButton"),
                                largePersonsButton(content, QStringLiteral("deletePersonButton"), "_LargePersonsListWidget_DeleteButton"),
                                largePersonsButton(content, QStringLiteral("mergePersonsButton"), "_LargePersonsListWidget_MergeButton")};
        content->rightButtons = {largePersonsButton(content, QStringLiteral("selectPersonButton"), "_LargePersonsListWidget_SelectButton")};
        content->layOut();
        context.addTopLevelObject(content);
        context.connectOutlet(context.owner(), QStringLiteral("contentView"), content);
    });
}

#include "moc_LargePersonsListWidget.cpp"
