#include "Classes/EditSheet/BaseEditSheetListContentSubView.h"

#include "Classes/EditSheet/BaseEditSheetListHeaderView.h"
#include "Classes/EditSheet/EditSheetViewContentView.h"
#include "Classes/Foundation/BaseFloatingWidget.h"
#include "Classes/Foundation/ImagePopUpButtons.h"
#include "Platform/Base/ClassRegistry.h"
#include "Platform/Base/Object.h"
#include "Platform/Base/RunLoop.h"
#include "Platform/Base/UserDefaults.h"
#include "Platform/UI/BezierPath.h"
#include "Platform/UI/Colors.h"
#include "Platform/UI/Drawing.h"
#include "Platform/UI/Events.h"
#include "Platform/UI/KeyViewLoop.h"
#include "Platform/UI/ScrollView.h"
#include "Platform/UI/ViewAnimation.h"

#include <QSet>

#include <algorithm>
#include <cmath>

namespace BaseEditSheetListContentSubViewDetail {

// Orders two sorting values by their own comparison; values that cannot be
// compared with each other order by type, and absent values go last in
// either direction, so that the order is always a strict weak one.
int compareSortingValues(const QVariant& a, const QVariant& b, bool ascending)
{
    const bool aValid = a.isValid() && !a.isNull();
    const bool bValid = b.isValid() && !b.isNull();
    // Decided before the direction is applied, which is what keeps absent values at the end: 7
    // against an invalid value gives −1 whether the order is ascending or descending.
    if (!aValid || !bValid) return aValid == bValid ? 0 : (aValid ? -1 : 1);
    int result = 0;
    const QPartialOrdering order = QVariant::compare(a, b);
    if (order == QPartialOrdering::Less)
        result = -1;
    else if (order == QPartialOrdering::Greater)
        result = 1;
    else if (order == QPartialOrdering::Unordered)
        result = a.metaType().id() < b.metaType().id() ? -1 : (a.metaType().id() > b.metaType().id() ? 1 : 0);
    // Descending negates the result, so equal values stay 0 and the stable sort in sortedRowViews
    // leaves them in their former order in both directions.
    return ascending ? result : -result;
}

// Compares the value with itself: a type without an ordering answers Unordered even then, and a
// column of such values cannot be sorted by.
bool isComparable(const QVariant& value)
{
    return value.isValid() && !value.isNull() && QVariant::compare(value, value) == QPartialOrdering::Equivalent;
}

// One step of a row's glide: towards the target by the share dt × 10 of the
// way, never past it.
qreal stepTowards(qreal value, qreal target, double dt)
{
    // With dt = 0.02 a value of 0 heading for 100 goes to 20, then to 36. From dt = 0.1 on the raw
    // step would reach or pass the target, and the clamp below stops it there; dt = 0 leaves the
    // value where it is.
    const qreal next = value + (target - value) * dt * 10;
    return target >= value ? std::min(next, target) : std::max(next, target);
}

// Whether a row's frame reaches into the rows in sight.
bool intersectsVertically(const QRectF& sight, const QRectF& frame)
{
    // Touching edges count as in sight. The horizontal position is ignored, so a row still sliding
    // in from the left counts too.
    return frame.bottom() >= sight.top() && frame.top() <= sight.bottom();
}

} // namespace BaseEditSheetListContentSubViewDetail

// ---------------------------------------------------------------- BaseEditSheetListContentSubViewRowView

BaseEditSheetListContentSubViewRowView::BaseEditSheetListContentSubViewRowView(BaseEditSheetListContentSubView* list,
                                                                               const QVariant& representedObject)
    : Platform::View(QRectF())
    , list_(list)
    , representedObject_(representedObject)
{
    // The frames of cells and buttons are computed by layoutControls and layoutButtons, so a
    // change of the row's size has to be followed by a call to layoutControls.
    setAutoresizesSubviews(false);
}

BaseEditSheetListContentSubViewRowView::~BaseEditSheetListContentSubViewRowView() = default;

// The row takes the buttons over: those missing from the new list are deleted at once, those in
// both lists are kept. No entry may be null. They start transparent and show when the mouse enters
// the row.
void BaseEditSheetListContentSubViewRowView::setButtons(const QList<Platform::View*>& buttons)
{
    for (Platform::View* button : std::as_const(buttons_)) {
        if (buttons.contains(button)) continue;
        button->removeFromSuperview();
        delete button;
    }
    buttons_ = buttons;
    for (Platform::View* button : std::as_const(buttons_)) {
        button->setAlphaValue(0);
        if (button->superview() != this) addSubview(button);
    }
    buttonsRevealed_ = false;
    layoutButtons();
}

void BaseEditSheetListContentSubViewRowView::layoutButtons()
{
    const QRectF b = bounds();
    // The buttons start 4 points inside the space reserved at the right: in a row 300 wide with 40
    // reserved the first stands at 264, and after a button 16 wide the next stands at 284. Columns
    // end where this space begins, apart from rounding.
    qreal x = b.x() + b.width() - qreal(list_->spaceForRowButtonsAtRight()) + 4;
    for (Platform::View* button : std::as_const(buttons_)) {
        const QSizeF size = button->frameSize();
        const qreal left = std::trunc(x);
        button->setFrame(Platform::Drawing::integralRect(
            QRectF(left, b.y() + b.height() / 2 - size.height() / 2, size.width(), size.height())));
        x = left + size.width() + 4;
    }
}

void BaseEditSheetListContentSubViewRowView::revealButtons()
{
    buttonsRevealed_ = true;
    // Buttons that are already opaque start no animation; one caught halfway through fading out is
    // sent back to full opacity.
    for (Platform::View* button : std::as_const(buttons_))
        if (button->alphaValue() != 1) button->animator().setAlphaValue(1);
}

void BaseEditSheetListContentSubViewRowView::hideButtons()
{
    buttonsRevealed_ = false;
    for (Platform::View* button : std::as_const(buttons_))
        if (button->alphaValue() != 0) button->animator().setAlphaValue(0);
}

void BaseEditSheetListContentSubViewRowView::controlDidChangeValue(BaseEditSheetListControl* control)
{
    // Taking a row out of the view can end an editor in it, and that late value must not be
    // written back for an object that is leaving the list.
    if (rowIsAboutToBeRemoved_ || !control) return;
    // The position in controls_ is the column, because columns without a control keep a null
    // entry. The member is read directly, as controls() could start making cells.
    const qint64 column = controls_.indexOf(control);
    if (column < 0) return;
    measuredWidth_ = -1; // what the user typed may take other lines
    // A re-sort caused by the edit glides instead of jumping.
    list_->setAllRowsToNewRows();
    // Last in the method, because the data source may reload within this call and take this very
    // row out of the list.
    list_->setValueOfRowWithRepresentedObject(control->value(), representedObject_, column);
}

