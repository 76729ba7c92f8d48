/*
 * Builds and runs a sheet with two lists over the same entity, split by the value of isBookmarked.
 * The constructor registers a builder for the view; loading it fills the outlets, and nibDidLoad()
 * then configures both array controllers and starts the observers. Add and remove merely flip the
 * flag on the selected objects. The lists move rows because the entity observer sees that change
 * and bookmarksDidChange() fetches both again, so edits made here, by undo or elsewhere take the
 * same path. Selection changes in either list lead to updateButtons().
 */
#include "Classes/SharedSubViews/QuickAccess/QuickAccessControllerEditBookmarksDialog.h"

#include "Classes/Foundation/AquaSelectionTableView.h"
#include "Classes/Foundation/PreferenceSavingArrayController.h"
#include "OrvantaCore/Model/BaseObject.h"
#include "Platform/Base/Localization.h"
#include "Platform/Base/UndoManager.h"
#include "Platform/Store/Predicate.h"
#include "Platform/Store/SortDescriptor.h"
#include "Platform/UI/Nib.h"
#include "Platform/UI/TableModels.h"
#include "Platform/UI/TextField.h"
#include "Platform/UI/View.h"
#include "Platform/UI/Window.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace QuickAccessControllerEditBookmarksDialogDetail {

// The name has no ".nib" suffix, whereas nibName() returns it with one. registerNib() uses this
// form both to test for the builder and to register it.
const QString nibBaseName = QStringLiteral("QuickAccessControllerEditBookmarks");
// Serves as column identifier, value key and sort key of the name column, and as the sort key of
// both controllers. The filter format in searchStringChanged() spells the same key out, so a
// rename has to cover both places.
const QString descriptionKey = QStringLiteral("objectDescription");
const QString bookmarkedKey = QStringLiteral("isBookmarked");

QString text(const char* key)
{
    return Platform::localizedString(QString::fromLatin1(key));
}

// The columns shared by both tables: two narrow image columns and the name. The name must stay
// last, because makeTable() lets the last section take up the remaining width.
QList<Platform::TableColumn> columns()
{
    auto iconColumn = [](const QString& identifier, const QString& keyPath, const QString& headerImage) {
        Platform::TableColumn column(identifier, QString(), keyPath);
        column.dataCellKind = Platform::TableCellKind::Image;
        column.headerImageName = headerImage;
        // Equal width, minimum and maximum pin the column at 22, so neither a resize nor
        // sizeToFit() has room to change it.
        column.width = column.minWidth = column.maxWidth = 22;
        column.resizingMask = Platform::TableColumnNoResizing;
        column.alignment = Qt::AlignCenter;
        return column;
    };
    // The name column is given the same case-insensitive comparison that nibDidLoad() sets on the
    // controllers, so "adam" and "Adam" are ordered alike by both.
    Platform::TableColumn description(descriptionKey, text("_QuickAccessControllerEditBookmarksDialog_NameColumn"),
                                      descriptionKey, descriptionKey,
                                      Platform::SortDescriptor::LocalizedCaseInsensitiveCompare);
    // A starting width; the stretching last section may make the column wider.
    description.width = 180;
    return {iconColumn(QStringLiteral("icon"), QStringLiteral("objectIcon"), QStringLiteral("PersonEventTableHeader")),
            iconColumn(QStringLiteral("label"), QStringLiteral("labelImage"), QStringLiteral("LabelTableHeader")),
            description};
}

// Makes one of the two lists. The rows come from the given controller, so what the table shows
// follows that controller's fetch, filter and sort order.
AquaSelectionTableView* makeTable(QWidget* parent, PreferenceSavingArrayController* controller, const QString& name)
{
    auto* table = new AquaSelectionTableView(parent);
    table->setObjectName(name);
    // The model has the table as its parent and is deleted along with it.
    table->setTableModel(new Platform::ArrayControllerTableModel(controller, columns(), table));
    table->verticalHeader()->hide();
    // Add and remove work on the whole selection, so several rows can be moved in one step.
    table->setAllowsMultipleSelection(true);
    table->horizontalHeader()->setStretchLastSection(true);
    return table;
}

} // namespace QuickAccessControllerEditBookmarksDialogDetail

