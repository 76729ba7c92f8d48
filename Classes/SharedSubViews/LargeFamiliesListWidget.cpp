#include "Classes/SharedSubViews/LargeFamiliesListWidget.h"

#include "Classes/Foundation/AquaSelectionTableView.h"
#include "OrvantaCore/Model/Event.h"
#include "Classes/Foundation/PreferenceSavingArrayController.h"
#include "OrvantaCore/Model/ContextAdditions.h"
#include "OrvantaCore/Model/Family.h"
#include "OrvantaCore/Model/Person.h"
#include "OrvantaCore/Services/VelmoraStats.h"
#include "Platform/Base/Localization.h"
#include "Platform/Base/UndoManager.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Nib.h"
#include "Platform/UI/TextField.h"
#include "Platform/UI/Window.h"

using namespace Platform;

namespace LargeFamiliesListWidgetFile {

QString largeFamiliesText(const char* key) { return localizedString(QString::fromLatin1(key), LargePersonsListWidget::StringsTable); }

Button* largeFamiliesButton(QWidget* parent, const QString& objectName, const char* titleKey)
{
    auto* button = new Button(QRectF(0, 0, 90, 24), parent);
    button->setObjectName(objectName);
    button->setTitle(largeFamiliesText(titleKey));
    button->setBezelStyle(BezelStyle::Rounded);
    button->sizeToFit();
    return button;
}

} // namespace LargeFamiliesListWidgetFile

using namespace LargeFamiliesListWidgetFile;

LargeFamiliesListWidget::LargeFamiliesListWidget(ManagedObjectContext* context, Family* familyToSelectFirst, QObject* parent)
    : BaseFloatingWidget(parent), context_(context), familyToSelectFirst_(familyToSelectFirst)
{
}

LargeFamiliesListWidget::~LargeFamiliesListWidget()
{
    if (arrayController_ && selectionObserver_) arrayController_->removeObserver(selectionObserver_);
}

QString LargeFamiliesListWidget::nibName() const { return QStringLiteral("LargeFamiliesListWidget"); }

void LargeFamiliesListWidget::nibDidLoad()
{
    auto* content = contentView();
    table_ = content->findChild<AquaSelectionContextualTableView*>();
    searchField_ = content->findChild<TextField*>(QStringLiteral("searchField"));
    selectButton_ = content->findChild<Button*>(QStringLiteral("selectFamilyButton"));
    addButton_ = content->findChild<Button*>(QStringLiteral("addFamilyButton"));
    deleteButton_ = content->findChild<Button*>(QStringLiteral("deleteFamilyButton"));
    for (Button* button : {selectButton_.data(), addButton_.data(), deleteButton_.data()}) button->setTarget(this);
    selectButton_->setAction(QStringLiteral("selectFamily:"));
    addButton_->setAction(QStringLiteral("addFamily:"));
    deleteButton_->setAction(QStringLiteral("removeFamily:"));
    connect(searchField_.data(), &QLineEdit::textChanged, this, [this] { searchFieldChanged(searchField_.data()); });

    arrayController_ = static_cast<PreferenceSavingArrayController*>(table_->tableModel()->controller());
    selectionObserver_ = arrayController_->addObserver(this, QStringLiteral("selectedObjects"), 0,
                                                       [this](KeyValueCoding*, const QString&, const KeyValueChange&) {
                                                           selectionDidChange();
                                                       });

    table_->setHeaderImage(QStringLiteral("label"), QStringLiteral("LabelTableHeader"));
    table_->setHeaderImage(QStringLiteral("hasMedia"), QStringLiteral("HasMediaTableHeader"));
    table_->setHeaderImage(QStringLiteral("hasNote"), QStringLiteral("HasNoteTableHeader"));
    table_->setAutosaveName(TableAutosaveName);
    table_->setAutosaveTableColumns(true);
    table_->setTarget(this);
    table_->setDoubleAction(QStringLiteral("selectFamily:"));

    arrayController_->setPreservesSelection(true);
    if (familyToSelectFirst_) arrayController_->setObjectToSelectFirst(toVariant(familyToSelectFirst_.get()));
    arrayController_->setEntityName(QStringLiteral("Family"));
    arrayController_->setManagedObjectContext(context_);
    arrayController_->setKeyForSavingUserDefaults(KeyForPreferences);
    if (arrayController_->sortDescriptors().isEmpty())
        arrayController_->setSortDescriptors({SortDescriptor(QStringLiteral("man.cached_fullNameForSorting"), true)});
    arrayController_->scrollRowToVisibleInTableViewWhenSettingFirstSelection(table_.data());
    arrayController_->prepareContent();
    table_->sizeToFit();
    selectionDidChange();
}

