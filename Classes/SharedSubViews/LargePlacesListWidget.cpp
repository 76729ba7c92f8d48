/*
 * Runs the popover that lists the places of a tree, lets the user pick one and starts a merge of
 * several. nibDidLoad() wires the controls described in registerNib(); from then on the selection
 * decides which buttons are enabled and the search text becomes a filter. A picked place and the
 * result of a merge reach the delegate through the same callback. Merging outlasts the popover:
 * while a sheet holds the widget, keptAliveForSheet_ makes event() hold back a requested deletion,
 * and deletionPending_ remembers that there was one.
 */
#include "Classes/SharedSubViews/LargePlacesListWidget.h"

#include "Classes/SharedSubViews/LargeRecordListsSupport.h"
#include "OrvantaCore/Model/Place.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Window.h"

#include <QEvent>

LargePlacesListWidget::LargePlacesListWidget(Platform::ManagedObjectContext* context, Place* placeToSelectFirst,
                                             Platform::Window* windowForSheet, QObject* parent)
    : BaseLargeObjectsListWidget(context, placeToSelectFirst, parent), windowForSheet_(windowForSheet)
{
}

// The members, mergeSheet_ among them, are released before QObject's own destructor drops the
// connections. Without the explicit disconnect, a sheet destroyed at that moment would still run
// the lambda that calls endKeepingAlive().
LargePlacesListWidget::~LargePlacesListWidget()
{
    // An open sheet must not call back into a widget that is gone.
    if (mergeSheet_) disconnect(mergeSheet_.get(), nullptr, this, nullptr);
    // Cleared only while it still points here, so a delegate set by somebody else stays in place.
    if (mergeSheet_ && mergeSheet_->mergePlacesSheetDelegate() == this)
        mergeSheet_->setMergePlacesSheetDelegate(nullptr);
}

QString LargePlacesListWidget::nibName() const
{
    return QStringLiteral("LargePlacesListWidget.nib");
}

void LargePlacesListWidget::nibDidLoad()
{
    // The entries that name the remove button and its action in LargeSourcesListWidget name the
    // merge button and mergePlaces here. The object names must match those given in registerNib().
    static const ListParts parts = {QStringLiteral("Place"),
                                    QString(),
                                    KeyForPreferences,
                                    QStringLiteral("place"),
                                    QStringLiteral("selectButton"),
                                    QString(),
                                    QStringLiteral("mergePlacesButton"),
                                    QStringLiteral("selectPlace:"),
                                    QString(),
                                    QStringLiteral("mergePlaces:")};
    connectListParts(parts);
    // Has to follow connectListParts(), which connects the named controls. Both members then point
    // to the same button.
    mergeButton_ = deleteButton_;
    LargeRecordListsSupport::showHelpTextWhileNotSearching(
        searchField_, table_, LargeRecordListsSupport::text("_LargePlacesListWidget_EmptyList"));
    prepareListContent(parts);
    table_->setHeaderImage(QStringLiteral("hasCoordinateIcon"), QStringLiteral("HasCoordinateTableHeader"));
    // Gives the buttons their first state, before the user has changed the selection.
    selectionDidChange();
}

void LargePlacesListWidget::widgetDidOpen()
{
    BaseLargeObjectsListWidget::widgetDidOpen();
    // The table learns its width only once shown.
    if (table_) table_->sizeToFit();
}

Platform::Predicate LargePlacesListWidget::searchPredicateForString(const QString& text)
{
    // Blanks around and between words drop out: " new  york " gives "new" and "york". Each word is
    // looked for on its own, so their order in the location text does not matter.
    const QStringList words = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.isEmpty()) return Platform::Predicate();
    return Platform::Predicate::predicateMatchingEveryWord(words, {QStringLiteral("locationString CONTAINS[cd] %@")});
}

void LargePlacesListWidget::selectionDidChange()
{
    // Without a controller, as before the first show, the buttons are left as they are.
    if (!arrayController_) return;
    const qsizetype selected = arrayController_->selectedObjects().size();
    if (selectButton_) selectButton_->setEnabled(selected == 1);
    if (mergeButton_) mergeButton_->setEnabled(selected > 1);
}

void LargePlacesListWidget::selectPlace(QObject* sender)
{
    // When ignore comes back true, neither the delegate is told nor the list closed. A null object
    // is a different case: the delegate gets a null place and the list closes.
    bool ignore = false;
    Platform::ManagedObject* object = objectToHand(sender, &ignore);
    if (ignore) return;
    if (auto* delegate = dynamic_cast<LargePlacesListWidgetDelegateProtocol*>(delegate_.data()))
        delegate->largePlacesListWidget(this, dynamic_cast<Place*>(object));
    close();
}

