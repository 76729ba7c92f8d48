/*
 * Picks objects of an entity chosen by the caller, with some kinds left out if wanted. Entity
 * name, button title, first selection and multiple selection are kept as members until the nib is
 * loaded, when nibDidLoad hands them to the controller and the table before fetching. The search
 * filter joins the excluded kinds with the typed words. The controller's settings are stored under
 * a preferences key, set on load and saved when the widget is destroyed.
 */
#include "Classes/SharedSubViews/ObjectSelectionWidget.h"

#include "Classes/Foundation/AquaSelectionTableView.h"
#include "Classes/Foundation/PreferenceSavingArrayController.h"
#include "Classes/SharedSubViews/SelectionWidgetSupport.h"
#include "OrvantaCore/Services/VelmoraStats.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Nib.h"
#include "Platform/UI/TextField.h"

namespace ObjectSelectionWidgetFile {
const QString nibBaseName = QStringLiteral("ObjectSelectionWidget");
} // namespace ObjectSelectionWidgetFile

ObjectSelectionWidget::ObjectSelectionWidget(Platform::ManagedObjectContext* context, QObject* parent)
    : BaseSelectionWidget(context, parent)
{
    registerNib();
}

ObjectSelectionWidget::ObjectSelectionWidget(QObject* parent) : BaseSelectionWidget(nullptr, parent)
{
    registerNib();
}

ObjectSelectionWidget::~ObjectSelectionWidget()
{
    selectButtonTitle_.clear();
    // The controller exists only once the nib has loaded and is held by a guarded outlet, so a
    // widget that was never shown has nothing to save.
    if (arrayController_) arrayController_->saveToUserDefaults();
}

void ObjectSelectionWidget::setEntityNameToFetch(const QString& entityName)
{
    // Before the first show the name is only remembered and nibDidLoad applies it; afterwards the
    // controller gets it too and fetches again at once.
    entityName_ = entityName;
    if (!arrayController_) return;
    arrayController_->setEntityName(entityName);
    arrayController_->fetch(this);
}

Platform::Predicate ObjectSelectionWidget::predicateForSearchString(const QString& text) const
{
    // With "Event" excluded and "anna 1900" typed, an object passes when its className is not
    // "Event" and its search string contains both "anna" and "1900".
    QList<Platform::Predicate> exclusions;
    for (const QString& name : entityNamesToExclude_)
        exclusions << Platform::Predicate::predicateWithFormat(QStringLiteral("className != %@"), {name});
    const Platform::Predicate words =
        SelectionWidgetSupport::everyWordContainedIn(QStringLiteral("stringForSearching"), SelectionWidgetSupport::searchWords(text));
    if (exclusions.isEmpty()) return words;
    // The exclusions are part of the filter for any text, so typing does not bring an excluded
    // kind back.
    return Platform::Predicate::andPredicate({Platform::Predicate::andPredicate(exclusions), words});
}

QVariantList ObjectSelectionWidget::selectedObjects() const
{
    return arrayController_ ? arrayController_->selectedObjects() : QVariantList();
}

Platform::ArrayController* ObjectSelectionWidget::pickerArrayController() const { return arrayController_.data(); }

QString ObjectSelectionWidget::nibName() const { return QStringLiteral("ObjectSelectionWidget.nib"); }

void ObjectSelectionWidget::nibDidLoad()
{
    if (!arrayController_ || !tableView_) return;
    tableView_->setHeaderImage(QStringLiteral("icon"), QStringLiteral("PersonEventTableHeader"));
    // The key, context and entity are set before prepareContent, which needs them to know what to
    // load.
    arrayController_->setKeyForSavingUserDefaults(KeyForPreferences);
    arrayController_->setManagedObjectContext(context_.data());
    arrayController_->setEntityName(entityName_);
    if (selectButton_ && !selectButtonTitle_.isEmpty()) selectButton_->setTitle(selectButtonTitle_);
    // Run once by hand, as the text signal is connected only at the end: otherwise the excluded
    // kinds would show until the user types.
    searchFieldChanged(searchField_.data());
    if (objectToSelectFirst_.isValid()) {
        // Announced before the content is prepared, so that the controller can select the object
        // when its content arrives and scroll the table to it.
        arrayController_->setObjectToSelectFirst(objectToSelectFirst_);
        arrayController_->scrollRowToVisibleInTableViewWhenSettingFirstSelection(tableView_.data());
    }
    // Only a fallback: a sort order the controller already has, such as a saved one, is kept.
    if (arrayController_->sortDescriptors().isEmpty())
        arrayController_->setSortDescriptors({Platform::SortDescriptor(QStringLiteral("objectDescription"), true, Platform::SortDescriptor::LocalizedCaseInsensitiveCompare)});
    arrayController_->prepareContent();
    // A double click commits wherever it lands in the list.
    tableView_->setTarget(this);
    tableView_->setDoubleAction(QStringLiteral("commit:"));
    // Set by the caller before the first show, as the flag is read here when the nib loads.
    tableView_->setAllowsMultipleSelection(allowsMultiselect_);
    connect(searchField_.data(), &QLineEdit::textChanged, this, [this] { searchFieldChanged(searchField_.data()); });
}

void ObjectSelectionWidget::registerNib()
{
    using namespace SelectionWidgetSupport;
    if (Platform::Nib::hasNib(ObjectSelectionWidgetFile::nibBaseName)) return;
    Platform::Nib::registerNib(ObjectSelectionWidgetFile::nibBaseName, [](Platform::NibContext& nib) {
        auto* owner = qobject_cast<ObjectSelectionWidget*>(nib.owner());
        if (!owner) {
            nib.fail(QStringLiteral("the owner is no ObjectSelectionWidget"));
            return;
        }
        // Entity and sort are not set here, unlike context-free parts such as the columns: they
        // depend on the widget and are filled in by nibDidLoad.
        auto* controller = new PreferenceSavingArrayController();
        const QList<Platform::TableColumn> columns = {
            iconColumn(QStringLiteral("icon"), "_SelectionWidget_KindColumn", QStringLiteral("objectIcon")),
            textColumn(QStringLiteral("objectDescription"), "_SelectionWidget_ObjectColumn", QStringLiteral("objectDescription"), 380),
        };
        const NibParts parts = buildContent(nib, controller, columns, QStringLiteral("selectButton"));
        // Stored before nibDidLoad runs, which gives up at once when the controller or the table
        // is missing.
        owner->arrayController_ = controller;
        owner->searchField_ = parts.searchField;
        owner->tableView_ = parts.table;
        owner->selectButton_ = parts.commitButton;
    });
}

#include "moc_ObjectSelectionWidget.cpp"
