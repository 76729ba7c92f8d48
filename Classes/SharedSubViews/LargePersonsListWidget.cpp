/*
 * Shows a tree's persons in a popover table whose columns follow the user's settings, and hands a
 * chosen or new person to the delegate. The builder in registerNib puts all columns and buttons in
 * place; nibDidLoad connects them, keeps copies of the optional columns and then takes out those
 * the settings switch off. The settings are the one source for column visibility: the check boxes
 * write them and updateColumnVisibilty reads them back. Select and add end in hand(), which closes
 * the popover, while merging passes two persons to the delegate and leaves closing to others.
 */
#include "Classes/SharedSubViews/LargePersonsListWidget.h"

#include "Classes/Foundation/AquaSelectionTableView.h"
#include "OrvantaCore/Model/Event.h"
#include "Classes/Foundation/PreferenceSavingArrayController.h"
#include "OrvantaCore/Model/ContextAdditions.h"
#include "OrvantaCore/Model/Person.h"
#include "Platform/Base/ClassRegistry.h"
#include "Platform/Base/InformalProtocol.h"
#include "Platform/Base/Localization.h"
#include "Platform/Base/UserDefaults.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Nib.h"
#include "Platform/UI/TextField.h"
#include "Platform/UI/Window.h"


using namespace Platform;

namespace LargePersonsListWidgetFile {

// The two name constants and the list below tie the builder, the show-or-hide step and the column
// ordering together, so an identifier must be the same in all three.
const QString LargeGenderColumn = QStringLiteral("gender");
const QString LargeNameColumn = QStringLiteral("name");
// The name parts in the order they follow the gender column.
const QStringList LargeNamePartColumns = {QStringLiteral("lastName"), QStringLiteral("firstName"), QStringLiteral("nameMiddle"),
                                     QStringLiteral("nameSuffix"), QStringLiteral("namePrefix")};

// The key is a reference and not a copy, so an entry must not outlive the settings key it names.
struct LargeOptionalColumn {
    const char* identifier;
    const QString& key;
};

// This table also serves the families list, so its keys are shared by both popovers.
QString largePersonsText(const char* key) { return localizedString(QString::fromLatin1(key), LargePersonsListWidget::StringsTable); }

Button* largePersonsButton(QWidget* parent, const QString& objectName, const char* titleKey)
{
    return BaseLargeObjectsListWidget::makeListButton(parent, objectName, largePersonsText(titleKey));
}

// An icon column gets no sort key of its own. Width, minimum and maximum are all 20 and the
// resizing mask is 0, so fitting the table leaves it as it is.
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
    // Without a sort key of its own a column sorts by what it shows, as lastName does. A birth
    // date shows birthDate but sorts by cached_birthDateAsDate, because the order of date texts is
    // not the order of the dates.
    TableColumn c(identifier, largePersonsText(titleKey), keyPath, sortKey.isNull() ? keyPath : sortKey);
    c.width = width;
    return c;
}

} // namespace LargePersonsListWidgetFile

using namespace LargePersonsListWidgetFile;

// ---------------------------------------------------------------- widget

LargePersonsListWidget::LargePersonsListWidget(ManagedObjectContext* context, Person* personToSelectFirst, QObject* parent)
    : BaseLargeObjectsListWidget(context, personToSelectFirst, parent)
{
}

// The options view is created without a parent, so nothing else in this class deletes it. If the
// options were not opened the pointer is null and the delete does nothing.
LargePersonsListWidget::~LargePersonsListWidget() { delete optionsView_.data(); }

QString LargePersonsListWidget::nibName() const { return QStringLiteral("LargePersonsListWidget"); }

// Gives the identifiers in the table's present order. Columns that are switched off are absent,
// and before the table exists the list is empty.
QStringList LargePersonsListWidget::columnIdentifiers() const
{
    QStringList identifiers;
    if (table_)
        for (const TableColumn& column : table_->tableColumns()) identifiers << column.identifier;
    return identifiers;
}

