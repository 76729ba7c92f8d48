#pragma once

#include "Platform/UI/ControlTypes.h"
#include "Platform/UI/View.h"

#include <QColor>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

class QAbstractItemView;
class QHeaderView;
class QPainter;

namespace Platform {

class ImageView;
class TableRowViewsSupport;
class TextField;

// A view for a table cell with the usual outlets: a text field and an image
// view (children the caller makes and sets), and the cell's value. The row
// hands it the background style it draws on: with Dark the text field's text
// turns to the selected text colour. Subclasses that show more override
// setBackgroundStyle and pass it on to their controls.
class TableCellView : public View {
    Q_OBJECT
public:
    explicit TableCellView(const QRectF& frame = QRectF(), QWidget* parent = nullptr);
    ~TableCellView() override;

    QVariant objectValue() const { return objectValue_; }
    void setObjectValue(const QVariant& value) { objectValue_ = value; }
    TextField* textField() const;
    void setTextField(TextField* field);
    ImageView* imageView() const;
    void setImageView(ImageView* imageView);

    BackgroundStyle backgroundStyle() const { return backgroundStyle_; }
    virtual void setBackgroundStyle(BackgroundStyle style);

private:
    void applyStyleToTextField();

    QVariant objectValue_;
    QPointer<QWidget> textField_;
    QPointer<QWidget> imageView_;
    BackgroundStyle backgroundStyle_ = BackgroundStyle::Light;
};

// The view of one row of a table or outline whose delegate answers views for
// its cells (or answers row views of its own class, subclasses of this). The
// table places it over the row, puts the cell views in it as subviews at
// their cells' rectangles, and keeps its state: selected, emphasised (the
// table is its window's first responder), group row style. It is flipped, so
// y grows downwards from the row's top.
//
// drawRect draws drawBackgroundInRect, then drawSelectionInRect when
// selected, then drawSeparatorInRect, then the cells that have no view the
// classic way (and an outline's disclosure triangle). Subclasses override the
// three steps to draw their own look.
class TableRowView : public View {
    Q_OBJECT
public:
    explicit TableRowView(const QRectF& frame = QRectF(), QWidget* parent = nullptr);
    ~TableRowView() override;

    bool isFlipped() const override { return true; }

    bool isSelected() const { return selected_; }
    void setSelected(bool selected);
    bool isEmphasized() const { return emphasized_; }
    void setEmphasized(bool emphasized);
    bool isGroupRowStyle() const { return groupRowStyle_; }
    void setGroupRowStyle(bool groupRowStyle);
    // Filled behind the row by drawBackgroundInRect; invalid draws nothing.
    QColor backgroundColor() const { return backgroundColor_; }
    void setBackgroundColor(const QColor& color);

    // What the cell views draw on: Dark when selected and emphasised, Light
    // otherwise. Handed to every cell view whenever it changes.
    virtual BackgroundStyle interiorBackgroundStyle() const;

    // The cell views, by the table's column index (a group row's view that
    // spans the row is at column 0); null where a cell has none.
    int numberOfColumns() const { return int(cells_.size()); }
    View* viewAtColumn(int column) const;

    void drawRect(const QRectF& dirtyRect) override;
    // The group band for a group row, else backgroundColor().
    virtual void drawBackgroundInRect(const QRectF& dirtyRect);
    // Fills the bounds with selectionColor(isEmphasized()).
    virtual void drawSelectionInRect(const QRectF& dirtyRect);
    // A one-point line along the bottom in the table's grid colour when the
    // table draws horizontal grid lines; nothing otherwise.
    virtual void drawSeparatorInRect(const QRectF& dirtyRect);

    // The standard selection: the palette's highlight when emphasised, a
    // light grey otherwise.
    static QColor selectionColor(bool emphasized);

private:
    friend class TableRowViewsSupport;
    void applyInteriorBackgroundStyle();

    TableRowViewsSupport* table_ = nullptr; // while the row view shows a row
    QPersistentModelIndex index_;             // the row's first cell
    std::vector<QPointer<View>> cells_;
    QList<int> staleColumns_;                 // to ask again (all when empty and cellsStale_)
    bool cellsStale_ = false;
    bool spanning_ = false;                   // one view spans a group row
    bool tableMade_ = false;                  // the table's own, not the delegate's
    bool selected_ = false;
    bool emphasized_ = false;
    bool groupRowStyle_ = false;
    QColor backgroundColor_;
};

// Counts the answers of the data sources' default view methods, so that a
// table tells a delegate that answers views from one that does not (the
// defaults call noteDefaultAnswer).
namespace TableRowViewsDefaults {
void noteDefaultAnswer();
quint64 defaultAnswers();
} // namespace TableRowViewsDefaults

// The views in the rows of TableView and OutlineView, which both derive from
// this (see docs/ui-layers-controllers.md).
//
// A view becomes view-based when its delegate answers a cell view or a row
// view for the first row it asks (its view methods are not the defaults);
// classic views never get here again and cost nothing. A view-based view
// keeps a row view for each row on screen and a few rows beyond, and only
// for those: rows that scroll out give their cell views back to a pool,
// keyed by each view's identifier, from which makeViewWithIdentifier answers
// (views without an identifier are deleted instead). Row views follow the
// rows through inserts, removals and moves (by persistent index), and are
// laid out again, coalesced, after any change; the public calls lay out
// first so that they answer for the present rows. Main thread only.
class TableRowViewsSupport {
public:
    // A view of that identifier given back by a row that went (scrolled out,
    // removed, or its cells reloaded), or null: the delegate then makes one
    // and sets its identifier. owner is kept for the callers' sake (views
    // are not loaded from nibs here).
    View* makeViewWithIdentifier(const QString& identifier, QObject* owner);
    // The view of a cell (the view spanning a group row at column 0); with
    // makeIfNecessary a row that has none is made, even off screen (until
    // the next layout gives it back).
    View* viewAtColumn(int column, int row, bool makeIfNecessary);
    TableRowView* rowViewAtRow(int row, bool makeIfNecessary);
    // The row of a view in a row (a cell view, a control inside it, or the
    // row view itself); -1 for any other widget.
    int rowForView(const QWidget* view) const;
    int columnForView(const QWidget* view) const;
    // Calls body for each row that holds a row view.
    void enumerateAvailableRowViews(const std::function<void(TableRowView* rowView, int row)>& body);
    // Whether the delegate answers views (decided when the first row is made).
    bool usesViewBasedRows() const;