const QList<BaseEditSheetListControl*>& BaseEditSheetListContentSubViewRowView::controls() const
{
    // Asking for the controls makes them, even through a const row. Callers that only want to
    // visit existing cells test cellsAreMade() first, as updateNextKeyViews does; otherwise a long
    // list would build the cells of rows far out of sight.
    if (!cellsAreMade_) const_cast<BaseEditSheetListContentSubViewRowView*>(this)->makeCells();
    return controls_;
}

const QList<Platform::View*>& BaseEditSheetListContentSubViewRowView::buttons() const
{
    if (!cellsAreMade_) const_cast<BaseEditSheetListContentSubViewRowView*>(this)->makeCells();
    return buttons_;
}

void BaseEditSheetListContentSubViewRowView::makeCells()
{
    if (cellsAreMade_ || rowIsAboutToBeRemoved_) return;
    // Set before the building starts: a hook that asks for controls() meanwhile must not start a
    // second build, and reloadValues below has to take its branch for real cells.
    cellsAreMade_ = true;
    // From here on the cells hold the values; the pending ones served only for measuring.
    pendingValues_.clear();
    buildControls();
    setButtons(list_->buttonsForRowWithRepresentedObject(representedObject_));
    reloadValues();
    // When a glide is under way the row was prepared while it had no cells, and
    // prepareControlsForAnimation would now return early. The new cells are therefore brought into
    // the prepared state here.
    if (controlsPreparedForAnimation_)
        for (BaseEditSheetListControl* control : std::as_const(controls_))
            if (control) control->prepareForAnimation();
    layoutControls();
}

void BaseEditSheetListContentSubViewRowView::reloadValues()
{
    if (!cellsAreMade_) {
        const qint64 columns = list_->storedNumberOfColumns();
        pendingValues_.clear();
        pendingValues_.reserve(columns);
        for (qint64 column = 0; column < columns; ++column)
            pendingValues_.append(list_->valueForRowWithRepresentedObject(representedObject_, column));
        return;
    }
    for (qsizetype column = 0; column < controls_.size(); ++column) {
        BaseEditSheetListControl* control = controls_.at(column);
        if (!control) continue;
        // The control is adapted to the object before it receives the value, so setValue works
        // with the current configuration.
        list_->reconfigureControl(control, representedObject_, column);
        control->setValue(list_->valueForRowWithRepresentedObject(representedObject_, column));
    }
}

void BaseEditSheetListContentSubViewRowView::buildControls()
{
    measuredWidth_ = -1;
    const qint64 columns = list_->storedNumberOfColumns();
    for (qint64 column = 0; column < columns; ++column) {
        const QString className = list_->controlClassForRowWithRepresentedObject(representedObject_, column);
        const auto* classObject = className.isEmpty()
            ? nullptr
            : Platform::ClassRegistry::shared().classNamed<BaseEditSheetListControlClass>(className);
        BaseEditSheetListControl* control = classObject ? classObject->createWithRowView(this) : nullptr;
        // An empty or unregistered class name gives an empty cell. The null entry keeps the later
        // controls at the index of their column, on which layout, values and edits rely.
        if (!control) {
            controls_.append(nullptr);
            continue;
        }
        control->setAutoresizingMask(Platform::ViewWidthSizable | Platform::ViewHeightSizable);
        addSubview(control);
        controls_.append(control);
        // Runs once for a cell, after it has joined the row and controls_. What may change with a
        // reload belongs in reconfigureControl.
        list_->configureControl(control, representedObject_, column);
    }
}

void BaseEditSheetListContentSubViewRowView::layoutControls()
{
    const QRectF b = bounds();
    // A row without a width would give negative columns: with 40 points reserved for buttons, a
    // width of 0 leaves −40, and a half share of that is −20.
    if (b.width() > 0) {
        const QList<qint64> widths = list_->columnWidthsForWidth(qint64(b.width()));
        // Cells count from 0 in the row's own coordinates while headers start at the content's
        // left edge. They line up because the row's frame starts at that edge and both use
        // columnWidthsForWidth.
        qreal x = 0;
        for (qsizetype column = 0; column < controls_.size() && column < widths.size(); ++column) {
            const qreal width = qreal(widths.at(column));
            if (BaseEditSheetListControl* control = controls_.at(column)) {
                const QRectF frame = Platform::Drawing::integralRect(QRectF(x, 0, width, b.height()));
                if (control->frame() != frame) control->setFrame(frame);
            }
            // Advances for an empty cell as well, so the next control stays under its header.
            x += width;
        }
    }
    layoutButtons();
}

qint64 BaseEditSheetListContentSubViewRowView::minimumRequiredHeightForWidth(float width) const
{
    // Measuring text is what a reload of a long list spends its time on.
    QVariantList values;
    if (cellsAreMade_) {
        values.reserve(controls_.size());
        for (const BaseEditSheetListControl* control : controls_)
            values.append(control ? control->value() : QVariant());
    } else {
        values = pendingValues_;
    }
    // The height is taken to depend on the width and the values alone. Whatever else alters it
    // must set measuredWidth_ to −1, as an edit and the making of cells do, or the old height is
    // answered again.
    if (width == measuredWidth_ && values == measuredValues_) return measuredHeight_;
    const QList<qint64> widths = list_->columnWidthsForWidth(qint64(width));
    // The tallest cell decides: cells that need 17, 34 and 20 points make a row of 34. A row whose
    // columns are all empty needs 0.
    qint64 height = 0;
    if (!cellsAreMade_) {
        height = list_->measuredHeightOfCellsOfRow(representedObject_, values, widths);
    } else {
        for (qsizetype column = 0; column < controls_.size() && column < widths.size(); ++column) {
            if (const BaseEditSheetListControl* control = controls_.at(column))
                height = std::max(height, control->minimumRequiredHeightForWidth(widths.at(column)));
        }
    }
    measuredWidth_ = width;
    measuredValues_ = values;
    measuredHeight_ = height;
    return height;
}

void BaseEditSheetListContentSubViewRowView::prepareControlsForAnimation()
{
    // The flag makes repeated calls harmless, which matters because startRowAnimationsIfNecessary
    // calls this for the rows at each layout that leaves something to animate.
    if (controlsPreparedForAnimation_) return;
    controlsPreparedForAnimation_ = true;
    for (BaseEditSheetListControl* control : std::as_const(controls_))
        if (control) control->prepareForAnimation();
}