void LargePersonsListWidget::nibDidLoad()
{
    // The actions at the end stand in the same order as the button names before them: select, add,
    // remove. The object is shared by all instances and holds nothing but strings.
    static const ListParts parts = {
        QStringLiteral("Person"), TableAutosaveName, KeyForPreferences, QStringLiteral("cached_fullNameForSorting"),
        QStringLiteral("selectPersonButton"), QStringLiteral("addPersonButton"), QStringLiteral("deletePersonButton"),
        QStringLiteral("selectPerson:"), QStringLiteral("addPerson:"), QStringLiteral("removePerson:")};
    Platform::View* content = contentView();
    // 1. The parts, the search field and the selection, which decides which commands apply.
    connectListParts(parts);
    // These two buttons are not among the shared list parts, so they are looked up here. The lines
    // below use both pointers directly, so the builder has to create buttons with exactly these
    // names.
    mergeButton_ = content->findChild<Button*>(QStringLiteral("mergePersonsButton"));
    optionsButton_ = content->findChild<Button*>(QStringLiteral("optionsButton"));
    for (Button* button : {mergeButton_.data(), optionsButton_.data()}) button->setTarget(this);
    mergeButton_->setAction(QStringLiteral("mergePersons:"));
    optionsButton_->setAction(QStringLiteral("showOptionsWidget:"));

    // 2. The optional columns, kept so that they can leave the table and come back.
    QStringList optional = LargeNamePartColumns;
    // The gender column and the label, media and note icons are not listed, so no setting can hide
    // them.
    optional << LargeNameColumn << QStringLiteral("birthdate") << QStringLiteral("birthplace") << QStringLiteral("deathdate")
             << QStringLiteral("deathplace") << QStringLiteral("kekule") << QStringLiteral("families") << QStringLiteral("age");
    // The copies are taken while the table still holds all its columns. An identifier without a
    // copy is ignored by showOrHideTableColumn, so a new optional column has to be added to this
    // list as well.
    for (const QString& identifier : optional)
        if (const TableColumn* column = table_->tableColumnWithIdentifier(identifier)) optionalColumns_.insert(identifier, *column);

    // 3. The gender header; the shared ones, stored columns, double-click and the persons.
    table_->setHeaderImage(LargeGenderColumn, QStringLiteral("GenderTableHeader"));
    // Comes before step 4, so the stored order and widths are applied while the optional columns
    // are still in the table.
    prepareListContent(parts);

    // 4. The columns the settings ask for.
    setStandardVisibiltyValuesIfNecessary();
    // Runs after the standard values are written, so on a first start the birth, death and age
    // columns are already switched on when the settings are read.
    updateColumnVisibilty();

    // 5. A picker only: no editing, one person at a time. Merging waits for
    // the merge sheet's class as well.
    LargePersonsListWidgetDelegateProtocol* delegate = protocolDelegate();
    // Without a delegate the editing controls are shown; a delegate has to refuse them explicitly.
    const bool editControls = !delegate || delegate->largePersonsListWidgetShouldDisplayEditControls(this);
    if (!editControls) {
        addButton_->setHidden(true);
        deleteButton_->setHidden(true);
        table_->setAllowsMultipleSelection(false);
    }
    // Hidden for a mere picker and also when no merge sheet class is registered under that name.
    mergeButton_->setHidden(!editControls || !Platform::ClassRegistry::shared().classNamed(PersonMergeSheetClassName));
    // Hiding a button does not resize the view, so the row is laid out again to close the gaps.
    // Content of another class is left as it is.
    if (!editControls || mergeButton_->isHidden())
        if (auto* view = qobject_cast<LargeListContentView*>(content)) view->layOut();
    // Comes last because it also sets the merge button, which has to be found first.
    selectionDidChange();
}

LargePersonsListWidgetDelegateProtocol* LargePersonsListWidget::protocolDelegate() const
{
    // Casts across from QObject to the protocol. The result is null without a delegate or when the
    // delegate does not adopt the protocol, so callers check it.
    return dynamic_cast<LargePersonsListWidgetDelegateProtocol*>(delegate_.data());
}

// ---------------------------------------------------------------- columns

