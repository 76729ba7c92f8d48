#pragma once

#include "Classes/EditSheet/BaseEditSheetContentSubView.h"
#include "Classes/EditSheet/BaseEditSheetListControl.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QString>
#include <QVariant>

#include <memory>
#include <optional>

namespace Platform {
class Timer;
} // namespace Platform

class BaseEditSheetListContentSubView;
class BaseEditSheetListHeaderView;

// One row of a list section: one cell per column and the hover buttons at
// its right end. The row's represented object, cells and buttons are fixed
// for its life; reloads only re-set the cells' values. Flipped, not opaque,
// lays its cells out itself.
//
// A row makes its cells and buttons when it first comes in sight (or when
// they are first asked for): a person with hundreds of events costs widgets
// only for the rows on screen. Until then it keeps the values its cells
// will show, and the list measures them on a stand-in cell.
class BaseEditSheetListContentSubViewRowView : public Platform::View {
    Q_OBJECT
public:
    BaseEditSheetListContentSubViewRowView(BaseEditSheetListContentSubView* list, const QVariant& representedObject);
    ~BaseEditSheetListContentSubViewRowView() override;

    BaseEditSheetListContentSubView* listContentSubView() const { return list_; }
    const QVariant& representedObject() const { return representedObject_; }
    // One entry per column: the cell, or null for a column without one.
    // Asking makes the cells if they are not made yet.
    const QList<BaseEditSheetListControl*>& controls() const;
    bool cellsAreMade() const { return cellsAreMade_; }
    // Makes the cells and buttons (once), sets their values and lays them
    // out in the row's frame.
    void makeCells();

    // The hover buttons, owned by the row (made with the cells): setButtons
    // deletes the previous ones and adds the new ones transparent.
    const QList<Platform::View*>& buttons() const;
    void setButtons(const QList<Platform::View*>& buttons);
    void layoutButtons();
    void revealButtons();
    void hideButtons();
    bool buttonsRevealed() const { return buttonsRevealed_; }

    QRectF targetAnimationFrame() const { return targetAnimationFrame_; }
    void setTargetAnimationFrame(const QRectF& frame) { targetAnimationFrame_ = frame; }
    bool isNewlyAddedRow() const { return isNewlyAddedRow_; }
    void setIsNewlyAddedRow(bool flag) { isNewlyAddedRow_ = flag; }

    // A cell's user edit: hands the cell's value to the list's
    // setValueOfRowWithRepresentedObject, unless the row is being removed.
    void controlDidChangeValue(BaseEditSheetListControl* control);
    // Reconfigures every cell, then sets its value from the list; a row
    // without cells only keeps the values.
    void reloadValues();
    // Cells side by side by the list's column fractions; then the buttons.
    void layoutControls();
    // The tallest cell's need at width (0 without cells).
    qint64 minimumRequiredHeightForWidth(float width) const;
    void prepareControlsForAnimation();
    void unprepareControlsForAnimation();
    bool controlsPreparedForAnimation() const { return controlsPreparedForAnimation_; }
    void rowWillBeRemoved();
    virtual void rowHasBeenRemoved() {}
    bool rowIsAboutToBeRemoved() const { return rowIsAboutToBeRemoved_; }
    // The list's sorting value of this row in the sort column.
    QVariant sortingValue() const;

    bool isFlipped() const override { return true; }
    bool isOpaque() const override { return false; }
    void updateTrackingAreas() override;
    void mouseEntered(const Platform::Event& event) override;
    void mouseExited(const Platform::Event& event) override;
    // A double click reaches the list; single clicks are ignored.
    void mouseDown(const Platform::Event& event) override;

private:
    BaseEditSheetListContentSubView* list_;
    QVariant representedObject_;
    void buildControls();
    QList<BaseEditSheetListControl*> controls_;
    QList<Platform::View*> buttons_;
    bool cellsAreMade_ = false;
    // The values of the cells not made yet, for measuring.
    QVariantList pendingValues_;
    QRectF targetAnimationFrame_;
    bool isNewlyAddedRow_ = false;
    bool controlsPreparedForAnimation_ = false;
    bool rowIsAboutToBeRemoved_ = false;
    // The last height measured, for that width and those cell values: a
    // reload re-measures only the rows whose values changed.
    mutable float measuredWidth_ = -1;
    mutable qint64 measuredHeight_ = 0;
    mutable QVariantList measuredValues_;
    bool buttonsRevealed_ = false;
    std::shared_ptr<Platform::TrackingArea> boundsTrackingArea_;
};

