/*
 * Lets the user search a list of places and commit a selection. The builder in registerNib makes
 * the array controller, table, search field and button and stores them in the owner; nibDidLoad
 * then configures them, fetches the places and starts observing the selection. Search text reaches
 * the list through the inherited searchFieldChanged and the predicate made here. Title,
 * multiselection flag and preselection may be set before these parts exist, so they are kept in
 * members and applied in nibDidLoad.
 */
#include "Classes/SharedSubViews/PlaceSelectionWidget.h"

#include "Classes/Foundation/AquaSelectionTableView.h"
#include "Classes/Foundation/PreferenceSavingArrayController.h"
#include "Classes/SharedSubViews/SelectionWidgetSupport.h"
#include "OrvantaCore/Services/VelmoraStats.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Nib.h"
#include "Platform/UI/TextField.h"

namespace PlaceSelectionWidgetFile {
// The key the builder is registered under; nibName() returns the same base name with the ".nib"
// suffix, so the two must change together.
const QString nibBaseName = QStringLiteral("PlaceSelectionWidget");
} // namespace PlaceSelectionWidgetFile

PlaceSelectionWidget::PlaceSelectionWidget(Platform::ManagedObjectContext* context, QObject* parent)
    : BaseSelectionWidget(context, parent)
{
    // Each constructor registers the builder, so it is in place before the first show; repeated
    // calls return at once.
    registerNib();
}

PlaceSelectionWidget::PlaceSelectionWidget(Platform::ManagedObjectContext* context, const QVariantList& placesToExclude,
                                           QObject* parent)
    : BaseSelectionWidget(context, parent), placesToExclude_(placesToExclude)
{
    registerNib();
}

PlaceSelectionWidget::PlaceSelectionWidget(QObject* parent) : BaseSelectionWidget(nullptr, parent)
{
    registerNib();
}

PlaceSelectionWidget::~PlaceSelectionWidget()
{
    // The observer's callback captures this, so it must not outlive the widget. An id of 0 means
    // nibDidLoad never registered one, and the controller pointer is null once the controller is
    // gone.
    if (arrayController_ && selectionObserver_) arrayController_->removeObserver(selectionObserver_);
}

Platform::Predicate PlaceSelectionWidget::predicateForSearchString(const QString& text) const
{
    QList<Platform::Predicate> parts;
    // The whole text, as a value.
    if (!text.isEmpty())
        parts << Platform::Predicate::predicateWithFormat(QStringLiteral("locationString CONTAINS[cd] %@"), {text});
    const Platform::Predicate exclusion = SelectionWidgetSupport::notAmong(placesToExclude_);
    if (!exclusion.isNull()) parts << exclusion;
    if (parts.isEmpty()) return Platform::Predicate();
    // A single part is returned bare, several are joined with "and". For example, "Rom" with two
    // excluded places gives two parts, the text condition and one exclusion for both places.
    return parts.size() == 1 ? parts.first() : Platform::Predicate::andPredicate(parts);
}

QVariantList PlaceSelectionWidget::selectedPlaces() const
{
    return arrayController_ ? arrayController_->selectedObjects() : QVariantList();
}

void PlaceSelectionWidget::setSelectedPlaces(const QVariantList& places)
{
    // Selecting directly needs rows to select from, so the arranged objects decide, not merely
    // whether the controller exists. Given {A, B} before the first show, only B is kept, in
    // placeToSelectFirst_; with a filled list both are passed on as the selection.
    const bool filled = arrayController_ && !arrayController_->arrangedObjects().isEmpty();
    if (!places.isEmpty() && !filled) {
        if (arrayController_) arrayController_->setObjectToSelectFirst(places.last());
        else placeToSelectFirst_ = places.last();
        return;
    }
    if (arrayController_) arrayController_->setSelectedObjects(places);
}

void PlaceSelectionWidget::setCommitButtonTitle(const QString& title)
{
    commitButtonTitle_ = title;
    // Before the nib is loaded there is no button yet; nibDidLoad calls this again with the stored
    // title.
    if (commitButton_ && !title.isNull()) commitButton_->setTitle(title);
}

void PlaceSelectionWidget::setSupportsMultiselection(bool flag)
{
    supportsMultiselection_ = flag;
    if (tableView_) tableView_->setAllowsMultipleSelection(flag);
}