void LargePersonsListWidget::showOrHideTableColumn(const QString& identifier, const QString& key, bool inverted)
{
    if (!table_ || !optionalColumns_.contains(identifier)) return;
    // The comparison flips the setting when inverted is true. With separate name columns switched
    // on, lastName gives true != false, so it is shown, and name gives true != true, so it is
    // hidden. That way the full name and its parts take turns.
    const bool show = UserDefaults::standardUserDefaults()->boolForKey(key) != inverted;
    const bool shown = table_->columnWithIdentifier(identifier) >= 0;
    // A column already in the wanted state is not touched, so it keeps its place and width.
    if (show == shown) return;
    if (show) {
        table_->addTableColumn(optionalColumns_.value(identifier));
    } else {
        // Kept with its present width for when it comes back.
        const TableColumn removed = table_->removeTableColumn(identifier);
        // A removal that returns no column must not overwrite the kept copy, or the column could
        // not come back.
        if (!removed.identifier.isEmpty()) optionalColumns_.insert(identifier, removed);
    }
    // Reached only when a column was added or removed, so the remaining widths are not disturbed
    // by a call that changes nothing.
    table_->sizeToFit();
}

void LargePersonsListWidget::setStandardVisibiltyValuesIfNecessary()
{
    UserDefaults* defaults = UserDefaults::standardUserDefaults();
    // Writes a value only where none is stored. A stored false is a valid value too, so a column
    // the user switched off stays off. The keys for separate names, Kekule number and families are
    // not given a value here.
    for (const QString& key : {ShowBirthDateColumnKey, ShowBirthPlaceColumnKey, ShowDeathDateColumnKey, ShowDeathPlaceColumnKey,
                               ShowAgeColumnKey})
        if (!defaults->objectForKey(key).isValid()) defaults->setBool(true, key);
}

void LargePersonsListWidget::updateColumnVisibilty()
{
    // Safe to call again at any time after loading: visibility is read afresh from the settings,
    // and columns already in place are not moved.
    if (!table_) return;
    for (const QString& part : LargeNamePartColumns) showOrHideTableColumn(part, ShowSeperateNameColumnsKey);
    showOrHideTableColumn(LargeNameColumn, ShowSeperateNameColumnsKey, true);

    // The visible name columns follow the gender column, in this order.
    int place = table_->columnWithIdentifier(LargeGenderColumn) + 1;
    // The full name and its parts are handled in one list. As one form is hidden, its identifiers
    // are not found below and are skipped.
    QStringList names = LargeNamePartColumns;
    names.prepend(LargeNameColumn);
    for (const QString& name : names) {
        const int at = table_->columnWithIdentifier(name);
        if (at < 0) continue;
        // Moving a column from before the target shifts the target down by one.
        const int target = at < place ? place - 1 : place;
        // With gender, birthdate, name the place is 1 and name stands at 2, so it moves to 1. With
        // name, gender the place is 2 and name stands at 0; taking it out shifts gender to 0, so
        // the target is 1.
        if (at != target) table_->moveColumn(at, target);
        // The position is read back from the table, so the next name goes directly behind this one
        // whether or not it was moved.
        place = table_->columnWithIdentifier(name) + 1;
    }

    const LargeOptionalColumn others[] = {
        {"birthdate", ShowBirthDateColumnKey}, {"birthplace", ShowBirthPlaceColumnKey},
        {"deathdate", ShowDeathDateColumnKey}, {"deathplace", ShowDeathPlaceColumnKey},
        {"kekule", ShowKekuleColumnKey},       {"families", ShowFamiliesColumnKey},
        {"age", ShowAgeColumnKey},
    };
    // These columns are shown or hidden but not put in order, so they stay where the table or the
    // user placed them.
    for (const LargeOptionalColumn& column : others) showOrHideTableColumn(QString::fromLatin1(column.identifier), column.key);
}

// The sender does not matter, because all columns are checked against the settings whichever box
// was clicked.
void LargePersonsListWidget::columnOptionsChanged(QObject*) { updateColumnVisibilty(); }