void BaseEditSheetListContentSubViewRowView::unprepareControlsForAnimation()
{
    if (!controlsPreparedForAnimation_) return;
    controlsPreparedForAnimation_ = false;
    for (BaseEditSheetListControl* control : std::as_const(controls_))
        if (control) control->unprepareForAnimation();
}

void BaseEditSheetListContentSubViewRowView::rowWillBeRemoved()
{
    // From now on the row ignores edits and double clicks and makes no cells, though it may live
    // on until its deferred deletion.
    rowIsAboutToBeRemoved_ = true;
}

QVariant BaseEditSheetListContentSubViewRowView::sortingValue() const
{
    // Read from the data source and not from a cell, so rows without cells sort like the others.
    // The column must exist in the list; sortedRowViews checks that before it asks.
    return list_->sortingValueForRowWithRepresentedObject(representedObject_, list_->sortedByColumn());
}

void BaseEditSheetListContentSubViewRowView::updateTrackingAreas()
{
    Platform::View::updateTrackingAreas();
    replaceBoundsTrackingArea(boundsTrackingArea_);
}

void BaseEditSheetListContentSubViewRowView::mouseEntered(const Platform::Event& event)
{
    Q_UNUSED(event);
    // A row can be entered before its cells exist, and the buttons are made together with them;
    // without this call there would be nothing to reveal.
    makeCells();
    revealButtons();
}

void BaseEditSheetListContentSubViewRowView::mouseExited(const Platform::Event& event)
{
    Q_UNUSED(event);
    hideButtons();
}

void BaseEditSheetListContentSubViewRowView::mouseDown(const Platform::Event& event)
{
    // Exactly two, so a third quick click does not report the double click again.
    if (event.clickCount() == 2 && !rowIsAboutToBeRemoved_)
        list_->rowWithRepresentedObjectHasBeenDoubleClicked(representedObject_);
}

// ---------------------------------------------------------------- BaseEditSheetListContentSubView

BaseEditSheetListContentSubView::BaseEditSheetListContentSubView() = default;

BaseEditSheetListContentSubView::~BaseEditSheetListContentSubView()
{
    // The timer's callback uses this list and its rows, so it has to end before they go.
    stopRowAnimations();
    // Rows made by a rebuild but never laid out have no superview to delete them.
    for (BaseEditSheetListContentSubViewRowView* row : std::as_const(rowViews_))
        if (!row->superview()) delete row;
    qDeleteAll(measuringCells_);
}

void BaseEditSheetListContentSubView::initWithEditSheetView(EditSheetView* editSheetView,
                                                            EditSheetViewContentView* contentView)
{
    // The subclass's initial order stands unless a stored one replaces it below. This happens
    // before the base is initialised, so whatever the base sets up finds the sort order in place.
    sortColumnIndex_ = initialSortingColumn();
    sortAscending_ = initialSortAscending();
    Platform::UserDefaults* defaults = Platform::UserDefaults::standardUserDefaults();
    const QString prefix = keyForSavingSortOrderInUserDefaults();
    // Presence is tested first, because a stored column 0 or a stored false is a real setting and
    // must be told apart from a missing key.
    if (defaults->objectForKey(prefix + QStringLiteral("_sortColumnIndex")).isValid())
        sortColumnIndex_ = defaults->integerForKey(prefix + QStringLiteral("_sortColumnIndex"));
    if (defaults->objectForKey(prefix + QStringLiteral("_sortAscending")).isValid())
        sortAscending_ = defaults->boolForKey(prefix + QStringLiteral("_sortAscending"));
    BaseEditSheetTitledContentSubView::initWithEditSheetView(editSheetView, contentView);
}

// --- Data source defaults ---------------------------------------------------------

QString BaseEditSheetListContentSubView::headerTitleForColumn(qint64 column) const
{
    // A null title makes rebuildHeaders ask for an image instead. An empty title that is not null
    // still gives a text header, just without text.
    Q_UNUSED(column);
    return QString();
}

QImage BaseEditSheetListContentSubView::headerImageForColumn(qint64 column) const
{
    // With neither a title nor an image the column has no header view, but its place in the header
    // list remains.
    Q_UNUSED(column);
    return QImage();
}

QVariant BaseEditSheetListContentSubView::representedObjectForRow(qint64 row) const
{
    // Overrides should answer a different object for each row: objects with the same key share one
    // row view, and invalid ones all have the same key.
    Q_UNUSED(row);
    return QVariant();
}

QString BaseEditSheetListContentSubView::controlClassForRowWithRepresentedObject(const QVariant& object,
                                                                                 qint64 column) const
{
    // An empty name leaves the cell empty: no control is made and the column adds nothing to the
    // row's height.
    Q_UNUSED(object);
    Q_UNUSED(column);
    return QString();
}

void BaseEditSheetListContentSubView::configureControl(BaseEditSheetListControl* control, const QVariant& object,
                                                       qint64 column)
{
    Q_UNUSED(control);
    Q_UNUSED(object);
    Q_UNUSED(column);
}

void BaseEditSheetListContentSubView::reconfigureControl(BaseEditSheetListControl* control, const QVariant& object,
                                                         qint64 column)
{
    Q_UNUSED(control);
    Q_UNUSED(object);
    Q_UNUSED(column);
}

qint64 BaseEditSheetListContentSubView::heightOfRowWithRepresentedObject(const QVariant& object, qint64 width) const
{
    // An override that answers a fixed height spares the measuring of text. Layout and the total
    // height both go through this method, so they stay in agreement.
    return minimumRequiredHeightForRowWithRepresentedObject(object, width);
}

float BaseEditSheetListContentSubView::columnWidthPercentageOfColumn(qint64 column, qint64 tableWidth) const
{
    Q_UNUSED(column);
    Q_UNUSED(tableWidth);
    // Shares are not normalised. The default suits two columns: of 360 points each gets 180, while
    // three columns would take 540.
    return 0.5f;
}

QVariant BaseEditSheetListContentSubView::valueForRowWithRepresentedObject(const QVariant& object, qint64 column) const
{
    Q_UNUSED(object);
    Q_UNUSED(column);
    return QVariant();
}

QVariant BaseEditSheetListContentSubView::sortingValueForRowWithRepresentedObject(const QVariant& object,
                                                                                  qint64 column) const
{
    // To be overridden where the shown value sorts badly, for example a formatted number that
    // would compare as text.
    return valueForRowWithRepresentedObject(object, column);
}