void PlaceSelectionWidget::rowDoubleClicked(QObject*)
{
    if (!tableView_ || !arrayController_) return;
    const int row = tableView_->clickedRow();
    // The clicked row may lie outside the list: with three places, -1 and 3 are both turned away
    // and only 0 to 2 commit.
    if (row < 0 || row >= arrayController_->arrangedObjects().size()) return;
    commit(this);
}

void PlaceSelectionWidget::selectionDidChange()
{
    if (commitButton_) commitButton_->setEnabled(!selectedPlaces().isEmpty());
}

Platform::ArrayController* PlaceSelectionWidget::pickerArrayController() const { return arrayController_.data(); }

QString PlaceSelectionWidget::nibName() const { return QStringLiteral("PlaceSelectionWidget.nib"); }

void PlaceSelectionWidget::nibDidLoad()
{
    // Without the controller and table from the builder there is nothing to wire up.
    if (!arrayController_ || !tableView_) return;
    tableView_->setHeaderImage(QStringLiteral("hasCoordinateIcon"), QStringLiteral("HasCoordinateTableHeader"));
    tableView_->setHeaderImage(QStringLiteral("hasMedia"), QStringLiteral("HasMediaTableHeader"));
    arrayController_->scrollRowToVisibleInTableViewWhenSettingFirstSelection(tableView_.data());
    // The preselection has to reach the controller before prepareContent fills the list. It is
    // cleared afterwards because from here on setSelectedPlaces talks to the controller directly.
    if (placeToSelectFirst_.isValid()) arrayController_->setObjectToSelectFirst(placeToSelectFirst_);
    placeToSelectFirst_ = QVariant();
    arrayController_->setSortDescriptors({Platform::SortDescriptor(QStringLiteral("locationString"), true, Platform::SortDescriptor::LocalizedCaseInsensitiveCompare)});
    // The exclusions hold from the start, before anything is typed.
    searchFieldChanged(searchField_.data());
    // Entity name and context tell the controller what to fetch, so both come before
    // prepareContent.
    arrayController_->setEntityName(QStringLiteral("Place"));
    arrayController_->setManagedObjectContext(context_.data());
    arrayController_->prepareContent();
    // The Initial option runs the callback during registration, so the button's enabled state is
    // right from the start even if no selection change follows.
    selectionObserver_ = arrayController_->addObserver(this, QStringLiteral("selectedObjects"), Platform::KeyValueObservingOptionInitial,
                                                       [this](Platform::KeyValueCoding*, const QString&, const Platform::KeyValueChange&) {
                                                           selectionDidChange();
                                                       });
    // Passes on the flag that was stored while there was no table.
    setSupportsMultiselection(supportsMultiselection_);
    tableView_->setTarget(this);
    tableView_->setDoubleAction(QStringLiteral("rowDoubleClicked:"));
    if (!commitButtonTitle_.isNull()) setCommitButtonTitle(commitButtonTitle_);
    connect(searchField_.data(), &QLineEdit::textChanged, this, [this] { searchFieldChanged(searchField_.data()); });
}

void PlaceSelectionWidget::registerNib()
{
    using namespace SelectionWidgetSupport;
    if (Platform::Nib::hasNib(PlaceSelectionWidgetFile::nibBaseName)) return;
    Platform::Nib::registerNib(PlaceSelectionWidgetFile::nibBaseName, [](Platform::NibContext& nib) {
        auto* owner = qobject_cast<PlaceSelectionWidget*>(nib.owner());
        if (!owner) {
            nib.fail(QStringLiteral("the owner is no PlaceSelectionWidget"));
            return;
        }
        auto* controller = new PreferenceSavingArrayController();
        // The first argument of each icon column is the identifier nibDidLoad uses to set the
        // header image, so a rename must be made in both places.
        const QList<Platform::TableColumn> columns = {
            iconColumn(QStringLiteral("hasCoordinateIcon"), "_SelectionWidget_CoordinateColumn", QStringLiteral("hasCoordinateIcon")),
            textColumn(QStringLiteral("locationString"), "_SelectionWidget_PlaceColumn", QStringLiteral("locationString"), 340),
            iconColumn(QStringLiteral("hasMedia"), "_SelectionWidget_MediaColumn", QStringLiteral("hasMediaIcon")),
        };
        const NibParts parts = buildContent(nib, controller, columns, QStringLiteral("commitButton"));
        // nibDidLoad reads these members, so the builder must fill them before it runs.
        owner->arrayController_ = controller;
        owner->searchField_ = parts.searchField;
        owner->tableView_ = parts.table;
        owner->commitButton_ = parts.commitButton;
    });
}

#include "moc_PlaceSelectionWidget.cpp"