Platform::View* LargePersonsListWidget::makeOptionsView()
{
    // Pairs a title with the setting it switches. The key is a reference, valid as long as the
    // named constant.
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
    // Has no parent; the widget keeps it for reuse and deletes it in its destructor. With eight
    // options it is 8 × 22 = 176 high.
    auto* view = new View(QRectF(0, 0, width, rowHeight * count));
    for (int i = 0; i < count; ++i) {
        // The rows are counted down: the first option gets y = 7 × 22 = 154 and the last gets 0.
        auto* box = new Button(QRectF(0, rowHeight * (count - 1 - i), width, rowHeight), view);
        box->setButtonType(ButtonType::Switch);
        box->setTitle(largePersonsText(options[i].titleKey));
        // The settings key doubles as the object name, which lets showOptionsWidget find the
        // setting of a box without a second list.
        box->setObjectName(options[i].key);
        box->setState(UserDefaults::standardUserDefaults()->boolForKey(options[i].key) ? 1 : 0);
        // The box writes its setting, then the table follows it.
        const QString key = options[i].key;
        // The key is captured as a copy because the options array is gone when a click arrives.
        // With this widget as the context object, the connection ends when the widget is
        // destroyed.
        connect(box, &Button::clicked, this, [this, box, key] {
            // The setting has to be written first, since the update that follows reads it and not
            // the box.
            UserDefaults::standardUserDefaults()->setBool(box->state() != 0, key);
            columnOptionsChanged(box);
        });
    }
    return view;
}

void LargePersonsListWidget::showOptionsWidget(QObject* sender)
{
    // Made on first use and kept for later openings.
    if (!optionsView_) optionsView_ = makeOptionsView();
    // The view is reused and the settings are shared by the whole application, so the boxes are
    // set from the stored values at each opening.
    for (Button* box : optionsView_->findChildren<Button*>())
        box->setState(UserDefaults::standardUserDefaults()->boolForKey(box->objectName()) ? 1 : 0);
    auto* anchor = qobject_cast<View*>(sender);
    // A call without a sender, or with one that is not a view, attaches the options to the options
    // button.
    if (!anchor) anchor = optionsButton_.data();
    auto* widget = new ExternalViewWidget(optionsView_.data());
    widget->showAttachedToView(anchor, QSizeF(), RectEdge::MaxY);
    // Gives up this method's hold on the popover once it has been shown.
    widget->release();
}

// ---------------------------------------------------------------- selection and search

void LargePersonsListWidget::selectionDidChange()
{
    // The base class handles the shared buttons first; this override adds the merge button, which
    // needs exactly two selected persons. The null checks allow a call before nibDidLoad has found
    // the parts.
    BaseLargeObjectsListWidget::selectionDidChange();
    if (arrayController_ && mergeButton_) mergeButton_->setEnabled(arrayController_->selectedObjects().size() == 2);
}

Predicate LargePersonsListWidget::searchPredicateForString(const QString& text)
{
    // No filter for an empty text, so the whole list returns when the field is cleared.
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
    // Words may match in different fields, but each needs a match. Names are searched anywhere in
    // the text, while the identifiers must begin with the word: "i12" finds the gedcomID "I123",
    // but "12" does not find it there. Spaces alone leave no words and so restrict nothing.
    return Predicate::predicateMatchingEveryWord(text.split(QLatin1Char(' '), Qt::SkipEmptyParts), formats);
}

// ---------------------------------------------------------------- commands

void LargePersonsListWidget::hand(Person* person)
{
    // The delegate is told while the widget is still open; closing follows even when there is no
    // delegate to tell. A null person is passed on unchanged.
    if (LargePersonsListWidgetDelegateProtocol* delegate = protocolDelegate())
        delegate->largePersonsListWidget(this, person);
    close();
}

void LargePersonsListWidget::selectPerson(QObject* sender)
{
    // If objectToHand sets ignore, the click has no effect and the popover stays open. Otherwise a
    // null object still goes to the delegate and means that nothing was selected.
    bool ignore = false;
    ManagedObject* object = objectToHand(sender, &ignore);
    if (!ignore) hand(dynamic_cast<Person*>(object));
}