void LargePlacesListWidget::mergePlaces(QObject*)
{
    // mergeSheet_ keeps its pointer after a sheet has closed, so isOpen() and not the pointer
    // tells whether a merge is still running.
    if (!arrayController_ || !windowForSheet_ || (mergeSheet_ && mergeSheet_->isOpen())) return;
    QList<Place*> places;
    for (const QVariant& object : arrayController_->selectedObjects())
        if (auto* place = Platform::objectFromVariant<Place>(object)) places.append(place);
    // Counts the places collected, not the selected rows: two rows of which one yields no Place
    // end here.
    if (places.size() < 2) return;
    // Replacing mergeSheet_ can destroy the previous sheet, whose destroyed signal calls
    // endKeepingAlive(). The hold for the new sheet is therefore set only after this assignment;
    // set earlier, it could be ended before the sheet opens.
    mergeSheet_ = BaseSheet::create<EditPlacesSheetPane_MergePlacesSheet>(places);
    mergeSheet_->setMergePlacesSheetDelegate(this);
    // Opening the sheet closes this popover; the widget stays until the sheet is gone.
    keptAliveForSheet_ = true;
    // Ends the hold also for a sheet that is destroyed without having called
    // mergePlacesSheetWillClose().
    connect(mergeSheet_.get(), &QObject::destroyed, this, [this] { endKeepingAlive(); });
    mergeSheet_->openAsSheetModalForWindow(windowForSheet_);
    // A sheet that did not open leaves nothing to wait for, so the hold ends at once.
    if (!mergeSheet_->isOpen()) endKeepingAlive();
}

// Unlike selectPlace(), this does not call close(), since opening the sheet has already closed the
// popover.
void LargePlacesListWidget::mergePlacesSheet(EditPlacesSheetPane_MergePlacesSheet*, Place* resultingPlace)
{
    if (auto* delegate = dynamic_cast<LargePlacesListWidgetDelegateProtocol*>(delegate_.data()))
        delegate->largePlacesListWidget(this, resultingPlace);
}

void LargePlacesListWidget::mergePlacesSheetWillClose(EditPlacesSheetPane_MergePlacesSheet*)
{
    endKeepingAlive();
}

// One sheet can lead here more than once, by its close callback and again by its destroyed signal.
// The flag lets the first call act and makes later ones return.
void LargePlacesListWidget::endKeepingAlive()
{
    if (!keptAliveForSheet_) return;
    keptAliveForSheet_ = false;
    if (deletionPending_) {
        deletionPending_ = false;
        deleteLater();
    }
}

bool LargePlacesListWidget::event(QEvent* event)
{
    // QObject deletes itself while handling DeferredDelete, so returning true without passing the
    // event on keeps the widget alive.
    if (event->type() == QEvent::DeferredDelete && keptAliveForSheet_) {
        deletionPending_ = true;
        return true;
    }
    return BaseLargeObjectsListWidget::event(event);
}

void LargePlacesListWidget::registerNib()
{
    namespace Lists = LargeRecordListsSupport;
    // nibDidLoad() refers to the button names and to the column "hasCoordinateIcon", so renaming
    // them here means renaming them there.
    Lists::registerListNib(
        QStringLiteral("LargePlacesListWidget"),
        {Lists::textColumn(QStringLiteral("place"), "_LargePlacesListWidget_PlaceColumn", QStringLiteral("place"), 170),
         Lists::textColumn(QStringLiteral("county"), "_LargePlacesListWidget_CountyColumn", QStringLiteral("county"),
                           110),
         Lists::textColumn(QStringLiteral("state"), "_LargePlacesListWidget_StateColumn", QStringLiteral("state"), 110),
         Lists::textColumn(QStringLiteral("country"), "_LargePlacesListWidget_CountryColumn", QStringLiteral("country"),
                           110),
         Lists::iconColumn(QStringLiteral("hasCoordinateIcon"), "_LargePlacesListWidget_CoordinateColumn",
                           QStringLiteral("hasCoordinateIcon")),
         Lists::iconColumn(QStringLiteral("label"), "_LargeRecordLists_LabelColumn", QStringLiteral("labelImage")),
         Lists::iconColumn(QStringLiteral("hasMedia"), "_LargeRecordLists_MediaColumn", QStringLiteral("hasMediaIcon")),
         Lists::iconColumn(QStringLiteral("hasNote"), "_LargeRecordLists_NoteColumn", QStringLiteral("hasNoteIcon"))},
        {{QStringLiteral("mergePlacesButton"), "_LargePlacesListWidget_MergeButton"}},
        {{QStringLiteral("selectButton"), "_LargeRecordLists_SelectButton"}});
}

#include "moc_LargePlacesListWidget.cpp"