// Just stores the context and entity name and makes sure the builder exists. The outlets are still
// null here; work that needs them belongs in nibDidLoad().
QuickAccessControllerEditBookmarksDialog::QuickAccessControllerEditBookmarksDialog(Platform::ManagedObjectContext* context,
                                                                                   const QString& entityName)
    : context_(context), entityName_(entityName)
{
    registerNib();
}

// The context and the controllers are held weakly and may already be gone, so each is tested
// first. A token of 0 means that nibDidLoad() never registered an entity observer.
QuickAccessControllerEditBookmarksDialog::~QuickAccessControllerEditBookmarksDialog()
{
    if (context_ && entityObserverToken_) context_->removeEntityObserver(entityObserverToken_);
    if (availableController_) availableController_->removeObserver(this);
    if (bookmarkedController_) bookmarkedController_->removeObserver(this);
}

QString QuickAccessControllerEditBookmarksDialog::titleForHeader() const
{
    return Platform::localizedString(QStringLiteral("_QuickAccessControllerEditBookmarksDialog_HeaderTitle"));
}

// Answering with the context's undo manager makes undo in the sheet window act on the tree's own
// changes. Once the context is gone the answer is null.
Platform::UndoManager* QuickAccessControllerEditBookmarksDialog::windowWillReturnUndoManager(QObject*) const
{
    return context_ ? context_->undoManager() : nullptr;
}

// Runs with the outlets filled in. The order matters: entity, context, sort order and predicates
// are set first, then the content is loaded, and the observers and the first button state come
// last.
void QuickAccessControllerEditBookmarksDialog::nibDidLoad()
{
    using namespace QuickAccessControllerEditBookmarksDialogDetail;
    if (!availableController_ || !bookmarkedController_) return;
    // One entry per list, so that both controllers get identical settings and differ in their
    // fetch predicate alone. The two conditions are opposites, which is why flipping the flag
    // moves an object from one list to the other.
    const std::pair<PreferenceSavingArrayController*, const char*> lists[] = {
        {availableController_.data(), "isBookmarked != 1"}, {bookmarkedController_.data(), "isBookmarked == 1"}};
    for (const auto& [controller, fetchFormat] : lists) {
        controller->setEntityName(entityName_);
        controller->setManagedObjectContext(context_.data());
        // A list may have no selected row, a state that updateButtons() shows by disabling the
        // matching button.
        controller->setAvoidsEmptySelection(false);
        controller->setSortDescriptors(
            {Platform::SortDescriptor(descriptionKey, true, Platform::SortDescriptor::LocalizedCaseInsensitiveCompare)});
        controller->setFetchPredicate(Platform::Predicate::predicateWithFormat(QString::fromLatin1(fetchFormat)));
    }
    // Puts the left list's filter in place before prepareContent() loads it. With an empty search
    // field this sets an empty predicate.
    searchStringChanged(availablePersonsSearchField_.data());
    for (const auto& list : lists) list.first->prepareContent();

    if (availableTableView_) {
        availableTableView_->setTarget(this);
        // A double-click calls the same slot as the button, named here as a string. Renaming add()
        // or remove() needs the string changed too, as the compiler does not check it.
        availableTableView_->setDoubleAction(QStringLiteral("add:"));
    }
    if (bookmarkedTableView_) {
        bookmarkedTableView_->setTarget(this);
        bookmarkedTableView_->setDoubleAction(QStringLiteral("remove:"));
    }
    for (AquaSelectionTableView* table : {availableTableView_.data(), bookmarkedTableView_.data()}) {
        if (!table) continue;
        // The identifiers must match those given to the image columns in columns().
        table->setHeaderImage(QStringLiteral("label"), QStringLiteral("LabelTableHeader"));
        table->setHeaderImage(QStringLiteral("icon"), QStringLiteral("PersonEventTableHeader"));
        table->sizeToFit();
    }

    // The fetch predicates are not followed by the controllers: a changed
    // bookmark (here, by undo or anywhere else) fetches both lists again.
    if (context_) {
        // The callbacks hold the dialog through a QPointer, so a call that arrives after its
        // destruction does nothing.
        QPointer<QuickAccessControllerEditBookmarksDialog> self(this);
        entityObserverToken_ = context_->addEntityObserver(this, entityName_, {bookmarkedKey},
                                                           [self](const Platform::EntityChanges&) {
                                                               if (self) self->bookmarksDidChange();
                                                           });
    }
    // Selection changes reach updateButtons() from both controllers; the direct call at the end
    // sets the state for the time before the first change.
    QPointer<QuickAccessControllerEditBookmarksDialog> self(this);
    const auto follow = [self](Platform::KeyValueCoding*, const QString&, const Platform::KeyValueChange&) {
        if (self) self->updateButtons();
    };
    availableController_->addObserver(this, QStringLiteral("selectionIndexes"), 0, follow);
    bookmarkedController_->addObserver(this, QStringLiteral("selectionIndexes"), 0, follow);
    updateButtons();
}