void BaseEditSheetListContentSubView::setValueOfRowWithRepresentedObject(const QVariant& value,
                                                                         const QVariant& object, qint64 column)
{
    // The base drops the edit. An override writes it to the data and starts the reload if one is
    // needed, since the calling row does not reload.
    Q_UNUSED(value);
    Q_UNUSED(object);
    Q_UNUSED(column);
}

bool BaseEditSheetListContentSubView::sortingEnabledForColumn(qint64 column) const
{
    // One row with a comparable value is enough. A list without rows has none, so clicks on its
    // headers would do nothing.
    return std::any_of(rowViews_.cbegin(), rowViews_.cend(), [this, column](const auto* row) {
        return BaseEditSheetListContentSubViewDetail::isComparable(
            sortingValueForRowWithRepresentedObject(row->representedObject(), column));
    });
}

QString BaseEditSheetListContentSubView::keyForSavingSortOrderInUserDefaults() const
{
    // Lists that answer the same class name share one stored order. For a class named Foo the keys
    // are Foo_sorting_sortColumnIndex and Foo_sorting_sortAscending.
    return className() + QStringLiteral("_sorting");
}

QList<Platform::View*> BaseEditSheetListContentSubView::buttonsForRowWithRepresentedObject(const QVariant& object)
{
    // Asked for when a row's cells are made. The views must be new ones, because the row takes
    // them over and deletes them.
    Q_UNUSED(object);
    return {};
}

// --- Reloading ----------------------------------------------------------------------

void BaseEditSheetListContentSubView::reloadData()
{
    // Rows and values come first, since layoutRows measures what rebuild has just read. As long as
    // the list has no place in a page, layoutRows merely notes that a layout is due.
    rebuild();
    layoutRows();
    setNeedsDisplay(true);
}

void BaseEditSheetListContentSubView::delayedReloadData()
{
    // Requests made during the wait are folded into the pending one and do not push it back, so a
    // steady stream of changes cannot postpone the reload for ever.
    if (willCallDelayedReloadData_) return;
    willCallDelayedReloadData_ = true;
    // The name identifies the request; contentSubViewWillBeRemoved cancels it by the same string.
    Platform::RunLoop::main().performAfterDelay(this, QStringLiteral("delayedReloadData"), delayedReloadDelay,
                                                [this] { innerDelayedReloadData(); });
}

void BaseEditSheetListContentSubView::innerDelayedReloadData()
{
    // Cleared before the reload, so that a request arising during it schedules another one instead
    // of being lost.
    willCallDelayedReloadData_ = false;
    reloadData();
}

void BaseEditSheetListContentSubView::rebuild()
{
    const qint64 oldNumberOfRows = numberOfRows_;
    // A negative answer counts as no rows.
    numberOfRows_ = std::max<qint64>(0, numberOfRows());
    const qint64 columns = std::max<qint64>(0, numberOfColumns());
    // The controls of a row are made per column, so another number of columns makes the existing
    // rows useless and they are built anew. The stored count is updated first because the header
    // code reads it.
    if (columns != numberOfColums_) {
        numberOfColums_ = columns;
        flushAllRows();
        if (numberOfRows_ > 0)
            rebuildHeaders();
        else
            removeHeaders();
    } else if (oldNumberOfRows > 0 && numberOfRows_ == 0) {
        // Headers exist only while there are rows: they go with the last row and come back with
        // the first.
        removeHeaders();
    } else if (oldNumberOfRows == 0 && numberOfRows_ > 0) {
        rebuildHeaders();
    }

    // Rows are matched by key, not by position. If the objects were A, B, C and are now B, C, D,
    // then B and C keep their views with cells and frames, D gets a new view and A is removed.
    QSet<BaseEditSheetListContentSubViewRowView*> found;
    for (qint64 index = 0; index < numberOfRows_; ++index) {
        BaseEditSheetListContentSubViewRowView* row = findOrCreateRowForRepresentedObject(representedObjectForRow(index));
        row->reloadValues();
        found.insert(row);
    }
    // A copy, because removeRow takes entries out of rowViews_ during the loop.
    const QList<BaseEditSheetListContentSubViewRowView*> rows = rowViews_;
    for (BaseEditSheetListContentSubViewRowView* row : rows)
        if (!found.contains(row)) removeRow(row);

    updateNextKeyViews();
    setPlaceholderText(numberOfRows_ > 0 ? QString() : placeholderStringForEmptyList());
}

QString BaseEditSheetListContentSubView::rowKeyForRepresentedObject(const QVariant& object)
{
    // The prefix keeps kinds apart: the string 5 becomes s:5 and the int 5 becomes v:int:5. For
    // plain values the string form tells the rows apart, so it has to differ between them.
    if (!object.isValid()) return QStringLiteral("none");
    if (object.metaType().id() == QMetaType::QString) return QStringLiteral("s:") + object.toString();
    // Model objects are keyed by address. Changed properties leave the row in place, and two
    // objects with equal contents still get two rows.
    if (const Platform::Object* model = Platform::objectFromVariant(object))
        return QStringLiteral("o:") + QString::number(quintptr(model), 16);
    if (object.metaType().flags() & QMetaType::PointerToQObject)
        return QStringLiteral("q:") + QString::number(quintptr(object.value<QObject*>()), 16);
    // Plain values have no identity; they are keyed by type and value.
    return QStringLiteral("v:") + QString::fromLatin1(object.typeName()) + QLatin1Char(':') + object.toString();
}

QVariant BaseEditSheetListContentSubView::rowObjectOfSender(QObject* sender)
{
    // Finds the object of the row to which the sender of an action belongs. A cell is asked
    // through its row view, the others through what was stored in them; a sender of another kind
    // gives an invalid value.
    if (auto* item = qobject_cast<Platform::MenuItem*>(sender)) return item->representedObject();
    if (auto* control = qobject_cast<BaseEditSheetListControl*>(sender))
        return control->rowView() ? control->rowView()->representedObject() : QVariant();
    if (auto* button = qobject_cast<ImagePopUpButton*>(sender)) return button->userData();
    if (auto* floating = qobject_cast<BaseFloatingWidget*>(sender)) return floating->userData();
    return QVariant();
}

BaseEditSheetListContentSubViewRowView*
BaseEditSheetListContentSubView::findOrCreateRowForRepresentedObject(const QVariant& object)
{
    const QString key = rowKeyForRepresentedObject(object);
    // A key that occurs twice in the data leads to the same view, so there can be fewer row views
    // than numberOfRows_ says.
    if (BaseEditSheetListContentSubViewRowView* row = representedObjectToRowViewMap_.value(key)) return row;
    // The cells come when the row comes in sight (makeCellsOfRowsInSight).
    auto* row = new BaseEditSheetListContentSubViewRowView(this, object);
    row->setIsNewlyAddedRow(true);
    rowViews_.append(row);
    representedObjectToRowViewMap_.insert(key, row);
    // Rows added after the first layout fade in. The animation timer raises the opacity, or
    // makeCellsOfRowsInSight sets it at once for a row that has not been shown yet.
    if (!isFirstLayout_) row->setAlphaValue(0);
    return row;
}