void LargeFamiliesListWidget::widgetDidOpen()
{
    BaseFloatingWidget::widgetDidOpen();
    if (searchField_) {
        if (Window* window = qobject_cast<Window*>(searchField_->window())) window->makeFirstResponder(searchField_);
        else searchField_->setFocus();
    }
    VelmoraStats::sharedStats()->incrementCounterForStatsKey(QStringLiteral("LargeFamiliesListWidget"));
}

void LargeFamiliesListWidget::selectionDidChange()
{
    if (!arrayController_) return;
    const bool any = !arrayController_->selectedObjects().isEmpty();
    if (selectButton_) selectButton_->setEnabled(any);
    if (deleteButton_) deleteButton_->setEnabled(any);
}

Predicate LargeFamiliesListWidget::searchPredicateForString(const QString& text)
{
    if (text.isEmpty()) return Predicate();
    // The word is an argument of each format, so it is a value, never syntax.
    static const QStringList formats = {
        QStringLiteral("man.fullName CONTAINS[cd] %@"),
        QStringLiteral("ANY man.additionalNames.fullAdditionalName CONTAINS[cd] %@"),
        QStringLiteral("woman.fullName CONTAINS[cd] %@"),
        QStringLiteral("ANY woman.additionalNames.fullAdditionalName CONTAINS[cd] %@"),
        QStringLiteral("stringWithAllChildNames CONTAINS[cd] %@"),
    };
    return Predicate::predicateMatchingEveryWord(text.split(QLatin1Char(' '), Qt::SkipEmptyParts), formats);
}

void LargeFamiliesListWidget::searchFieldChanged(QObject* sender)
{
    auto* field = qobject_cast<TextField*>(sender);
    if (!field) field = searchField_.data();
    if (!arrayController_ || !field) return;
    arrayController_->setFilterPredicate(searchPredicateForString(field->stringValue()));
}

void LargeFamiliesListWidget::hand(Family* family)
{
    if (auto* delegate = dynamic_cast<LargeFamiliesListWidgetDelegateProtocol*>(delegate_.data()))
        delegate->largeFamiliesListWidget(this, family);
    close();
}

void LargeFamiliesListWidget::selectFamily(QObject* sender)
{
    if (!arrayController_) return;
    if (table_ && sender == table_.data()) {
        const int row = table_->clickedRow();
        if (row < 0 || row >= arrayController_->arrangedObjects().size()) return;
    }
    const QVariantList selected = arrayController_->selectedObjects();
    hand(selected.isEmpty() ? nullptr : objectFromVariant<Family>(selected.last()));
}

void LargeFamiliesListWidget::addFamily(QObject*)
{
    if (!context_) return;
    const BaseObjectRef created = ContextAdditions::createNewFamily(*context_);
    auto* family = dynamic_cast<Family*>(created.get());
    if (!family) return;
    context_->processPendingChanges();
    hand(family);
}