void QuickAccessControllerEditBookmarksDialog::sheetWillAppear()
{
    // Bookmark changes made here are undone with the tree.
    if (Platform::Window* window = sheet()) window->setDelegate(this);
}

// Both lists are fetched again, since an object that leaves one belongs in the other. The
// selection is read before the fetch, which may replace the rows, and put back afterwards. With A,
// B and C selected on the left and B bookmarked elsewhere, A and C remain selected there.
void QuickAccessControllerEditBookmarksDialog::bookmarksDidChange()
{
    for (PreferenceSavingArrayController* controller : {availableController_.data(), bookmarkedController_.data()}) {
        if (!controller) continue;
        // Objects that stay in a list stay selected.
        const QVariantList selected = controller->selectedObjects();
        controller->fetch(nullptr);
        controller->setSelectedObjects(selected);
    }
    updateButtons();
}

// Each button depends on its own list: add needs a selection on the left, remove one on the right.
// A missing controller counts as no selection.
void QuickAccessControllerEditBookmarksDialog::updateButtons()
{
    if (addButton_) addButton_->setEnabled(availableController_ && !availableController_->selectedObjects().isEmpty());
    if (removeButton_) removeButton_->setEnabled(bookmarkedController_ && !bookmarkedController_->selectedObjects().isEmpty());
}

// Shared by add() and remove(). The selected objects are copied into a list before any flag
// changes, so the loop does not depend on a selection that shifts when the lists are fetched
// again. Values that are not a BaseObject are skipped.
void QuickAccessControllerEditBookmarksDialog::setBookmarked(PreferenceSavingArrayController* controller, bool bookmarked)
{
    if (!controller) return;
    const QVariantList selected = controller->selectedObjects();
    if (selected.isEmpty()) return;
    for (const QVariant& value : selected)
        if (auto* object = Platform::objectFromVariant<BaseObject>(value)) object->setIsBookmarked(bookmarked);
    // The lists show the move at once rather than at the end of the pass.
    if (context_) context_->processPendingChanges();
}

void QuickAccessControllerEditBookmarksDialog::add(QObject*)
{
    setBookmarked(availableController_.data(), true);
}

void QuickAccessControllerEditBookmarksDialog::remove(QObject*)
{
    setBookmarked(bookmarkedController_.data(), false);
}

// Narrows the left list without touching its fetch predicate, so the bookmarked objects stay out
// whatever is typed. A sender that is not a text field, null included, falls back to the search
// field. Typing "ann" keeps "Hanna" and "Ånna"; clearing the field brings all unbookmarked objects
// back.
void QuickAccessControllerEditBookmarksDialog::searchStringChanged(QObject* sender)
{
    auto* field = qobject_cast<Platform::TextField*>(sender);
    if (!field) field = availablePersonsSearchField_.data();
    if (!availableController_) return;
    const QString text = field ? field->stringValue() : QString();
    // The text is an argument, so it is searched as it is, never read as syntax.
    availableController_->setFilterPredicate(
        text.isEmpty() ? Platform::Predicate()
                       : Platform::Predicate::predicateWithFormat(QStringLiteral("objectDescription CONTAINS[cd] %@"), {text}));
}