void BaseEditSheetListContentSubView::flushAllRows()
{
    while (!rowViews_.isEmpty()) removeRow(rowViews_.last());
    qDeleteAll(measuringCells_);
    measuringCells_.clear();
}

void BaseEditSheetListContentSubView::removeRow(BaseEditSheetListContentSubViewRowView* row)
{
    // Has to come before the row leaves its superview, because an editor that ends through the
    // removal would otherwise report its value.
    row->rowWillBeRemoved();
    // Noted now, since the next line clears the superview and the way of deleting depends on it.
    const bool wasShown = row->superview() != nullptr;
    row->removeFromSuperview();
    rowViews_.removeOne(row);
    const QString key = rowKeyForRepresentedObject(row->representedObject());
    // The entry is removed only if it still points to this row, so that another row registered
    // under the key stays findable.
    if (representedObjectToRowViewMap_.value(key) == row) representedObjectToRowViewMap_.remove(key);
    row->rowHasBeenRemoved();
    // A cell of the row may be what called into the reload (its editor ending).
    if (wasShown)
        row->deleteLater();
    else
        delete row;
}

BaseEditSheetListContentSubViewRowView*
BaseEditSheetListContentSubView::findRowForRepresentedObject(const QVariant& object) const
{
    // An invalid object finds no row, even if one was made for it under the key none; its measured
    // height is therefore 0.
    if (!object.isValid()) return nullptr;
    return representedObjectToRowViewMap_.value(rowKeyForRepresentedObject(object));
}

QList<BaseEditSheetListContentSubViewRowView*> BaseEditSheetListContentSubView::sortedRowViews() const
{
    // A stored column the list no longer has (settings outlive list shapes)
    // leaves the rows unsorted rather than asking for a column that is gone.
    if (sortColumnIndex_ < 0 || sortColumnIndex_ >= numberOfColums_) return rowViews_;
    // The sorting values are fetched once per row before sorting, so the comparisons do not go
    // back to the data source.
    QList<std::pair<QVariant, BaseEditSheetListContentSubViewRowView*>> keyed;
    keyed.reserve(rowViews_.size());
    for (BaseEditSheetListContentSubViewRowView* row : rowViews_) keyed.append({row->sortingValue(), row});
    const bool ascending = sortAscending_;
    // Rows that compare equal keep the order of rowViews_, which is the order in which they were
    // created and not necessarily that of the data source. Layout, drawing and the key view chain
    // all sort through this method and so agree on the order.
    std::stable_sort(keyed.begin(), keyed.end(), [ascending](const auto& a, const auto& b) {
        return BaseEditSheetListContentSubViewDetail::compareSortingValues(a.first, b.first, ascending) < 0;
    });
    QList<BaseEditSheetListContentSubViewRowView*> rows;
    rows.reserve(keyed.size());
    for (const auto& entry : std::as_const(keyed)) rows.append(entry.second);
    return rows;
}

void BaseEditSheetListContentSubView::setAllRowsToNewRows()
{
    // The mark only tells the next layout to let shown rows glide from where they are; their cells
    // and opacity are not touched.
    for (BaseEditSheetListContentSubViewRowView* row : std::as_const(rowViews_)) row->setIsNewlyAddedRow(true);
}

void BaseEditSheetListContentSubView::updateNextKeyViews()
{
    QWidget* previous = nullptr;
    for (BaseEditSheetListContentSubViewRowView* row : sortedRowViews()) {
        // Rows without cells are passed over, since controls() would make them. The chain is
        // linked again whenever cells have been made.
        if (!row->cellsAreMade()) continue;
        for (BaseEditSheetListControl* control : row->controls()) {
            QWidget* keyView = control ? control->keyView() : nullptr;
            if (!keyView) continue;
            // Links forwards across empty cells and row ends; the last view is not tied back to
            // the first here.
            if (previous) Platform::setNextKeyView(previous, keyView);
            previous = keyView;
        }
    }
}

// --- Sorting ------------------------------------------------------------------------

void BaseEditSheetListContentSubView::sortByColumn(qint64 column, bool ascending)
{
    if (column == sortColumnIndex_ && ascending == sortAscending_) return;
    sortColumnIndex_ = column;
    sortAscending_ = ascending;
    // Before the reload, because its layout reads the marks to choose between gliding and jumping.
    setAllRowsToNewRows();
    reloadData();
    // A reload with the same columns keeps the header views, so they have to be repainted for the
    // new order.
    updateHeaders();
    // A column of −1 means unsorted and is not saved, so an order stored earlier applies again
    // when the list is next set up.
    if (column == -1) return;
    Platform::UserDefaults* defaults = Platform::UserDefaults::standardUserDefaults();
    const QString prefix = keyForSavingSortOrderInUserDefaults();
    defaults->setInteger(column, prefix + QStringLiteral("_sortColumnIndex"));
    defaults->setBool(ascending, prefix + QStringLiteral("_sortAscending"));
}

void BaseEditSheetListContentSubView::headerViewHasBeenClicked(BaseEditSheetListHeaderView* header)
{
    // Columns without a header hold a null entry, so the position found here is the column.
    const qint64 column = headerViews_.indexOf(header);
    if (column < 0 || !sortingEnabledForColumn(column)) return;
    // With column 0 sorted, a click on column 2 sorts by it ascending, the next click there makes
    // it descending and a third ascending again.
    if (column == sortColumnIndex_)
        sortByColumn(column, !sortAscending_);
    else
        sortByColumn(column, true);
}

// --- Headers ------------------------------------------------------------------------

void BaseEditSheetListContentSubView::rebuildHeaders()
{
    removeHeaders();
    if (!shouldShowHeaders() || numberOfColums_ < 1) return;
    for (qint64 column = 0; column < numberOfColums_; ++column) {
        BaseEditSheetListHeaderView* header = nullptr;
        const QString title = headerTitleForColumn(column);
        if (!title.isNull()) {
            auto* text = new EditSheetListTextHeaderView(this);
            text->setHeaderText(title);
            header = text;
        } else {
            const QImage image = headerImageForColumn(column);
            if (!image.isNull()) {
                auto* picture = new EditSheetListImageHeaderView(this);
                picture->setHeaderImage(image);
                header = picture;
            }
        }
        // Appended even when null, to keep the index equal to the column for clicks and layout.
        headerViews_.append(header);
        if (!header) continue;
        header->setColumnIndex(column);
        addSubview(header);
    }
}

