/*
 * Runs the sheet in which one of several places is chosen to survive a merge. The constructor
 * takes references to the places and registers the nib; loading the nib builds the table,
 * controller and buttons, and nibDidLoad then fills the controller and ties the merge button to
 * its selection. A merge runs inside one undo group, reports the surviving place to the delegate
 * and goes on to close. The window watcher leads the other ways of ending the sheet into the same
 * close, where a flag stops nested calls from telling the delegate twice.
 */
#include "Platform/Base/Guarded.h"
#include "Classes/SharedSubViews/EditPlacesSheetPane_MergePlacesSheet.h"

#include "Classes/Foundation/AquaSelectionTableView.h"
#include "Classes/SharedSubViews/BaseLargeObjectsListWidget.h"
#include "Classes/SharedSubViews/LargeRecordListsSupport.h"
#include "Platform/Base/Localization.h"
#include "Platform/Base/UndoManager.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "Platform/UI/ArrayController.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Nib.h"
#include "Platform/UI/TableModels.h"
#include "Platform/UI/View.h"
#include "Platform/UI/Window.h"

#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QVBoxLayout>

namespace EditPlacesSheetPane_MergePlacesSheetFile {

const QString nibBaseName = QStringLiteral("EditPlacesSheetPane_MergePlacesSheet");

// Closes the sheet through its own close() however the window is asked to
// end, so that the delegate always hears of it.
class SheetWindowWatcher : public QObject {
public:
    // The sheet is also the QObject parent, so the watcher lives as long as the sheet does and
    // needs no deletion of its own.
    explicit SheetWindowWatcher(EditPlacesSheetPane_MergePlacesSheet* sheet) : QObject(sheet), sheet_(sheet) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // A sheet that is already closed gets no second close from a late event of its window.
        if (!sheet_ || watched != sheet_->sheet() || !sheet_->isOpen()) return false;
        switch (event->type()) {
        case QEvent::KeyPress:
            if (static_cast<QKeyEvent*>(event)->key() != Qt::Key_Escape) return false;
            sheet_->close(nullptr);
            return true;
        case QEvent::Close:
            // The window must not close by itself: the event is refused and swallowed, and the
            // sheet's own close ends it instead.
            event->ignore();
            sheet_->close(nullptr);
            return true;
        case QEvent::Hide:
            // Hiding can't be refused, so the event passes on. When the hide comes out of a
            // running close, closing_ makes this call return at once.
            sheet_->close(nullptr);
            return false;
        default:
            return false;
        }
    }

private:
    Platform::LivePointer<EditPlacesSheetPane_MergePlacesSheet> sheet_; // null once the sheet is being torn down
};

} // namespace EditPlacesSheetPane_MergePlacesSheetFile

// Null entries are dropped here, so the later loops use the references without checking them. A
// place listed twice stays listed twice.
EditPlacesSheetPane_MergePlacesSheet::EditPlacesSheetPane_MergePlacesSheet(const QList<Place*>& placesToMerge)
{
    // Copied before the base builds anything from it.
    for (Place* place : placesToMerge)
        if (place) placesToMerge_.append(Platform::Ref<Place>(place));
    registerNib();
}

EditPlacesSheetPane_MergePlacesSheet::~EditPlacesSheetPane_MergePlacesSheet()
{
    // The observation was registered with this object as its key. If the controller went first,
    // its QPointer is null and there is nothing to remove.
    if (controller_) controller_->removeObserver(this);
}

QList<Place*> EditPlacesSheetPane_MergePlacesSheet::placesToMergeArray() const
{
    QList<Place*> places;
    for (const Platform::Ref<Place>& place : placesToMerge_) places.append(place.get());
    return places;
}

QString EditPlacesSheetPane_MergePlacesSheet::nibName() const
{
    return EditPlacesSheetPane_MergePlacesSheetFile::nibBaseName;
}

QString EditPlacesSheetPane_MergePlacesSheet::titleForHeader() const
{
    return Platform::localizedString(QStringLiteral("_MergePlacesSheet_Title"));
}