    // Asked when a press on a widget inside a cell view would give it the
    // press (and with it the keyboard focus): true lets it have the press,
    // false gives the press to the table (which selects the row). By default
    // true for enabled controls that take clicks: buttons, pop-ups, sliders,
    // spin boxes and editable text fields; false for anything else.
    virtual bool validateProposedFirstResponder(QWidget* responder, const Event& event);

protected:
    explicit TableRowViewsSupport(QAbstractItemView* view);
    virtual ~TableRowViewsSupport();

    // --- what the view answers
    // Whether a delegate that may answer views is set.
    virtual bool delegateMayAnswerViews() const = 0;
    // The delegate's view for a cell (column -1: the view spanning a group
    // row) and its row view; null for none.
    virtual View* delegateViewForCell(int column, int row) = 0;
    virtual TableRowView* delegateRowView(int row) = 0;
    virtual bool rowIsGroupRow(int row) const = 0;
    // The row at a height of the viewport, -1 for none.
    virtual int rowAtViewportY(int y) const = 0;
    // In the viewport's pixels: a row across the columns' whole width, and
    // the part of a cell its view takes (an outline's first column starts
    // after the indentation).
    virtual QRect rowRectInViewport(int row) const = 0;
    virtual QRect cellRectInViewport(int column, int row) const = 0;
    // Draws what has no view in a row (classic cells, a disclosure
    // triangle) on painter, in the row view's space.
    virtual void paintClassicParts(QPainter* painter, const TableRowView* rowView, int row) = 0;
    // Invalid when the view draws no horizontal grid lines.
    virtual QColor horizontalGridColor() const { return QColor(); }
    // The header whose sections are the columns (their widths place the cells).
    virtual QHeaderView* columnsHeader() const = 0;
    // After every layout of the row views (things drawn above them raise
    // themselves again).
    virtual void rowViewsDidLayOut() {}

    // --- what the view tells
    // A model (or none) is shown; the delegate changed (it is asked anew
    // whether it answers views).
    void rowViewsModelDidChange();
    void rowViewsDelegateDidChange();
    // Something moved: rows are laid out again soon (coalesced); with
    // display, every row view draws again too.
    void setNeedsRowViewsLayout();
    void setNeedsRowViewsDisplay();
    // Runs a pending layout now (before painting, and before answering).
    void layoutRowViewsIfNeeded();
    // Nestable: layouts wait until the last end, which lays out at once.
    void beginRowViewsUpdates();
    void endRowViewsUpdates();
    // The cells' views are asked for again (all columns for an empty list).
    void reloadCellViews(const QList<int>& rows, const QList<int>& columns);
    // The view gained or lost the focus: emphasis follows.
    void rowViewsFocusDidChange();
    // Whether rows are drawn by row views (the view then paints no rows).
    bool drawsRowsWithRowViews() const;

private:
    friend class TableRowView;
    struct State;

    void layoutRowViews();
    TableRowView* makeRowView(int row);
    // Whether the delegate answers views, asked of the first row once (its
    // answers make that row).
    bool probeDelegate();
    // A row view (the delegate's, or one of the table's own) set up for row,
    // without cells, among the live ones.
    TableRowView* adoptRowView(TableRowView* answered, int row);
    // Asks the delegate for the row's cell views (the stale ones, or all).
    void fillCells(TableRowView* rowView, int row);
    void placeCell(TableRowView* rowView, View* cell, int column, int row);
    bool columnIsHidden(int column) const;
    void placeRowView(TableRowView* rowView, int row);
    TableRowView* liveRowView(int row) const;
    void recycleView(View* view);
    void recycleCells(TableRowView* rowView, const QList<int>& columns);
    void recycleRowView(TableRowView* rowView);
    void recycleAllRowViews();
    void takeBackUnusedViews();
    bool isEmphasized() const;
    bool isRowSelected(int row) const;
    static void markStale(TableRowView* rowView, const QList<int>& columns);

    std::unique_ptr<State> d_;
};

} // namespace Platform