void BaseEditSheetListContentSubView::removeHeaders()
{
    for (BaseEditSheetListHeaderView* header : std::as_const(headerViews_)) {
        if (!header) continue;
        header->removeFromSuperview();
        // Deferred, because the click that started the reload may still be running in this header.
        header->deleteLater();
    }
    headerViews_.clear();
}

void BaseEditSheetListContentSubView::updateHeaders()
{
    for (BaseEditSheetListHeaderView* header : std::as_const(headerViews_))
        if (header) header->update();
}

void BaseEditSheetListContentSubView::layoutHeaders()
{
    const QRectF content = rectForContent();
    const QList<qint64> widths = columnWidthsForWidth(qint64(content.width()));
    qreal x = content.x();
    for (qsizetype column = 0; column < headerViews_.size() && column < widths.size(); ++column) {
        const qreal width = qreal(widths.at(column));
        if (BaseEditSheetListHeaderView* header = headerViews_.at(column))
            header->setFrame(QRectF(x, content.y(), width, qreal(headerHeight)));
        // A column without a header still takes its width, so the next header stands over its own
        // cells.
        x += width;
    }
}

QList<qint64> BaseEditSheetListContentSubView::columnWidthsForWidth(qint64 width) const
{
    // Columns share what the row buttons leave: a width of 400 with 40 reserved gives 90 and 270
    // for shares of 0.25 and 0.75. Each column is rounded by itself, so the sum can be off a
    // little: two halves of 101 become 51 and 51.
    const qint64 tableWidth = width - spaceForRowButtonsAtRight();
    QList<qint64> widths;
    widths.reserve(numberOfColums_);
    for (qint64 column = 0; column < numberOfColums_; ++column)
        widths.append(qint64(std::roundf(columnWidthPercentageOfColumn(column, tableWidth) * float(tableWidth))));
    return widths;
}

// --- Heights and layout -----------------------------------------------------------------

qint64 BaseEditSheetListContentSubView::minimumRequiredHeightForRowWithRepresentedObject(const QVariant& object,
                                                                                       qint64 width) const
{
    const BaseEditSheetListContentSubViewRowView* row = findRowForRepresentedObject(object);
    // An object without a row view measures 0, so rebuild has to have run before heights are asked
    // for.
    return row ? row->minimumRequiredHeightForWidth(float(width)) : 0;
}

qint64 BaseEditSheetListContentSubView::requiredHeightForRowsForWidth(qint64 width) const
{
    qint64 height = 0;
    // The 2 extra points are one above and one below the row, where the separators go; three rows
    // of 20 need 66. layoutRows and drawRect step by the same amount and have to be changed
    // together with this.
    for (const BaseEditSheetListContentSubViewRowView* row : rowViews_)
        height += heightOfRowWithRepresentedObject(row->representedObject(), width) + 2;
    return height;
}

qint64 BaseEditSheetListContentSubView::requiredHeightForWidth(qint64 width) const
{
    const qint64 titled = BaseEditSheetTitledContentSubView::requiredHeightForWidth(width);
    // An empty list needs just the titled part, as it has neither rows nor headers.
    if (numberOfRows_ == 0) return titled;
    return titled + requiredHeightForRowsForWidth(qint64(BaseEditSheetTitledContentSubView::widthForBoundsWidth(width)))
        + requiredHeightForHeaders();
}

void BaseEditSheetListContentSubView::buildContentViews()
{
    BaseEditSheetTitledContentSubView::buildContentViews();
}

void BaseEditSheetListContentSubView::layoutContentViews()
{
    BaseEditSheetTitledContentSubView::layoutContentViews();
    layoutRows();
}

void BaseEditSheetListContentSubView::layoutRows()
{
    // A page still being made has no width yet: measuring its rows would be
    // undone by its first layout.
    if (!isPlaced()) {
        // visibleAreaDidChange makes up for the postponed layout.
        rowsWaitForPlacing_ = true;
        return;
    }
    rowsWaitForPlacing_ = false;
    const QRectF content = rectForContent();
    const std::optional<QRectF> sight = rectInSight();
    using BaseEditSheetListContentSubViewDetail::intersectsVertically;
    // Counted from the top of the content, below the headers. With headers of 20 and rows of 18,
    // the targets start at 21 and 41 from the top.
    qint64 y = requiredHeightForHeaders();
    for (BaseEditSheetListContentSubViewRowView* row : sortedRowViews()) {
        const qint64 height = heightOfRowWithRepresentedObject(row->representedObject(), qint64(content.width()));
        const QRectF target = Platform::Drawing::integralRect(
            QRectF(content.x(), content.y() + qreal(y) + 1, content.width(), qreal(height)));
        // Stored for rows out of sight too; makeCellsOfRowsInSight later decides by it whether a
        // row has come into view and where to put it.
        row->setTargetAnimationFrame(target);
        y += height + 2;
        // A row never shown joins the list when it comes in sight, where it
        // appears without sliding in.
        if (!row->superview() && !(sight && intersectsVertically(*sight, target))) {
            row->setIsNewlyAddedRow(false);
            continue;
        }
        bool moved = false;
        const QRectF frame = row->frame();
        // Unmarked rows, and all rows in the first layout, go straight to their place. The others
        // keep their position here and are moved by the timer.
        if (!row->isNewlyAddedRow() || isFirstLayout_) {
            if (frame != target) {
                row->setFrame(target);
                moved = true;
            }
        } else if (frame.size() != target.size()) {
            // A new or re-sorted row takes its size at once and glides to its place.
            row->setFrame(Platform::Drawing::integralRect(QRectF(frame.topLeft(), target.size())));
            moved = true;
        }
        // A row that still has to glide keeps its mark, so another layout in the meantime gives it
        // a new target instead of making it jump.
        if (row->frame() == target) row->setIsNewlyAddedRow(false);
        if (!row->superview()) {
            addSubview(row);
            if (!isFirstLayout_ && row->isNewlyAddedRow()) {
                // One row width left of its line, from where it slides in.
                const QRectF current = row->frame();
                // A row not shown before stands at x 0, so with a width of 300 it starts at −300,
                // already at the height of its line, and moves in horizontally.
                const QRectF start = Platform::Drawing::integralRect(
                    QRectF(current.x() - current.width(), target.y(), current.width(), current.height()));
                if (start != current) {
                    row->setFrame(start);
                    moved = true;
                }
            }
        }
        // Follows the change of frame, because the cells are not resized along with the row. A
        // gliding row already has its final size, so its cells need no further layout on the way.
        row->layoutControls();
        if (moved) row->setNeedsDisplay(true);
    }
    isFirstLayout_ = false;
    // The page is told only when the total differs. The new value is stored first, since the page
    // may answer by laying this list out again, which must then find nothing changed.
    if (y != previousHeightForAllRows_) {
        previousHeightForAllRows_ = y;
        requiredHeightDidChange();
    }
    layoutHeaders();
    startRowAnimationsIfNecessary();
    // Comes last because it relies on the target frames set above. It may call layoutRows once
    // more if real cells turn out to have another height.
    makeCellsOfRowsInSight();
}