void LargePersonsListWidget::addPerson(QObject*)
{
    if (!context_) return;
    // Holding the reference until the method ends keeps the person alive while the plain pointer
    // is in use.
    const BaseObjectRef created = ContextAdditions::createNewPerson(*context_);
    auto* person = dynamic_cast<Person*>(created.get());
    // If no person could be made, the popover stays open and the delegate hears nothing.
    if (!person) return;
    // A tree that has no start person yet gets the new one; an existing start person is kept. This
    // comes before the pending changes are processed, so both changes are handled together.
    if (!ContextAdditions::startPerson(*context_)) ContextAdditions::setStartPerson(*context_, person);
    context_->processPendingChanges();
    hand(person);
}

void LargePersonsListWidget::removePerson(QObject*)
{
    // The callback removes a single person and the base class calls it for the selected ones. The
    // singular and plural texts name the undo step.
    removeSelectedObjects([this](ManagedObject* person) { ContextAdditions::removePerson(*context_, person); },
                          largePersonsText("_LargePersonsListWidget_DeletePersonUndo"),
                          largePersonsText("_LargePersonsListWidget_DeletePersonsUndo"));
}

void LargePersonsListWidget::mergePersons(QObject*)
{
    if (!arrayController_) return;
    const QVariantList selected = arrayController_->selectedObjects();
    // The method is looked up by name and argument count. Three arguments tell it apart from the
    // protocol method of the same name, which takes two. A delegate that lacks it makes the
    // command do nothing, even with two persons selected.
    if (selected.size() != 2 || !respondsToInformalMethod(delegate_.data(), "largePersonsListWidget", 3)) return;
    // The widget is passed as a plain QObject pointer, so the receiver has to expect that type.
    // The two persons keep the order in which the controller lists them.
    callInformalMethod(delegate_.data(), "largePersonsListWidget",
                       {QVariant::fromValue<QObject*>(this), selected.at(0), selected.at(1)});
}

// ---------------------------------------------------------------- nib

void LargePersonsListWidget::registerNib()
{
    // The name has to match nibName(). The builder runs at loading time and takes all it needs
    // from the context, so it can serve any number of widgets.
    Nib::registerNib(QStringLiteral("LargePersonsListWidget"), [](NibContext& context) {
        auto* content = context.make<LargeListContentView>(QRectF(0, 0, 720, 420));
        content->setAutoresizingMask(ViewWidthSizable | ViewHeightSizable);
        auto* controller = new PreferenceSavingArrayController({}, content);
        // All columns go in at first, the full name together with its separate parts; nibDidLoad
        // copies the optional ones and then removes those not wanted. Leaving one out here would
        // also keep its setting from having any effect.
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
        // Leaving the parent and joining it again moves the controller behind the table in the
        // child list. Children are deleted from the front of that list, so the table goes while
        // its controller still exists.
        controller->setParent(content);
        auto* search = new TextField(content);
        // The search field is found by this name as well, so it must stay in step with the code
        // that connects the list parts.
        search->setObjectName(QStringLiteral("searchField"));
        search->setPlaceholderText(largePersonsText("_LargePersonsListWidget_SearchPlaceholder"));
        search->setClearButtonEnabled(true);
        // The content view lays out only what is assigned to these members; being a child widget
        // is not enough.
        content->searchField = search;
        content->table = table;
        // The order here is the order on screen from left to right. Buttons that nibDidLoad hides
        // later leave no gap, because the layout skips them.
        content->leftButtons = {largePersonsButton(content, QStringLiteral("optionsButton"), "_LargePersonsListWidget_OptionsButton"),
                                largePersonsButton(content, QStringLiteral("addPersonButton"), "_LargePersonsListWidget_AddButton"),
                                largePersonsButton(content, QStringLiteral("deletePersonButton"), "_LargePersonsListWidget_DeleteButton"),
                                largePersonsButton(content, QStringLiteral("mergePersonsButton"), "_LargePersonsListWidget_MergeButton")};
        content->rightButtons = {largePersonsButton(content, QStringLiteral("selectPersonButton"), "_LargePersonsListWidget_SelectButton")};
        content->layOut();
        context.addTopLevelObject(content);
        // Sets the owner's content view, through which nibDidLoad reaches the buttons by name.
        context.connectOutlet(context.owner(), QStringLiteral("contentView"), content);
    });
}

#include "moc_LargePersonsListWidget.cpp"