// Fills the list before the selection is observed, so that setting the content does not run the
// callback. Without a controller or table from the nib it leaves everything untouched.
void EditPlacesSheetPane_MergePlacesSheet::nibDidLoad()
{
    if (!controller_ || !table_) return;
    QVariantList content;
    for (const Platform::Ref<Place>& place : placesToMerge_) content.append(Platform::toVariant(place));
    controller_->setContent(content);
    table_->setHeaderImage(QStringLiteral("hasCoordinateIcon"), QStringLiteral("HasCoordinateTableHeader"));
    table_->setTarget(this);
    // The table itself arrives as sender of this action, which is how mergePlaces tells a double
    // click from the button.
    table_->setDoubleAction(QStringLiteral("mergePlaces:"));
    table_->sizeToFit();
    // The callback holds a guarded pointer, not this, so a call that comes after the sheet is gone
    // does nothing.
    QPointer<EditPlacesSheetPane_MergePlacesSheet> self(this);
    controller_->addObserver(this, QStringLiteral("selectionIndexes"), 0,
                             [self](Platform::KeyValueCoding*, const QString&, const Platform::KeyValueChange&) {
                                 if (self) self->updateMergeButton();
                             });
    // Gives the button its first state, which the observer, reacting to changes, is not relied on
    // to do.
    updateMergeButton();
}

void EditPlacesSheetPane_MergePlacesSheet::sheetWillAppear()
{
    Platform::Window* window = sheet();
    // A sheet that appears again keeps its first watcher; a second one would handle each window
    // event twice.
    if (!window || watcher_) return;
    watcher_ = new EditPlacesSheetPane_MergePlacesSheetFile::SheetWindowWatcher(this);
    window->installEventFilter(watcher_);
}

void EditPlacesSheetPane_MergePlacesSheet::sheetDidAppear()
{
    if (table_) table_->sizeToFit();
}

void EditPlacesSheetPane_MergePlacesSheet::updateMergeButton()
{
    // Exactly one chosen place enables the button, the same condition mergePlaces checks again,
    // since a double click does not pass through the button.
    if (mergeButton_) mergeButton_->setEnabled(controller_ && controller_->selectedObjects().size() == 1);
}

// Merges the listed places into the selected one. The steps depend on their order: the undo group
// is closed before the result is looked at, so it stays balanced when the merge fails, and the
// delegate hears of the result before close tells it that the sheet is ending.
void EditPlacesSheetPane_MergePlacesSheet::mergePlaces(QObject* sender)
{
    if (!controller_) return;
    // A double click below the rows chooses nothing.
    if (table_ && sender == table_.data()) {
        const int row = table_->clickedRow();
        // A row selected earlier may still be selected, and would be merged by a click that missed
        // it. With three places, rows 0 to 2 go on, while -1 and 3 return here.
        if (row < 0 || row >= controller_->arrangedObjects().size()) return;
    }
    const QVariantList selected = controller_->selectedObjects();
    if (selected.size() != 1) return;
    // This reference keeps the surviving place alive through the merge and the delegate call.
    Platform::Ref<Place> kept(Platform::objectFromVariant<Place>(selected.first()));
    if (!kept || kept->isDeleted()) return;
    Platform::ManagedObjectContext* context = kept->managedObjectContext();
    Platform::UndoManager* undo = context ? context->undoManager() : nullptr;
    if (undo) undo->beginUndoGrouping();
    const bool merged = Place::mergePlaces(placesToMergeArray(), kept.get());
    // Pending changes are processed while the group is still open, so that undo steps registered
    // by this belong to the same group.
    if (context) context->processPendingChanges();
    if (undo) {
        undo->setActionName(LargeRecordListsSupport::text("_MergePlacesSheet_MergeUndo"));
        undo->endUndoGrouping();
    }
    // After a failed merge the sheet stays open and the delegate hears nothing.
    if (!merged) return;
    // The delegate is stored as a plain QObject, so the cast finds the interface at run time. It
    // gives null when the delegate is gone or does not adopt it.
    if (auto* delegate = dynamic_cast<EditPlacesSheetPane_MergePlacesSheetDelegate*>(delegate_.data()))
        delegate->mergePlacesSheet(this, kept.get());
    close(sender);
}

// The delegate is told while the sheet is still open, before the base closes it. Closing hides the
// window, which can bring the watcher back here; closing_ ends that inner call before it reaches
// the delegate.
void EditPlacesSheetPane_MergePlacesSheet::close(QObject* sender)
{
    if (closing_) return;
    closing_ = true;
    if (isOpen())
        if (auto* delegate = dynamic_cast<EditPlacesSheetPane_MergePlacesSheetDelegate*>(delegate_.data()))
            delegate->mergePlacesSheetWillClose(this);
    BaseSheet::close(sender);
    closing_ = false;
}