// --- Rows in sight --------------------------------------------------------------------

bool BaseEditSheetListContentSubView::isPlaced() const
{
    // The page decides if there is one. A list used without a page counts as placed inside a
    // scroll view, or when its topmost view has a parent widget.
    if (const EditSheetViewContentView* page = editSheetViewContentView()) return page->hasLaidOutContentSubViews();
    if (enclosingScrollView()) return true;
    const Platform::View* top = this;
    while (top->superview()) top = top->superview();
    return top->parentWidget() != nullptr;
}

std::optional<QRectF> BaseEditSheetListContentSubView::rectInSight() const
{
    const Platform::ScrollView* scrollView = enclosingScrollView();
    // Without a scroll view the list's whole area counts as visible.
    if (!scrollView) {
        if (!isPlaced()) return std::nullopt;   // a page still being made
        return bounds();
    }
    const Platform::View* document = scrollView->documentView();
    const QRectF visible = scrollView->documentVisibleRect();
    // Nothing can be said about the visible rows yet; the callers then make no cells, and
    // visibleAreaDidChange tries again.
    if (!document || visible.isEmpty()) return std::nullopt;
    const QRectF area = convertRectFromView(visible, document);
    // Half a screen either way: the rows a scroll step uncovers are ready.
    const qreal margin = area.height() / 2;
    // With 400 points in view starting at 1000, the range runs from 800 to 1600.
    return area.adjusted(0, -margin, 0, margin);
}

void BaseEditSheetListContentSubView::makeCellsOfRowsInSight()
{
    using BaseEditSheetListContentSubViewDetail::intersectsVertically;
    // Adding rows and making cells can change the visible area and lead back here while rowViews_
    // is being walked.
    if (makingCellsOfRowsInSight_) return;
    const std::optional<QRectF> sight = rectInSight();
    if (!sight) return;
    makingCellsOfRowsInSight_ = true;
    bool made = false;
    bool heightChanged = false;
    const qint64 width = qint64(rectForContent().width());
    for (BaseEditSheetListContentSubViewRowView* row : std::as_const(rowViews_)) {
        if ((row->superview() && row->cellsAreMade()) || row->rowIsAboutToBeRemoved()) continue;
        // For a shown row the range covers both where it is and where it is going, so its cells
        // are ready along the glide. A row not yet shown has only its target.
        const QRectF frame =
            row->superview() ? row->frame().united(row->targetAnimationFrame()) : row->targetAnimationFrame();
        if (!intersectsVertically(*sight, frame)) continue;
        // Taken before the cells are made, as the height to compare with afterwards.
        const qint64 measured = heightOfRowWithRepresentedObject(row->representedObject(), width);
        if (!row->superview()) {
            // Never shown: it appears at its place, whatever it missed.
            row->setFrame(row->targetAnimationFrame());
            row->setIsNewlyAddedRow(false);
            row->setAlphaValue(1);
            addSubview(row);
        }
        // Cells can exist on a row that was not shown, since controls() makes them on request.
        if (row->cellsAreMade())
            row->layoutControls();   // made while away, in no frame
        else
            row->makeCells();
        made = true;
        if (heightOfRowWithRepresentedObject(row->representedObject(), width) != measured) heightChanged = true;
    }
    // Cleared before layoutRows can run below, because that ends by calling this method again. The
    // repetition comes to an end, as rows that have their cells are skipped.
    makingCellsOfRowsInSight_ = false;
    if (!made) return;
    // The new cells have to join the Tab order, which passed over their rows so far.
    updateNextKeyViews();
    // The stand-in measured otherwise than the real cells: lay out anew.
    if (heightChanged) layoutRows();
}

qint64 BaseEditSheetListContentSubView::measuredHeightOfCellsOfRow(const QVariant& object, const QVariantList& values,
                                                                   const QList<qint64>& widths) const
{
    auto* self = const_cast<BaseEditSheetListContentSubView*>(this);
    qint64 height = 0;
    for (qsizetype column = 0; column < values.size() && column < widths.size(); ++column) {
        const QString className = controlClassForRowWithRepresentedObject(object, column);
        if (className.isEmpty()) continue;
        const QString key = QString::number(column) + QLatin1Char(':') + className;
        BaseEditSheetListControl* cell = measuringCells_.value(key);
        if (!cell) {
            const auto* classObject = Platform::ClassRegistry::shared().classNamed<BaseEditSheetListControlClass>(className);
            if (!classObject) continue;
            // Made without a row, it reports nothing and is never shown.
            cell = classObject->createWithRowView(nullptr);
            if (!cell) continue;
            measuringCells_.insert(key, cell);
            // Done once, with the object that happened to need the cell first. The differences
            // between objects are left to reconfigureControl, which runs for each measurement.
            self->configureControl(cell, object, column);
        }
        self->reconfigureControl(cell, object, column);
        cell->setValue(values.at(column));
        height = std::max(height, cell->minimumRequiredHeightForWidth(widths.at(column)));
    }
    return height;
}

void BaseEditSheetListContentSubView::visibleAreaDidChange()
{
    // Placed at last, in a frame that may not have changed since.
    if (rowsWaitForPlacing_) {
        layoutRows();
        // layoutRows has already made the cells in sight, or the list is still not placed and the
        // layout remains due.
        return;
    }
    makeCellsOfRowsInSight();
}

// --- Animation ----------------------------------------------------------------------

bool BaseEditSheetListContentSubView::allRowAnimationsDone() const
{
    // A row never shown has nothing to glide: it appears at its place.
    return std::all_of(rowViews_.cbegin(), rowViews_.cend(), [](const auto* row) {
        // An exact comparison works here because the timer puts a row precisely on its target once
        // it is close. The opacity counts too, so a row that has arrived may still be fading in.
        return !row->superview() || (row->frame() == row->targetAnimationFrame() && row->alphaValue() >= 1);
    });
}