// A titled section showing a small table: one row per represented object,
// one cell per column, an optional header row whose clicks sort the rows, hover
// buttons at each row's right end, a placeholder text while empty, and rows
// that glide to new places and fade in.
//
// A subclass is the data source: it overrides the hooks below and stores the
// edits it is handed. It reloads (reloadData, or delayedReloadData to
// coalesce) when its model changes; the list never reloads by itself after an
// edit.
//
// Rows are keyed by their represented object: a string by its text (equal
// strings share one row, so placeholder rows use composed keys), any other
// object by identity (two equal but distinct objects are two rows). A reload
// keeps the rows whose keys remain, with their cells, and only re-sets the
// values; rows whose key disappeared are removed, new ones are created.
// Without a sort column the rows stay in creation order: a row created by a
// later reload goes to the end.
//
// The sort is kept in the user defaults under keyForSavingSortOrderInUserDefaults
// (the class name + "_sorting") followed by "_sortColumnIndex" and
// "_sortAscending"; it is read at initWithEditSheetView.
//
// After the first layout, new rows start transparent one row width left of
// their line, and moved rows glide, on a 0.025-second timer (common modes):
// each tick moves a frame by (target − value) × dt × 10 and raises alpha by
// dt. Main thread only.
class BaseEditSheetListContentSubView : public BaseEditSheetTitledContentSubView {
    Q_OBJECT
public:
    static constexpr double rowAnimationInterval = 0.025;
    static constexpr double delayedReloadDelay = 0.01;
    static constexpr qint64 headerHeight = 16;

    BaseEditSheetListContentSubView();
    ~BaseEditSheetListContentSubView() override;

    // Reads the stored sort, then initialises the titled section.
    void initWithEditSheetView(EditSheetView* editSheetView, EditSheetViewContentView* contentView) override;

    // --- Data source (overridden by subclasses) ------------------------------
    virtual qint64 numberOfRows() const { return 0; }
    virtual qint64 numberOfColumns() const { return 0; }
    virtual bool shouldShowHeaders() const { return true; }
    virtual QString headerTitleForColumn(qint64 column) const;       // null: none
    virtual QImage headerImageForColumn(qint64 column) const;        // null: none
    virtual QVariant representedObjectForRow(qint64 row) const;
    // A registered BaseEditSheetListControlClass name; empty: no cell.
    virtual QString controlClassForRowWithRepresentedObject(const QVariant& object, qint64 column) const;
    // Once, right after the cell is made.
    virtual void configureControl(BaseEditSheetListControl* control, const QVariant& object, qint64 column);
    // At every reload of the row, before the value is set.
    virtual void reconfigureControl(BaseEditSheetListControl* control, const QVariant& object, qint64 column);
    // Default: minimumRequiredHeightForRowWithRepresentedObject.
    virtual qint64 heightOfRowWithRepresentedObject(const QVariant& object, qint64 width) const;
    // The share of the table width (content width less the row-button space);
    // used as given, never normalised. Default 0.5.
    virtual float columnWidthPercentageOfColumn(qint64 column, qint64 tableWidth) const;
    virtual QVariant valueForRowWithRepresentedObject(const QVariant& object, qint64 column) const;
    // Default: the cell's value.
    virtual QVariant sortingValueForRowWithRepresentedObject(const QVariant& object, qint64 column) const;
    // A user edit of a cell; the subclass stores it. Default: ignored.
    virtual void setValueOfRowWithRepresentedObject(const QVariant& value, const QVariant& object, qint64 column);
    // Default: some row's sorting value in the column can be compared; false
    // without rows.
    virtual bool sortingEnabledForColumn(qint64 column) const;
    virtual qint64 initialSortingColumn() const { return -1; }
    virtual bool initialSortAscending() const { return true; }
    virtual QString keyForSavingSortOrderInUserDefaults() const;
    virtual qint64 spaceForRowButtonsAtRight() const { return 0; }
    // New buttons, handed to the row (which owns them).
    virtual QList<Platform::View*> buttonsForRowWithRepresentedObject(const QVariant& object);
    virtual QString placeholderStringForEmptyList() const { return QString(); }
    virtual void rowWithRepresentedObjectHasBeenDoubleClicked(const QVariant& object) { Q_UNUSED(object); }

    // --- Reloading -------------------------------------------------------------
    // Rebuild, lay the rows out, redisplay.
    void reloadData();
    // One reloadData 0.01 seconds later; further calls meanwhile do nothing.
    void delayedReloadData();
    bool willCallDelayedReloadData() const { return willCallDelayedReloadData_; }

    // --- Sorting ---------------------------------------------------------------
    // Nothing when both equal the current ones; else re-sorts (rows glide),
    // and stores both unless column is −1.
    void sortByColumn(qint64 column, bool ascending);
    qint64 sortedByColumn() const { return sortColumnIndex_; }
    bool sortedAscending() const { return sortAscending_; }
    // The header's column: flips the direction of the sort column, sorts
    // another sortable column ascending; nothing for a column that cannot sort.
    void headerViewHasBeenClicked(BaseEditSheetListHeaderView* header);