void LargeFamiliesListWidget::removeFamily(QObject*)
{
    if (!arrayController_ || !context_) return;
    const QVariantList selected = arrayController_->selectedObjects();
    if (selected.isEmpty()) return;
    // One undo step for all of them, so that one undo brings every family back.
    UndoManager* undo = context_->undoManager();
    if (undo) undo->beginUndoGrouping();
    for (const QVariant& object : selected)
        ContextAdditions::removeFamily(*context_, objectFromVariant<ManagedObject>(object));
    context_->processPendingChanges();
    if (undo) {
        undo->setActionName(largeFamiliesText(selected.size() == 1 ? "_LargeFamiliesListWidget_DeleteFamilyUndo"
                                                       : "_LargeFamiliesListWidget_DeleteFamiliesUndo"));
        undo->endUndoGrouping();
    }
}

void LargeFamiliesListWidget::registerNib()
{
    Nib::registerNib(QStringLiteral("LargeFamiliesListWidget"), [](NibContext& context) {
        auto* content = context.make<LargeListContentView>(QRectF(0, 0, 640, 420));
        content->setAutoresizingMask(ViewWidthSizable | ViewHeightSizable);
        auto* controller = new PreferenceSavingArrayController({}, content);
        auto partner = [](const QString& identifier, const char* titleKey, const QString& keyPath, const QString& sortKey) {
            TableColumn c(identifier, largeFamiliesText(titleKey), keyPath, sortKey);
            c.width = 190;
            return c;
        };
        auto icon = [](const QString& identifier, const char* titleKey, const QString& keyPath) {
            TableColumn c(identifier, largeFamiliesText(titleKey), keyPath);
            c.dataCellKind = TableCellKind::Image;
            c.width = c.minWidth = c.maxWidth = 20;
            c.resizingMask = 0;
            c.alignment = Qt::AlignCenter;
            return c;
        };
        TableColumn children(QStringLiteral("children"), largeFamiliesText("_LargeFamiliesListWidget_ChildrenColumn"),
                             QStringLiteral("stringWithAllChildNames"));
        children.width = 180;
        const QList<TableColumn> columns = {
            partner(QStringLiteral("man"), "_LargeFamiliesListWidget_ManColumn", QStringLiteral("man.fullNameWithMarriedName"),
                    QStringLiteral("man.cached_fullNameForSorting")),
            partner(QStringLiteral("woman"), "_LargeFamiliesListWidget_WomanColumn",
                    QStringLiteral("woman.fullNameWithMarriedName"), QStringLiteral("woman.cached_fullNameForSorting")),
            children,
            icon(QStringLiteral("label"), "_LargePersonsListWidget_LabelColumn", QStringLiteral("labelImage")),
            icon(QStringLiteral("hasMedia"), "_LargePersonsListWidget_MediaColumn", QStringLiteral("hasMediaIcon")),
            icon(QStringLiteral("hasNote"), "_LargePersonsListWidget_NoteColumn", QStringLiteral("hasNoteIcon")),
        };
        auto* table = new AquaSelectionContextualTableView(content);
        table->setTableModel(new ArrayControllerTableModel(controller, columns, table));
        table->setAllowsMultipleSelection(true);
        // Last among the content's children, so that it goes after the table that shows it.
        controller->setParent(nullptr);
        controller->setParent(content);
        auto* search = new TextField(content);
        search->setObjectName(QStringLiteral("searchField"));
        search->setPlaceholderText(largeFamiliesText("_LargePersonsListWidget_SearchPlaceholder"));
        search->setClearButtonEnabled(true);
        content->searchField = search;
        content->table = table;
        content->leftButtons = {largeFamiliesButton(content, QStringLiteral("addFamilyButton"), "_LargeFamiliesListWidget_AddButton"),
                                largeFamiliesButton(content, QStringLiteral("deleteFamilyButton"), "_LargeFamiliesListWidget_DeleteButton")};
        content->rightButtons = {largeFamiliesButton(content, QStringLiteral("selectFamilyButton"), "_LargeFamiliesListWidget_SelectButton")};
        content->layOut();
        context.addTopLevelObject(content);
        context.connectOutlet(context.owner(), QStringLiteral("contentView"), content);
    });
}

#include "moc_LargeFamiliesListWidget.cpp"