void BaseEditSheetListContentSubView::startRowAnimationsIfNecessary()
{
    if (allRowAnimationsDone()) return;
    // A running timer is kept and simply heads for the new targets. The common mode lets it fire
    // during event tracking as well.
    if (!rowAnimationsTimer_) {
        rowAnimationsTimer_ = Platform::RunLoop::main().scheduleTimer(
            this, rowAnimationInterval, true, [this](Platform::Timer&) { rowAnimationTimerFired(); },
            Platform::RunLoopMode::Common);
    }
    for (BaseEditSheetListContentSubViewRowView* row : std::as_const(rowViews_)) row->prepareControlsForAnimation();
}

void BaseEditSheetListContentSubView::rowAnimationTimerFired()
{
    using BaseEditSheetListContentSubViewDetail::stepTowards;
    const double now = Platform::RunLoop::main().now();
    // The first firing has no predecessor, so dt is 0 and nothing moves; it just starts the clock.
    // Later steps follow the time really elapsed, so a late firing makes a larger step.
    const double dt = rowAnimationsTimerLastFireDate_ ? now - *rowAnimationsTimerLastFireDate_ : 0.0;
    rowAnimationsTimerLastFireDate_ = now;
    for (BaseEditSheetListContentSubViewRowView* row : std::as_const(rowViews_)) {
        if (!row->superview()) continue;
        const QRectF frame = row->frame();
        const QRectF target = row->targetAnimationFrame();
        if (frame != target) {
            const QRectF next(stepTowards(frame.x(), target.x(), dt), stepTowards(frame.y(), target.y(), dt),
                              stepTowards(frame.width(), target.width(), dt),
                              stepTowards(frame.height(), target.height(), dt));
            // Steps shrink with the distance and would only creep up on the target, so the row is
            // set there once the four differences add up to 1.5 or less. At steps of 0.02 seconds
            // a distance of 100 shrinks by a fifth each time and is closed at the 19th.
            const float remaining = float(std::abs(target.x() - next.x())) + float(std::abs(target.y() - next.y()))
                + float(std::abs(target.width() - next.width())) + float(std::abs(target.height() - next.height()));
            row->setFrame(remaining <= 1.5f ? target : next);
        }
        // Opacity grows by the elapsed seconds, so a full fade takes about one second and can
        // outlast the glide.
        if (row->alphaValue() < 1) row->setAlphaValue(std::min<qreal>(1, row->alphaValue() + dt));
    }
    // Comes before the test for the end, because it can lay the rows out again and so give them
    // new targets.
    makeCellsOfRowsInSight();
    if (!allRowAnimationsDone()) return;
    for (BaseEditSheetListContentSubViewRowView* row : std::as_const(rowViews_)) row->unprepareControlsForAnimation();
    assignAllRowFramesToTargetFrames();
    stopRowAnimations();
}

void BaseEditSheetListContentSubView::assignAllRowFramesToTargetFrames()
{
    for (BaseEditSheetListContentSubViewRowView* row : std::as_const(rowViews_)) {
        // Rows not shown keep whatever frame they have; they are put in place when they come into
        // view.
        if (!row->superview()) continue;
        if (row->frame() != row->targetAnimationFrame()) row->setFrame(row->targetAnimationFrame());
        if (row->alphaValue() < 1) row->setAlphaValue(1);
    }
}

void BaseEditSheetListContentSubView::stopRowAnimations()
{
    if (rowAnimationsTimer_) rowAnimationsTimer_->invalidate();
    rowAnimationsTimer_.reset();
    // Without this the idle time until the next animation would count as one step, and the rows
    // would jump to their targets.
    rowAnimationsTimerLastFireDate_.reset();
}

// --- Drawing and removal --------------------------------------------------------------

void BaseEditSheetListContentSubView::drawRect(const QRectF& dirtyRect)
{
    BaseEditSheetTitledContentSubView::drawRect(dirtyRect);
    if (numberOfRows_ == 0) return;
    const QRectF content = rectForContent();
    const qint64 tableWidth = qint64(content.width()) - spaceForRowButtonsAtRight();
    Platform::Colors::setStroke(Platform::Colors::colorWithCalibratedWhite(0.9, 1));

    // Starts where layoutRows starts and adds up heights, not positions. The separators therefore
    // stand at their final places while the rows are still gliding.
    qreal y = content.y() + qreal(requiredHeightForHeaders());
    bool first = true;
    for (const BaseEditSheetListContentSubViewRowView* row : sortedRowViews()) {
        if (y > dirtyRect.bottom() + 1) break;   // the lines below are not asked for
        // A line belongs to the top of its row. The first row gets one only to set it off from the
        // headers.
        if ((!first || shouldShowHeaders()) && y >= dirtyRect.top() - 1) {
            Platform::BezierPath line;
            // The half point centres a line of width 1 on a row of whole points, so it fills that
            // row and does not blur over two.
            line.moveToPoint(QPointF(content.x(), std::floor(y) + 0.5));
            line.lineToPoint(QPointF(content.x() + qreal(tableWidth), std::floor(y) + 0.5));
            line.setLineWidth(1);
            line.stroke();
        }
        first = false;
        y = std::floor(y) + (row->superview() ? row->frame() : row->targetAnimationFrame()).height() + 2;
    }

    const QList<qint64> widths = columnWidthsForWidth(qint64(content.width()));
    qreal x = std::trunc(content.x());
    // Draws between columns and not after the last one. With the content at 10 and columns of 90
    // and 270 there is one line, at 100.5.
    for (qsizetype column = 0; column + 1 < widths.size(); ++column) {
        x += qreal(widths.at(column));
        Platform::BezierPath line;
        line.moveToPoint(QPointF(x + 0.5, content.y()));
        line.lineToPoint(QPointF(x + 0.5, content.y() + content.height()));
        line.setLineWidth(1);
        line.stroke();
    }
}

void BaseEditSheetListContentSubView::contentSubViewWillBeRemoved()
{
    stopRowAnimations();
    // The pending reload calls back into this list, so it must not fire after the removal. The
    // name has to match the one used in delayedReloadData.
    Platform::RunLoop::main().cancelPreviousPerformRequests(this, QStringLiteral("delayedReloadData"));
    // If this stayed set, delayedReloadData would go on waiting for the cancelled request and
    // refuse later ones.
    willCallDelayedReloadData_ = false;
    BaseEditSheetTitledContentSubView::contentSubViewWillBeRemoved();
}

#include "moc_BaseEditSheetListContentSubView.cpp"