    // --- Rows ------------------------------------------------------------------
    // The row of an object, or null (also for an invalid object).
    BaseEditSheetListContentSubViewRowView* findRowForRepresentedObject(const QVariant& object) const;
    // Creation order.
    const QList<BaseEditSheetListContentSubViewRowView*>& rowViews() const { return rowViews_; }
    // Display order: creation order without a sort column (or with a stored
    // one beyond the list's columns).
    QList<BaseEditSheetListContentSubViewRowView*> sortedRowViews() const;
    // One entry per column; null for a column without title and image.
    const QList<BaseEditSheetListHeaderView*>& headerViews() const { return headerViews_; }
    qint64 storedNumberOfRows() const { return numberOfRows_; }
    qint64 storedNumberOfColumns() const { return numberOfColums_; }
    // The row's minimum height at width; 0 when the object has no row.
    qint64 minimumRequiredHeightForRowWithRepresentedObject(const QVariant& object, qint64 width) const;
    qint64 requiredHeightForHeaders() const { return shouldShowHeaders() ? headerHeight : 0; }
    qint64 requiredHeightForRowsForWidth(qint64 width) const;
    // The width of each column for a row or header width (whole points).
    QList<qint64> columnWidthsForWidth(qint64 width) const;

    // --- Rows in sight -----------------------------------------------------------
    // The part of the list (bounds space) whose rows have their cells: the
    // enclosing scroll view's visible area and half of it above and below;
    // all of a list shown without scroll view; none of a list not placed yet.
    std::optional<QRectF> rectInSight() const;
    // Laid out by its page (or, without one, in a scroll view or a window):
    // not in a page still being made.
    bool isPlaced() const;
    // Makes the cells of the rows that came in sight; lays the rows out anew
    // when a row's measured height was not the one its cells need.
    void makeCellsOfRowsInSight();
    // The height of the cells of a row not made yet, for values, measured on
    // a stand-in cell per column and cell class. configureControl set the
    // stand-in up once, for another row: what makes one row's cell differ
    // from another's in the same column belongs in reconfigureControl.
    qint64 measuredHeightOfCellsOfRow(const QVariant& object, const QVariantList& values,
                                      const QList<qint64>& widths) const;
    // The row key of an object (text for strings, identity otherwise).
    static QString rowKeyForRepresentedObject(const QVariant& object);
    // The row a row action's sender stands for: a menu item's represented
    // object, a cell's row, a row button's or a floating widget's user data;
    // invalid for anything else.
    static QVariant rowObjectOfSender(QObject* sender);

    // --- Animation -------------------------------------------------------------
    bool allRowAnimationsDone() const;
    bool rowAnimationsRunning() const { return rowAnimationsTimer_ != nullptr; }
    void assignAllRowFramesToTargetFrames();
    bool isFirstLayout() const { return isFirstLayout_; }

    // --- Section -----------------------------------------------------------------
    void buildContentViews() override;
    void layoutContentViews() override;
    qint64 requiredHeightForWidth(qint64 width) const override;
    void drawRect(const QRectF& dirtyRect) override;
    void contentSubViewWillBeRemoved() override;
    void visibleAreaDidChange() override;

protected:
    void layoutRows();
    void layoutHeaders();

private:
    friend class BaseEditSheetListContentSubViewRowView;
    void rebuild();
    void rebuildHeaders();
    void removeHeaders();
    void updateHeaders();
    void flushAllRows();
    void removeRow(BaseEditSheetListContentSubViewRowView* row);
    BaseEditSheetListContentSubViewRowView* findOrCreateRowForRepresentedObject(const QVariant& object);
    void setAllRowsToNewRows();
    void updateNextKeyViews();
    void startRowAnimationsIfNecessary();
    void rowAnimationTimerFired();
    void stopRowAnimations();
    void innerDelayedReloadData();

    qint64 numberOfRows_ = 0;
    qint64 numberOfColums_ = 0;
    QList<BaseEditSheetListContentSubViewRowView*> rowViews_;
    QHash<QString, BaseEditSheetListContentSubViewRowView*> representedObjectToRowViewMap_;
    QList<BaseEditSheetListHeaderView*> headerViews_;
    qint64 sortColumnIndex_ = -1;
    bool sortAscending_ = true;
    bool isFirstLayout_ = true;
    qint64 previousHeightForAllRows_ = 0;
    bool willCallDelayedReloadData_ = false;
    std::shared_ptr<Platform::Timer> rowAnimationsTimer_;
    std::optional<double> rowAnimationsTimerLastFireDate_;
    // Stand-in cells for measuring rows without cells, by column and class.
    mutable QHash<QString, BaseEditSheetListControl*> measuringCells_;
    bool makingCellsOfRowsInSight_ = false;
    bool rowsWaitForPlacing_ = false;
};