// Called by each constructor, but the builder is registered once; later calls return at the test.
void QuickAccessControllerEditBookmarksDialog::registerNib()
{
    if (Platform::Nib::hasNib(QuickAccessControllerEditBookmarksDialogDetail::nibBaseName)) return;
    // The builder captures nothing and takes the dialog from nib.owner(), so one registration
    // serves every sheet that is opened.
    Platform::Nib::registerNib(QuickAccessControllerEditBookmarksDialogDetail::nibBaseName, [](Platform::NibContext& nib) {
        using namespace QuickAccessControllerEditBookmarksDialogDetail;
        auto* owner = qobject_cast<QuickAccessControllerEditBookmarksDialog*>(nib.owner());
        if (!owner) {
            nib.fail(QStringLiteral("the owner is no QuickAccessControllerEditBookmarksDialog"));
            return;
        }
        const qreal width = 560;
        Platform::View* content = nib.make<Platform::View>(QRectF(0, 0, width, 360));
        content->setAutoresizingMask(Platform::ViewWidthSizable | Platform::ViewHeightSizable);
        auto* columnsLayout = new QHBoxLayout(content);
        columnsLayout->setContentsMargins(16, 12, 16, 8);
        columnsLayout->setSpacing(8);

        // Both controllers are children of the content view and end with it, which is why the
        // dialog holds them in QPointers.
        auto* available = new PreferenceSavingArrayController({}, content);
        auto* bookmarked = new PreferenceSavingArrayController({}, content);
        nib.add(available);
        nib.add(bookmarked);

        auto* left = new QVBoxLayout;
        left->setSpacing(6);
        auto* leftTitle = new QLabel(text("_QuickAccessControllerEditBookmarksDialog_AvailableTitle"), content);
        auto* search = new Platform::TextField(content);
        search->setObjectName(QStringLiteral("availablePersonsSearchField"));
        search->setPlaceholderText(text("_QuickAccessControllerEditBookmarksDialog_SearchPlaceholder"));
        search->setClearButtonEnabled(true);
        search->setTarget(owner);
        // The action and the textChanged connection further down lead to the same method. Calling
        // it twice for one text just sets the same filter again.
        search->setAction(QStringLiteral("searchStringChanged:"));
        auto* availableTable = makeTable(content, available, QStringLiteral("availableTableView"));
        nib.add(availableTable);
        left->addWidget(leftTitle);
        left->addWidget(search);
        left->addWidget(availableTable, 1);

        auto* middle = new QVBoxLayout;
        middle->addStretch(1);
        auto* addButton = new QPushButton(text("_QuickAccessControllerEditBookmarksDialog_AddButton"), content);
        auto* removeButton = new QPushButton(text("_QuickAccessControllerEditBookmarksDialog_RemoveButton"), content);
        for (QPushButton* button : {addButton, removeButton}) {
            // In a QDialog an auto-default button can be triggered by Enter; turning this off
            // keeps Enter in the search field from pressing one of them.
            button->setAutoDefault(false);
            middle->addWidget(button);
        }
        middle->addStretch(1);

        auto* right = new QVBoxLayout;
        right->setSpacing(6);
        auto* rightTitle = new QLabel(text("_QuickAccessControllerEditBookmarksDialog_BookmarkedTitle"), content);
        auto* bookmarkedTable = makeTable(content, bookmarked, QStringLiteral("bookmarkedTableView"));
        nib.add(bookmarkedTable);
        right->addWidget(rightTitle);
        // Level with the left list, which has the search field above it.
        right->addSpacing(search->sizeHint().height() + left->spacing());
        right->addWidget(bookmarkedTable, 1);

        // The two lists share extra width equally, while the button column between them keeps its
        // natural width.
        columnsLayout->addLayout(left, 1);
        columnsLayout->addLayout(middle);
        columnsLayout->addLayout(right, 1);


        nib.addTopLevelObject(content);
        BaseSheet::addDoneBottomBar(nib, owner, width);
        nib.connectOutlet(owner, QStringLiteral("contentView"), content);
        // nibDidLoad() gives up if either controller is null, so these assignments are what brings
        // the sheet to life.
        owner->availableController_ = available;
        owner->bookmarkedController_ = bookmarked;
        owner->availableTableView_ = availableTable;
        owner->bookmarkedTableView_ = bookmarkedTable;
        owner->availablePersonsSearchField_ = search;
        owner->addButton_ = addButton;
        owner->removeButton_ = removeButton;
        QPointer<QuickAccessControllerEditBookmarksDialog> guarded(owner);
        // textChanged fires on each edit, including a click on the clear button, so the list
        // narrows while the user types.
        QObject::connect(search, &QLineEdit::textChanged, owner, [guarded, search] {
            if (guarded) guarded->searchStringChanged(search);
        });
        QObject::connect(addButton, &QPushButton::clicked, owner, [guarded, addButton] {
            if (guarded) guarded->add(addButton);
        });
        QObject::connect(removeButton, &QPushButton::clicked, owner, [guarded, removeButton] {
            if (guarded) guarded->remove(removeButton);
        });
    });
}

#include "moc_QuickAccessControllerEditBookmarksDialog.cpp"
