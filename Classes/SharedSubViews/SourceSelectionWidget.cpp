/*
 * Lets the user search and choose sources in a list, leaving out a given set. Both constructors
 * register the nib builder, which creates the controller, the table, the search field and the
 * button and stores them in the owner. nibDidLoad then configures the controller and connects the
 * events. The search text and the left-out sources are joined in one predicate, which the base
 * class gets through pickerPredicate. The chosen sources are read from the controller's selection.
 */
#include "Classes/SharedSubViews/SourceSelectionWidget.h"

#include "Classes/Foundation/AquaSelectionTableView.h"
#include "Classes/Foundation/PreferenceSavingArrayController.h"
#include "Classes/SharedSubViews/SelectionWidgetSupport.h"
#include "OrvantaCore/Services/VelmoraStats.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Nib.h"
#include "Platform/UI/TextField.h"

namespace SourceSelectionWidgetFile {
const QString nibBaseName = QStringLiteral("SourceSelectionWidget");
} // namespace SourceSelectionWidgetFile

SourceSelectionWidget::SourceSelectionWidget(Platform::ManagedObjectContext* context, QObject* parent)
    : BaseSelectionWidget(context, parent)
{
    registerNib();
}

SourceSelectionWidget::SourceSelectionWidget(QObject* parent) : BaseSelectionWidget(nullptr, parent)
{
    // The base gets a null context here; nibDidLoad reads context_, so it has to be set before the
    // nib loads.
    registerNib();
}

SourceSelectionWidget::~SourceSelectionWidget()
{
    // The controller is null if the nib was never loaded, and then there is nothing to save. The
    // key it saves under is set in nibDidLoad.
    if (sourcesArrayController_) sourcesArrayController_->saveToUserDefaults();
}

Platform::Predicate SourceSelectionWidget::predicateForSearchString(const QString& text) const
{
    using namespace SelectionWidgetSupport;
    // Both conditions must hold: a source whose title matches every word still stays hidden when
    // it is among the filtered ones.
    return Platform::Predicate::andPredicate(
        {everyWordContainedIn(QStringLiteral("title"), searchWords(text)), notAmong(filteredSources_)});
}

QVariantList SourceSelectionWidget::selectedSources() const
{
    return sourcesArrayController_ ? sourcesArrayController_->selectedObjects() : QVariantList();
}

void SourceSelectionWidget::setFilteredSources(const QVariantList& sources)
{
    // Stored before the search is run again, because the predicate reads filteredSources_.
    filteredSources_ = sources;
    searchFieldChanged(searchField_.data());
}

void SourceSelectionWidget::setOKButtonTitle(const QString& title)
{
    // The button may not exist yet, so the title is also stored and nibDidLoad applies it. An
    // empty title clears the stored value but leaves the button's text as it is.
    if (OKButton_ && !title.isEmpty()) OKButton_->setTitle(title);
    OKButtonTitle_ = title;
}

void SourceSelectionWidget::tableViewDoubleClicked(QObject*)
{
    if (!tableView_ || !sourcesArrayController_) return;
    // Guards against a double-click that hit no row: with three sources listed, only rows 0 to 2
    // commit.
    const int row = tableView_->clickedRow();
    if (row < 0 || row >= sourcesArrayController_->arrangedObjects().size()) return;
    commit(this);
}

Platform::ArrayController* SourceSelectionWidget::pickerArrayController() const { return sourcesArrayController_.data(); }

QString SourceSelectionWidget::nibName() const { return QStringLiteral("SourceSelectionWidget.nib"); }

void SourceSelectionWidget::nibDidLoad()
{
    if (!sourcesArrayController_ || !tableView_) return;
    // The key, the entity, the context, the search and the sort order are all set before
    // prepareContent, so that the content is prepared with the full configuration.
    sourcesArrayController_->setKeyForSavingUserDefaults(KeyForPreferences);
    sourcesArrayController_->setEntityName(QStringLiteral("Source"));
    sourcesArrayController_->setManagedObjectContext(context_.data());
    searchFieldChanged(searchField_.data());
    // Title order is only the fallback: sort descriptors already present at this point, such as
    // the user's stored choice, are kept.
    if (sourcesArrayController_->sortDescriptors().isEmpty())
        sourcesArrayController_->setSortDescriptors({Platform::SortDescriptor(QStringLiteral("title"), true, Platform::SortDescriptor::LocalizedCaseInsensitiveCompare)});
    sourcesArrayController_->prepareContent();
    tableView_->setTarget(this);
    tableView_->setDoubleAction(QStringLiteral("tableViewDoubleClicked:"));
    if (!OKButtonTitle_.isEmpty()) setOKButtonTitle(OKButtonTitle_);
    // The identifiers must match those of the columns made in registerNib; renaming one there
    // means changing it here too.
    tableView_->setHeaderImage(QStringLiteral("label"), QStringLiteral("LabelTableHeader"));
    tableView_->setHeaderImage(QStringLiteral("hasMedia"), QStringLiteral("HasMediaTableHeader"));
    tableView_->setHeaderImage(QStringLiteral("hasNote"), QStringLiteral("HasNoteTableHeader"));
    // With this widget as the connection's context object, Qt drops the connection when the widget
    // is destroyed, so the lambda never runs on a dead one.
    connect(searchField_.data(), &QLineEdit::textChanged, this, [this] { searchFieldChanged(searchField_.data()); });
}

void SourceSelectionWidget::registerNib()
{
    using namespace SelectionWidgetSupport;
    if (Platform::Nib::hasNib(SourceSelectionWidgetFile::nibBaseName)) return;
    Platform::Nib::registerNib(SourceSelectionWidgetFile::nibBaseName, [](Platform::NibContext& nib) {
        auto* owner = qobject_cast<SourceSelectionWidget*>(nib.owner());
        if (!owner) {
            nib.fail(QStringLiteral("the owner is no SourceSelectionWidget"));
            return;
        }
        auto* controller = new PreferenceSavingArrayController();
        const QList<Platform::TableColumn> columns = {
            iconColumn(QStringLiteral("label"), "_SelectionWidget_LabelColumn", QStringLiteral("labelImage")),
            textColumn(QStringLiteral("title"), "_SelectionWidget_TitleColumn", QStringLiteral("title"), 340),
            iconColumn(QStringLiteral("hasMedia"), "_SelectionWidget_MediaColumn", QStringLiteral("hasMediaIcon")),
            iconColumn(QStringLiteral("hasNote"), "_SelectionWidget_NoteColumn", QStringLiteral("hasNoteIcon")),
        };
        const NibParts parts = buildContent(nib, controller, columns, QStringLiteral("OKButton"));
        // nibDidLoad returns early unless both the controller and the table are set here.
        owner->sourcesArrayController_ = controller;
        owner->searchField_ = parts.searchField;
        owner->tableView_ = parts.table;
        owner->OKButton_ = parts.commitButton;
        // Several sources may be added at once.
        parts.table->setAllowsMultipleSelection(true);
    });
}

#include "moc_SourceSelectionWidget.cpp"