void EditPlacesSheetPane_MergePlacesSheet::registerNib()
{
    // Each constructor calls this, but the nib is registered once and shared by later sheets.
    if (Platform::Nib::hasNib(EditPlacesSheetPane_MergePlacesSheetFile::nibBaseName)) return;
    Platform::Nib::registerNib(EditPlacesSheetPane_MergePlacesSheetFile::nibBaseName, [](Platform::NibContext& nib) {
        namespace Lists = LargeRecordListsSupport;
        auto* owner = qobject_cast<EditPlacesSheetPane_MergePlacesSheet*>(nib.owner());
        if (!owner) {
            nib.fail(QStringLiteral("the owner is no EditPlacesSheetPane_MergePlacesSheet"));
            return;
        }
        const qreal width = 480;
        auto* content = nib.make<Platform::View>(QRectF(0, 0, width, 260));
        content->setAutoresizingMask(Platform::ViewWidthSizable | Platform::ViewHeightSizable);
        auto* layout = new QVBoxLayout(content);
        layout->setContentsMargins(16, 12, 16, 8);
        auto* controller = new Platform::ArrayController(QVariantList(), content);
        // The list may stand without a chosen row, in which case the merge button is disabled.
        controller->setAvoidsEmptySelection(false);
        const QList<Platform::TableColumn> columns = {
            Lists::textColumn(QStringLiteral("place"), "_LargePlacesListWidget_PlaceColumn", QStringLiteral("place"),
                              140),
            Lists::textColumn(QStringLiteral("county"), "_LargePlacesListWidget_CountyColumn", QStringLiteral("county"),
                              90),
            Lists::textColumn(QStringLiteral("state"), "_LargePlacesListWidget_StateColumn", QStringLiteral("state"),
                              90),
            Lists::textColumn(QStringLiteral("country"), "_LargePlacesListWidget_CountryColumn",
                              QStringLiteral("country"), 90),
            Lists::iconColumn(QStringLiteral("hasCoordinateIcon"), "_LargePlacesListWidget_CoordinateColumn",
                              QStringLiteral("hasCoordinateIcon")),
        };
        auto* table = new AquaSelectionContextualTableView(content);
        table->setObjectName(QStringLiteral("placesListTableView"));
        table->setTableModel(new Platform::ArrayControllerTableModel(controller, columns, table));
        table->setAllowsMultipleSelection(false);
        layout->addWidget(table, 1);

        Platform::View* bar = nib.make<Platform::View>(QRectF(0, 0, width, 44));
        bar->setAutoresizingMask(Platform::ViewWidthSizable);
        auto* closeButton = BaseLargeObjectsListWidget::makeListButton(
            bar, QStringLiteral("closeButton"), LargeRecordListsSupport::text("_MergePlacesSheet_CloseButton"));
        auto* mergeButton = BaseLargeObjectsListWidget::makeListButton(
            bar, QStringLiteral("mergeButton"), LargeRecordListsSupport::text("_MergePlacesSheet_MergeButton"));
        closeButton->setTarget(owner);
        closeButton->setAction(QStringLiteral("close:"));
        closeButton->setKeyEquivalent(QStringLiteral("\x1b"));
        mergeButton->setTarget(owner);
        mergeButton->setAction(QStringLiteral("mergePlaces:"));
        mergeButton->setKeyEquivalent(QStringLiteral("\r"));
        // Right-aligned: close, then merge at the edge.
        const double gap = 8, margin = 16, top = 10;
        // Placed from the right edge inwards, merge first because close is measured from it. With
        // a merge button 80 wide its x is 480 - 16 - 80 = 384, and a close button 70 wide then
        // starts at 384 - 8 - 70 = 306.
        mergeButton->setFrame(
            QRectF(width - margin - mergeButton->frame().width(), top, mergeButton->frame().width(), 24));
        closeButton->setFrame(QRectF(mergeButton->frame().x() - gap - closeButton->frame().width(), top,
                                     closeButton->frame().width(), 24));
        // The flexible left margin keeps both buttons at the right edge when the bar grows wider.
        for (Platform::Button* button : {closeButton, mergeButton})
            button->setAutoresizingMask(Platform::ViewMinXMargin);

        nib.addTopLevelObject(content);
        nib.addTopLevelObject(bar);
        nib.connectOutlet(owner, QStringLiteral("contentView"), content);
        nib.connectOutlet(owner, QStringLiteral("bottomBarContentView"), bar);
        // The sheet's own outlets are set directly. They are QPointers and own nothing, so they
        // turn null when the views are destroyed.
        owner->controller_ = controller;
        owner->table_ = table;
        owner->mergeButton_ = mergeButton;
        owner->closeButton_ = closeButton;
    });
}

#include "moc_EditPlacesSheetPane_MergePlacesSheet.cpp"
