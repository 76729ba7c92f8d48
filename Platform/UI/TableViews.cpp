// TableView, OutlineView and the selection support they share (declared in TableModels.h).

#include "Platform/UI/TableModels.h"

#include "Platform/Base/KeyValueCoding.h"
#include "Platform/UI/ArrayController.h"
#include "Platform/UI/Cell.h"
#include "Platform/UI/GraphicsContext.h"
#include "Platform/UI/Menu.h"
#include "Platform/UI/TableCells.h"
#include "Platform/UI/TableColumnsSupport.h"
#include "Platform/UI/TableDataSource.h"

#include <QFocusEvent>
#include <QHeaderView>
#include <QHelpEvent>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScopedValueRollback>
#include <QSignalBlocker>
#include <QStyleOption>
#include <QToolTip>
#include <QtMath>
#include <algorithm>
#include <climits>

namespace Platform {

namespace TableViewsDetail {

// The descriptors after a header click on column: its prototype first
// (reversed for a descending click), the previous ones without its key after.
QList<SortDescriptor> descriptorsForClick(const TableColumn& column, Qt::SortOrder order,
                                          const QList<SortDescriptor>& previous)
{
    // With name and size as the previous keys, a descending click on size gives the reversed size
    // prototype followed by name. The older order thus stays on as the tie-breaker instead of
    // being lost.
    SortDescriptor first = column.sortDescriptorPrototype();
    if (order == Qt::DescendingOrder) first = first.reversedSortDescriptor();
    QList<SortDescriptor> descriptors{first};
    for (const SortDescriptor& d : previous)
        if (d.key() != first.key()) descriptors.append(d);
    return descriptors;
}

// The column showing the indicator for descriptors, and its direction
// (relative to the column's prototype, as the controller tables show it).
std::pair<int, Qt::SortOrder> indicatorFor(const QList<TableColumn>& columns, const QList<SortDescriptor>& descriptors)
{
    if (descriptors.isEmpty()) return {-1, Qt::AscendingOrder};
    // The first descriptor alone decides the indicator; later ones break ties and are not shown. A
    // column whose sortAscending is false gets AscendingOrder when the descriptor is descending
    // too, because the two agree, and DescendingOrder when they differ.
    const SortDescriptor& first = descriptors.first();
    for (qsizetype i = 0; i < columns.size(); ++i)
        if (columns[i].isSortable() && columns[i].sortKey == first.key())
            return {int(i), first.ascending() == columns[i].sortAscending ? Qt::AscendingOrder : Qt::DescendingOrder};
    // Section -1 tells QHeaderView to show no indicator. This is the answer when the leading key
    // belongs to no sortable column.
    return {-1, Qt::AscendingOrder};
}

bool isSelectable(const QModelIndex& index)
{
    // Both flags have to be present: testing the masked value for non-zero would let a disabled
    // row with ItemIsSelectable pass. An invalid index has no flags and so is not selectable.
    return (index.flags() & (Qt::ItemIsSelectable | Qt::ItemIsEnabled)) == (Qt::ItemIsSelectable | Qt::ItemIsEnabled);
}

// Rows of a flat selection, sorted, each once (rows that cannot be selected
// do not count).
QList<int> selectedRows(const QItemSelectionModel* selection)
{
    QList<int> rows;
    // Without a selection model, or with one that has no model, the answer is an empty list, so
    // callers need no check of their own. Below, the leftmost index of a range stands for the
    // whole row when its flags are tested.
    if (!selection || !selection->model()) return rows;
    for (const QItemSelectionRange& range : selection->selection())
        for (int row = range.top(); row <= range.bottom(); ++row)
            if (isSelectable(selection->model()->index(row, range.left(), range.parent()))) rows << row;
    // Ranges can touch the same row in different columns, and std::unique drops equal neighbours
    // alone, so the sort must come first. The ascending order is also relied on outside:
    // selectedRow() takes the first entry, and rowsWithout() hands the lists to
    // std::set_difference.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

// Whether a selection command would leave nothing selected: a click beside
// the rows, or deselecting the only selected row.
bool emptiesSelection(const QItemSelectionModel* selection, const QModelIndex& index,
                      QItemSelectionModel::SelectionFlags command)
{
    // A selection that is already empty cannot be emptied, so such a command is let through.
    if (!selection || !selection->hasSelection() || command == QItemSelectionModel::NoUpdate) return false;
    if (!index.isValid()) return command & (QItemSelectionModel::Clear | QItemSelectionModel::Deselect);
    // On a valid index, a command that selects leaves at least that row behind, even when it
    // clears the others first. Deselect and Toggle are the commands that can take the last row
    // away.
    if (!(command & (QItemSelectionModel::Deselect | QItemSelectionModel::Toggle))) return false;
    const QModelIndexList selected = selection->selectedRows();
    // Row and parent are compared instead of the indexes themselves: selectedRows() returns
    // indexes in column 0, while the click may have landed in another column of the same row.
    return selected.size() == 1 && selected.first().row() == index.row() && selected.first().parent() == index.parent();
}

// Shows model in view: the view's previous selection model goes, and so does
// the view's own model when another takes its place.
template <class OwnModel>
void showModel(QAbstractItemView* view, QAbstractItemModel* model, OwnModel*& ownModel)
{
    QItemSelectionModel* old = view->selectionModel();
    view->setModel(model);
    delete old;
    // When ownModel() attaches a fresh model, the pointer is still null and nothing is deleted.
    // When another model takes over, the view's own one goes after setModel() has let go of it,
    // and the caller's member, passed by reference, is cleared along with it.
    if (ownModel && ownModel != model) {
        delete ownModel;
        ownModel = nullptr;
    }
}

// Puts dataSource in held; a data source that is a QObject is forgotten there
// and in the view's own model when it goes.
template <class DataSource, class OwnModel>
void holdDataSource(QObject* view, DataSource* dataSource, DataSource*& held, OwnModel* const& ownModel,
                    QMetaObject::Connection& guard)
{
    // The earlier guard has to go first. Otherwise the later destruction of a replaced data source
    // would clear the pointer to the one that took its place.
    if (guard) QObject::disconnect(guard);
    held = dataSource;
    // A null data source, or one that is not a QObject, yields null here and gets no guard. The
    // owner of a plain object must therefore set another data source before deleting it.
    if (auto* object = dynamic_cast<QObject*>(dataSource)) {
        // Both pointers are captured by reference, so the handler acts on what the view holds when
        // the object is destroyed, not on what it held when the guard was made: the own model may
        // have been created or deleted in between. The view is the context object, so the
        // connection ends with the view.
        guard = QObject::connect(object, &QObject::destroyed, view, [&held, &ownModel] {
            held = nullptr;
            if (ownModel) ownModel->setDataSource(nullptr);
        });
    }
}

// Where the pointer is over a row of height rows: onto it in the middle half,
// the gap above it in the upper quarter, the gap below it in the lower one.
enum class RowPart { Above, On, Below };
RowPart rowPartAt(int y, int top, int height)
{
    // For a row 20 high the quarter is 5: offsets 0 to 4 are Above, 5 to 14 On and 15 to 19 Below.
    // The strict comparison at the top and the inclusive one at the bottom make the two outer
    // bands equally high. Rows lower than 4 have a quarter of 0, so any point inside them is On.
    const int quarter = height / 4;
    if (y - top < quarter) return RowPart::Above;
    if (top + height - y <= quarter) return RowPart::Below;
    return RowPart::On;
}

// A cell drawn the classic way inside a row view: the row view has drawn the
// selection, so the cell draws none and takes the row's text colour.
void paintClassicCell(QPainter* painter, QAbstractItemView* view, QStyleOptionViewItem option,
                      const QModelIndex& index, const QRect& rect, const TableRowView* rowView)
{
    // The option was passed by value, so the changes made here to its rectangle, state and palette
    // stay with this one cell and do not reach the next cell the caller paints.
    option.rect = rect;
    option.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
    option.state |= QStyle::State_Enabled;
    // On a dark background the ordinary text colour would be hard to read. The highlighted text
    // colour is taken from the active group and set for all colour groups at once, so the cell
    // looks the same whichever group the delegate picks.
    if (rowView->interiorBackgroundStyle() == BackgroundStyle::Dark) {
        const QColor text = option.palette.color(QPalette::Active, QPalette::HighlightedText);
        option.palette.setColor(QPalette::Text, text);
        option.palette.setColor(QPalette::WindowText, text);
    }
    if (QAbstractItemDelegate* delegate = view->itemDelegateForIndex(index)) delegate->paint(painter, option, index);
}

// The full rows of a list of sorted rows, as contiguous ranges.
QItemSelection rowsSelection(const QAbstractItemModel* model, const QList<int>& rows)
{
    // Rows 2, 3, 4 and 7 in a model of three columns become two ranges: rows 2 to 4 and row 7,
    // both over columns 0 to 2. Runs are found by comparing neighbours, so the list has to be in
    // ascending order. No model or no columns gives an empty selection.
    QItemSelection selection;
    const int last = model ? model->columnCount() - 1 : -1;
    if (last < 0) return selection;
    for (qsizetype i = 0; i < rows.size();) {
        qsizetype j = i;
        while (j + 1 < rows.size() && rows[j + 1] == rows[j] + 1) ++j;
        selection.append(QItemSelectionRange(model->index(rows[i], 0), model->index(rows[j], last)));
        i = j + 1;
    }
    return selection;
}

// Rows of sorted a that are not in sorted b.
QList<int> rowsWithout(const QList<int>& a, const QList<int>& b)
{
    // std::set_difference requires both inputs in ascending order. Rows 1, 2 and 5 without row 2
    // leave 1 and 5.
    QList<int> rest;
    std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(rest));
    return rest;
}

// The selection model of an outline. While active() says that the user is
// changing the selection, a change is first made quietly, the rows it would
// select are handed to answer(), and the selection becomes the rows answered;
// the view then hears of the difference once. Every path of Qt's view (a
// click, a drag, the keyboard, select all) ends in this select().
class ProposingSelectionModel : public QItemSelectionModel {
public:
    using Answer = std::function<QList<int>(const QList<int>& before, const QList<int>& proposed)>;

    // active is a function, not a value, because it is asked again at each select(): the same
    // selection model serves the user's changes and the program's.
    ProposingSelectionModel(QAbstractItemModel* model, QObject* parent, std::function<bool()> active, Answer answer)
        : QItemSelectionModel(model, parent), active_(std::move(active)), answer_(std::move(answer))
    {
    }

    using QItemSelectionModel::select;
    // Qt's select() for a single index builds a selection from it and calls this virtual overload,
    // so both forms pass through here.
    void select(const QItemSelection& selection, QItemSelectionModel::SelectionFlags command) override
    {
        // These changes go straight to Qt's implementation with its usual signals. answering_
        // covers calls made from within answer_() or by listeners of selectionChanged: without it,
        // a data source that selects rows while answering would be asked again and again.
        if (answering_ || command == QItemSelectionModel::NoUpdate || !active_ || !active_()) {
            QItemSelectionModel::select(selection, command);
            return;
        }
        const QList<int> before = TableViewsDetail::selectedRows(this);
        {
            // The proposal is really carried out, so Qt's own rules for toggling and clearing
            // decide what it contains. Blocked signals keep the view and other listeners from
            // seeing this intermediate state.
            const QSignalBlocker quiet(this);
            QItemSelectionModel::select(selection, command);
        }
        const QList<int> proposed = TableViewsDetail::selectedRows(this);
        QList<int> rows = proposed;
        // A command that would leave the same rows selected, such as a drag moving within one row,
        // is not put to answer_() at all.
        if (proposed != before) {
            const QScopedValueRollback<bool> answering(answering_, true);
            rows = answer_(before, proposed);
        }
        // The selection model already holds the proposal, so a second change is needed just when
        // the answer differs from it. It replaces whole rows and is quiet as well.
        if (rows != proposed) {
            const QSignalBlocker quiet(this);
            QItemSelectionModel::select(rowsSelection(model(), rows),
                                        QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        }
        // The comparison is with the rows before the proposal, not with the proposal: a refused
        // change ends where it began and announces nothing, even though the selection was changed
        // twice in between.
        if (rows != before) {
            // What listeners select in turn is their own doing, not the user's.
            const QScopedValueRollback<bool> told(answering_, true);
            // The signal is sent by hand because the real changes were made with signals blocked.
            // Going from rows 1 and 2 to rows 2 and 3 reports row 3 as selected and row 1 as
            // deselected.
            emit selectionChanged(rowsSelection(model(), rowsWithout(rows, before)),
                                  rowsSelection(model(), rowsWithout(before, rows)));
        }
    }

private:
    std::function<bool()> active_;
    Answer answer_;
    // True while answer_() runs and while selectionChanged is delivered. It is set through
    // QScopedValueRollback, so leaving either scope restores the former value.
    bool answering_ = false;
};

} // namespace TableViewsDetail

// ================================================================ TableSelectionSupport

void TableSelectionSupport::deselectAll()
{
    QItemSelectionModel* selection = selectionView_->selectionModel();
    // When an empty selection is not allowed, the request is ignored as a whole; no row is kept in
    // place of the others. clearSelection() leaves the current index where it is, so the keyboard
    // goes on from the same row.
    if (!selection || (!allowsEmptySelection_ && selection->hasSelection())) return;
    selection->clearSelection();
}

bool TableSelectionSupport::allowsMultipleSelection() const
{
    const QAbstractItemView::SelectionMode mode = selectionView_->selectionMode();
    return mode == QAbstractItemView::ExtendedSelection || mode == QAbstractItemView::MultiSelection;
}

void TableSelectionSupport::setAllowsMultipleSelection(bool allows)
{
    // This replaces whatever mode was set before: turning it on for a view in MultiSelection
    // leaves it in ExtendedSelection, which allowsMultipleSelection() also reports as true.
    selectionView_->setSelectionMode(allows ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
}

QItemSelectionModel::SelectionFlags TableSelectionSupport::selectionCommandFor(
    const QModelIndex& index, const std::function<QItemSelectionModel::SelectionFlags()>& viewCommand) const
{
    // A click on a row that cannot be selected leaves the selection as it is.
    if (index.isValid() && !TableViewsDetail::isSelectable(index)) return QItemSelectionModel::NoUpdate;
    // The view passes its base class's selectionCommand() as a function, since each view has a
    // different base. It is asked after the test for selectable rows, so a refused row does not
    // reach it.
    const QItemSelectionModel::SelectionFlags command = viewCommand();
    // The veto works on the command, before the selection model has changed anything, so there is
    // nothing to undo and nothing is announced. A click below the rows or a toggle of the last
    // selected row becomes NoUpdate.
    if (!allowsEmptySelection_ && TableViewsDetail::emptiesSelection(selectionView_->selectionModel(), index, command))
        return QItemSelectionModel::NoUpdate;
    return command;
}

void TableSelectionSupport::sendDoubleAction()
{
    // The target is asked whether it answers the action before anything is sent, so a target
    // without a matching action makes the double click do nothing here.
    if (!target_ || doubleAction_.isEmpty() || !Menu::answersAction(target_, doubleAction_)) return;
    Menu::sendAction(doubleAction_, target_, selectionView_);
}

// ================================================================ TableView

TableView::TableView(QWidget* parent)
    : QTableView(parent), TableSelectionSupport(this), TableRowViewsSupport(this), TableDraggingSupport(this)
{
    auto* header = new TableHeaderView(Qt::Horizontal, this);
    // A header built by hand is not clickable, unlike the one QTableView makes for itself. Without
    // this, clicks would reach neither headerSortDidChange() nor headerClicked().
    header->setSectionsClickable(true);
    header->setHighlightSections(true);
    setHorizontalHeader(header);
    setItemDelegate(new TableCellDelegate(this));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    verticalHeader()->hide();
    // Rows as low as a data source asks (group rows of 14 points).
    verticalHeader()->setMinimumSectionSize(1);
    header->setSortIndicatorShown(true);
    // Set before the connections below are made, so clearing the indicator is not taken for a
    // header click.
    header->setSortIndicator(-1, Qt::AscendingOrder);
    connect(header, &QHeaderView::sortIndicatorChanged, this,
            [this](int section, Qt::SortOrder order) { headerSortDidChange(section, order); });
    connect(header, &QHeaderView::sectionClicked, this, [this](int section) { headerClicked(section); });
    setUpColumnsHeader(this, header);
}

TableView::~TableView()
{
    // This object is made without a parent in setTableModel(), so nothing else would delete it.
    // The observation registered under it calls back into this view.
    delete observerOwner_;
}

TableColumnsModel* TableView::columnsModel() const
{
    return columnsModel_;
}

void TableView::attachModel(TableColumnsModel* model)
{
    // The lambdas connected to the former model would otherwise go on changing this view's spans,
    // heights and selection if that model lives on elsewhere.
    if (columnsModel_) disconnect(columnsModel_, nullptr, this, nullptr);
    columnsModel_ = model;
    TableViewsDetail::showModel(this, model, ownModel_);
    setColumnsModel(model);
    rowViewsModelDidChange();
    if (!model) return;
    // Connected anew at every attachment: showModel() has replaced the selection model, and the
    // earlier connection went with the old one.
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { viewSelectionDidChange(); });
}

void TableView::tableColumnsDidChange()
{
    // Group rows span as many columns as there are, so a change of columns makes the old spans
    // wrong. The indicator is set again because sections may now stand for other columns.
    applySpansAndHeights();
    updateSortIndicator();
}

TableDataSourceModel* TableView::ownModel()
{
    // The own model is made on first use, and again after a controller model has taken its place,
    // since showModel() deletes it and clears the pointer then. Making it also ends the view's tie
    // to the controller model: its connections, the observer and model_ go first.
    if (!ownModel_) {
        if (model_) disconnect(model_, nullptr, this, nullptr);
        delete observerOwner_;
        observerOwner_ = nullptr;
        model_ = nullptr;
        auto* own = new TableDataSourceModel(this, {}, this);
        attachModel(own);
        ownModel_ = own;
        connect(own, &QAbstractItemModel::modelReset, this, [this] { modelDidReset(); });
        // Rows changed in place take their spans and heights; the others keep theirs.
        connect(own, &QAbstractItemModel::rowsInserted, this,
                [this](const QModelIndex&, int first, int last) { applySpansAndHeights(first, last); });
        connect(own, &QAbstractItemModel::rowsMoved, this,
                [this](const QModelIndex&, int start, int end, const QModelIndex&, int destination) {
                    // The moved rows and those they passed all have new positions. Moving row 2 to
                    // before row 5 treats rows 2 to 5, and moving row 5 to before row 2 covers the
                    // same stretch. A destination equal to the row count is cut back in
                    // applySpansAndHeights().
                    applySpansAndHeights(std::min(start, destination), std::max(end, destination));
                });
    }
    return ownModel_;
}

void TableView::setTableModel(ArrayControllerTableModel* model)
{
    if (model_) disconnect(model_, nullptr, this, nullptr);
    // The observer belongs to the previous controller. It goes before the new model is attached,
    // so that selection changes over there are not answered with the rows of the new model.
    delete observerOwner_;
    observerOwner_ = nullptr;
    model_ = model;
    attachModel(model);
    if (!model) return;
    // While rows change, the selection model's own adjustments are not the
    // user's: the controller has already chosen, and is shown afterwards.
    const auto rowsWillChange = [this] { syncing_ = true; };
    // syncing_ has to be cleared first: modelDidReset() ends in syncFromController(), which sets
    // the flag for its own change and leaves it false at the end.
    const auto rowsDidChange = [this] {
        syncing_ = false;
        modelDidReset();
    };
    connect(model, &QAbstractItemModel::modelAboutToBeReset, this, rowsWillChange);
    connect(model, &QAbstractItemModel::rowsAboutToBeInserted, this, rowsWillChange);
    connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, this, rowsWillChange);
    // Connected after attachModel(), so the view and its selection model have handled the same
    // signal before modelDidReset() runs. Spans, heights and the selection are then set on rows
    // the view already knows.
    connect(model, &QAbstractItemModel::modelReset, this, rowsDidChange);
    connect(model, &QAbstractItemModel::rowsInserted, this, rowsDidChange);
    connect(model, &QAbstractItemModel::rowsRemoved, this, rowsDidChange);
    // A model without a controller is still shown; there is just no selection to follow.
    if (ArrayController* controller = model->controller()) {
        observerOwner_ = new QObject;
        controller->addObserver(observerOwner_, QStringLiteral("selectionIndexes"), 0,
                                [this](KeyValueCoding*, const QString&, const KeyValueChange&) {
                                    // When the change comes from viewSelectionDidChange(), the
                                    // view already shows it. Syncing then would replace the
                                    // selection in the middle of the user's own change.
                                    if (!pushing_) syncFromController();
                                });
    }
    modelDidReset();
}

void TableView::setDataSource(TableViewDataSource* dataSource)
{
    // The data source is recorded before the test for a controller model, because it hears of
    // clicks and selection changes in both arrangements and supplies the rows in just one of them.
    TableViewsDetail::holdDataSource(this, dataSource, dataSource_, ownModel_, dataSourceGuard_);
    if (model_) return; // beside a controller model it only hears what happens
    TableDataSourceModel* own = ownModel();
    // While the model takes up the new source, reloading_ makes a reloadData() called from the
    // data source return at once and keeps viewSelectionDidChange() from reporting selection
    // changes.
    reloading_ = true;
    own->setDataSource(dataSource);
    reloading_ = false;
    rowViewsDelegateDidChange();
}

void TableView::reloadData()
{
    // Stops a data source that calls reloadData() while it is being asked for its rows from
    // starting the reload over.
    if (reloading_) return;
    if (model_) {
        model_->reloadData();
        return;
    }
    if (!ownModel_) return;
    // The selection is kept by row number, not by content: with rows 2 and 9 selected and five
    // rows after the reload, row 2 stays selected and 9 is dropped, whatever row 2 now shows.
    const QList<int> selected = selectedRowIndexes();
    QList<int> kept;
    reloading_ = true;
    ownModel_->reloadData();
    for (int row : selected)
        if (row < ownModel_->rowCount()) kept << row;
    // Selected again while reloading_ is still set, so the loss and return of the selection in the
    // reload are not reported piece by piece.
    selectRowIndexes(kept, false);
    reloading_ = false;
    // One report for the whole reload, and none when the same row numbers could be kept.
    if (kept != selected && dataSource_) dataSource_->tableViewSelectionDidChange(this);
}

void TableView::modelDidReset()
{
    // Rows get their spans and heights before the selection is shown on them. For a view with its
    // own model the last step does nothing, since there is no controller to follow.
    applySpansAndHeights();
    updateSortIndicator();
    syncFromController();
}

void TableView::applySpansAndHeights(int first, int last)
{
    TableColumnsModel* model = columnsModel_;
    if (!model) return;
    const bool groups = model->mayHaveGroupRows();
    const bool heights = model->hasRowHeightProvider();
    const int rows = model->rowCount();
    const int columns = model->columnCount();
    // The range is cut to the rows that exist, so the defaults and the ends passed by the move
    // handler need no check there. An empty model makes last -1 and the loop does not run.
    first = std::max(0, first);
    last = std::min(rows - 1, last);
    for (int row = first; row <= last; ++row) {
        if (groups) {
            // Spans do not move with moved rows: each row gets its own again.
            const int span = columns > 1 && model->isGroupRow(row) ? columns : 1;
            // Setting a span of 1 removes an earlier one, which is how a row that took the place
            // of a group row gets its separate cells back. The comparison avoids touching rows
            // that are already right.
            if (columnSpan(row, 0) != span) setSpan(row, 0, 1, span);
        }
        if (heights) {
            const QSize size = model->index(row, 0).data(Qt::SizeHintRole).toSize();
            // A row without a height of its own is given the default explicitly, because the
            // position may still carry the height of the row that was there before.
            setRowHeight(row, size.height() > 0 ? size.height() : verticalHeader()->defaultSectionSize());
        }
    }
    setNeedsRowViewsLayout();
}

void TableView::applySpansAndHeights()
{
    TableColumnsModel* model = columnsModel_;
    if (!model) return;
    // The loop below adds spans but takes none away. Without clearing first, a former group row
    // would keep a first cell stretched over its neighbours.
    clearSpans();
    const bool groups = model->mayHaveGroupRows();
    const bool heights = model->hasRowHeightProvider();
    // With neither group rows nor individual heights there is nothing to ask per row, and a long
    // table is spared the walk through its rows.
    if (!groups && !heights) return;
    const int rows = model->rowCount();
    const int columns = model->columnCount();
    for (int row = 0; row < rows; ++row) {
        if (groups && columns > 1 && model->isGroupRow(row)) setSpan(row, 0, 1, columns);
        if (heights) {
            const QSize size = model->index(row, 0).data(Qt::SizeHintRole).toSize();
            if (size.height() > 0) setRowHeight(row, size.height());
        }
    }
}

QList<SortDescriptor> TableView::sortDescriptors() const
{
    // Beside a controller model the controller keeps the descriptors, and sortDescriptors_ is not
    // consulted. A model without a controller has none.
    if (model_) return model_->controller() ? model_->controller()->sortDescriptors() : QList<SortDescriptor>();
    return sortDescriptors_;
}

void TableView::setSortDescriptors(const QList<SortDescriptor>& descriptors)
{
    // Read before the change: the data source is given the former descriptors, and by then they
    // are no longer stored anywhere.
    const QList<SortDescriptor> old = sortDescriptors();
    if (model_) {
        if (model_->controller()) model_->controller()->setSortDescriptors(descriptors);
    } else {
        sortDescriptors_ = descriptors;
    }
    updateSortIndicator();
    // What is compared is what sortDescriptors() returns now, not the argument. With a controller
    // model that has no controller, nothing was stored, both lists are empty and no change is
    // reported.
    if (dataSource_ && sortDescriptors() != old) dataSource_->tableViewSortDescriptorsDidChange(this, old);
}

void TableView::updateSortIndicator()
{
    if (!columnsModel_) return;
    // setSortIndicator() emits sortIndicatorChanged, which leads to headerSortDidChange().
    // Blocked, the indicator follows the descriptors without being taken for a click that sets
    // them again.
    const QSignalBlocker blocker(horizontalHeader());
    if (model_) {
        horizontalHeader()->setSortIndicator(model_->sortColumn(), model_->sortOrder());
        return;
    }
    const auto [column, order] = TableViewsDetail::indicatorFor(columnsModel_->columns(), sortDescriptors_);
    horizontalHeader()->setSortIndicator(column, order);
}

void TableView::headerSortDidChange(int section, Qt::SortOrder order)
{
    if (!columnsModel_ || syncing_) return;
    const QList<TableColumn>& columns = columnsModel_->columns();
    if (section < 0 || section >= columns.size() || !columns[section].isSortable()) {
        // The header has already moved its indicator to the clicked section by the time this runs.
        // Setting it again from the descriptors puts it back on the column that is really sorted.
        updateSortIndicator();
        return;
    }
    if (model_) {
        // The controller's descriptors are read on both sides of the sort, because the model's
        // sort() changes them out of this view's sight. The data source hears of it when they
        // differ.
        const QList<SortDescriptor> old = sortDescriptors();
        model_->sort(section, order);
        updateSortIndicator();
        if (dataSource_ && sortDescriptors() != old) dataSource_->tableViewSortDescriptorsDidChange(this, old);
        return;
    }
    setSortDescriptors(TableViewsDetail::descriptorsForClick(columns[section], order, sortDescriptors_));
}

void TableView::headerClicked(int section)
{
    // Independent of sorting: the data source hears of clicks on columns that cannot be sorted as
    // well. The range check covers a section that no longer matches a column.
    if (!dataSource_ || !columnsModel_ || section < 0 || section >= columnsModel_->columns().size()) return;
    dataSource_->tableViewDidClickTableColumn(this, columnsModel_->columns()[section]);
}

void TableView::syncFromController()
{
    if (!model_ || !model_->controller() || !selectionModel()) return;
    // While the controller announces a new arrangement the rows still show the
    // old one; the model's reset brings us back here.
    if (!model_->isInStep()) return;
    // From here to the end, viewSelectionDidChange() neither writes the selection back to the
    // controller nor reports it to the data source.
    syncing_ = true;
    QItemSelection selection;
    const int lastColumn = model_->columnCount() - 1;
    // The controller counts arranged objects, the view counts rows, and the two need not match
    // where there are group rows. An object without a row gives a negative number and is left out.
    for (qint64 i : model_->controller()->selectionIndexes()) {
        const int row = model_->rowForArrangedIndex(i);
        if (row >= 0 && lastColumn >= 0) selection.select(model_->index(row, 0), model_->index(row, lastColumn));
    }
    // An empty selection goes through here too: ClearAndSelect then removes what was selected
    // before.
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    // NoUpdate moves the current row for the keyboard without touching the selection just made.
    if (!selection.isEmpty()) selectionModel()->setCurrentIndex(selection.first().topLeft(), QItemSelectionModel::NoUpdate);
    syncing_ = false;
}

void TableView::viewSelectionDidChange()
{
    // Four conditions guard the way to the controller: there must be one, the change must not come
    // from syncFromController() or from rows being changed, and the rows must show the
    // controller's present arrangement, since otherwise a row number would stand for another
    // object.
    if (model_ && !syncing_ && model_->controller() && model_->isInStep()) {
        QList<qint64> indexes;
        for (int row : TableViewsDetail::selectedRows(selectionModel())) {
            // Rows that stand for no arranged object yield a negative number and do not reach the
            // controller.
            const int i = model_->arrangedIndexForRow(row);
            if (i >= 0) indexes.append(i);
        }
        // The rows are in ascending order but their arranged indexes need not be. Sorted, they can
        // be compared below with what the controller reports.
        std::sort(indexes.begin(), indexes.end());
        // Setting the indexes notifies the observer from setTableModel() before the call returns;
        // pushing_ makes it ignore this round trip.
        pushing_ = true;
        model_->controller()->setSelectionIndexes(indexes);
        pushing_ = false;
        // The controller may differ (an empty selection it avoids): show its choice.
        if (model_->controller()->selectionIndexes() != indexes) syncFromController();
    }
    // If the controller chose differently, syncFromController() above has already changed the
    // view, silently because syncing_ was set. The data source therefore hears once, after both
    // sides agree.
    if (dataSource_ && !reloading_ && !syncing_) dataSource_->tableViewSelectionDidChange(this);
}

// --- rows, selection and clicks

int TableView::numberOfRows() const
{
    return model() ? model()->rowCount() : 0;
}

QList<int> TableView::selectedRowIndexes() const
{
    return TableViewsDetail::selectedRows(selectionModel());
}

int TableView::selectedRow() const
{
    // The lowest selected row, which need not be the one clicked last; -1 when nothing is
    // selected.
    const QList<int> rows = selectedRowIndexes();
    return rows.isEmpty() ? -1 : rows.first();
}

void TableView::selectRowIndexes(const QList<int>& rows, bool byExtendingSelection)
{
    if (!selectionModel() || !model()) return;
    QItemSelection selection;
    // Whole rows are selected, from column 0 to the last one. Row numbers outside the table are
    // skipped, and without columns the selection stays empty.
    const int last = model()->columnCount() - 1;
    for (int row : rows)
        if (row >= 0 && row < model()->rowCount() && last >= 0)
            selection.select(model()->index(row, 0), model()->index(row, last));
    // An empty list without extending clears the selection. allowsEmptySelection_ is not consulted
    // here; it governs the user's commands and deselectAll().
    selectionModel()->select(selection, byExtendingSelection ? QItemSelectionModel::Select
                                                             : QItemSelectionModel::ClearAndSelect);
    // The current row moves to the start of the new selection, so the arrow keys go on from there.
    // NoUpdate keeps this from changing what is selected.
    if (!selection.isEmpty()) selectionModel()->setCurrentIndex(selection.first().topLeft(), QItemSelectionModel::NoUpdate);
}

void TableView::scrollRowToVisible(int row)
{
    if (model() && row >= 0 && row < model()->rowCount()) scrollTo(model()->index(row, 0));
}

QItemSelectionModel::SelectionFlags TableView::selectionCommand(const QModelIndex& index, const QEvent* event) const
{
    return selectionCommandFor(index, [&] { return QTableView::selectionCommand(index, event); });
}

void TableView::recordClick(const QPoint& position)
{
    noteClick(rowAt(position.y()), columnAt(position.x()));
}

void TableView::mousePressEvent(QMouseEvent* event)
{
    // Noted before Qt's handler runs: that handler changes the selection and so calls the data
    // source, which may look at the clicked row and column while it answers.
    recordClick(event->position().toPoint());
    QTableView::mousePressEvent(event);
    // Qt has settled the selection for this press by now, so a drag that follows starts out from
    // the rows as they are selected after the click.
    if (dataSource_) dragSourceMousePress(event, rowAt(event->position().toPoint().y()));
}

void TableView::mouseMoveEvent(QMouseEvent* event)
{
    if (dataSource_ && dragSourceMouseMove(event)) {
        // The drag took the rest of the press.
        setState(NoState);
        event->accept();
        return;
    }
    QTableView::mouseMoveEvent(event);
}

void TableView::mouseReleaseEvent(QMouseEvent* event)
{
    dragSourceMouseRelease();
    QTableView::mouseReleaseEvent(event);
}

void TableView::paintEvent(QPaintEvent* event)
{
    // Pending row view changes are laid out first, since they can decide whether row views or Qt's
    // view draw the rows.
    layoutRowViewsIfNeeded();
    if (drawsRowsWithRowViews()) return; // the row views draw every row on screen
    QTableView::paintEvent(event);
}

void TableView::focusInEvent(QFocusEvent* event)
{
    QTableView::focusInEvent(event);
    rowViewsFocusDidChange();
}

void TableView::focusOutEvent(QFocusEvent* event)
{
    QTableView::focusOutEvent(event);
    rowViewsFocusDidChange();
}

void TableView::resizeEvent(QResizeEvent* event)
{
    QTableView::resizeEvent(event);
    viewportDidResize();
    setNeedsRowViewsLayout();
}

// --- changes of rows

void TableView::beginUpdates()
{
    beginRowViewsUpdates();
}

void TableView::endUpdates()
{
    endRowViewsUpdates();
}

void TableView::insertRowsAtIndexes(const QList<int>& indexes, TableViewAnimationOptions animation)
{
    Q_UNUSED(animation);
    // Beside a controller model the rows follow the controller, and an insertion announced by hand
    // would count them twice. The call is then ignored; the animation is not used in either case.
    if (!ownModel_ || model_) return;
    ownModel_->insertRowsAtIndexes(indexes);
}

void TableView::removeRowsAtIndexes(const QList<int>& indexes, TableViewAnimationOptions animation)
{
    Q_UNUSED(animation);
    if (!ownModel_ || model_) return;
    ownModel_->removeRowsAtIndexes(indexes);
}

void TableView::moveRowAtIndex(int from, int to)
{
    if (!ownModel_ || model_) return;
    ownModel_->moveRowAtIndex(from, to);
}

void TableView::reloadDataForRowIndexes(const QList<int>& rows, const QList<int>& columns)
{
    // Goes to the attached model, whichever kind it is, unlike the calls that insert, remove or
    // move rows.
    if (columnsModel_ && !rows.isEmpty()) columnsModel_->noteCellsChanged(rows, columns);
}

void TableView::noteHeightOfRowsWithIndexesChanged(const QList<int>& rows)
{
    if (!columnsModel_ || !columnsModel_->hasRowHeightProvider()) return;
    for (int row : sortedIndexesWithin(rows, columnsModel_->rowCount())) {
        const QSize size = columnsModel_->index(row, 0).data(Qt::SizeHintRole).toSize();
        // A non-positive height means that the row has none of its own, and the default replaces
        // what it had before. Without a height provider the method has returned already.
        setRowHeight(row, size.height() > 0 ? size.height() : verticalHeader()->defaultSectionSize());
    }
    setNeedsRowViewsLayout();
}

// --- views in rows

View* TableView::delegateViewForCell(int column, int row)
{
    if (!dataSource_ || !columnsModel_) return nullptr;
    const QList<TableColumn>& columns = columnsModel_->columns();
    // A default-constructed column tells the data source that the view is wanted for the full row.
    // It is used when column lies outside the list, as with -1. The reference below then refers to
    // this local, which outlives the call.
    const TableColumn spanning;
    const TableColumn& shown = column >= 0 && column < columns.size() ? columns[column] : spanning;
    return dataSource_->tableViewViewForTableColumn(this, shown, row);
}

TableRowView* TableView::delegateRowView(int row)
{
    return dataSource_ ? dataSource_->tableViewRowViewForRow(this, row) : nullptr;
}

bool TableView::rowIsGroupRow(int row) const
{
    return columnsModel_ && columnsModel_->mayHaveGroupRows() && columnsModel_->isGroupRow(row);
}

QRect TableView::rowRectInViewport(int row) const
{
    const int offset = horizontalOffset();
    // With columns 600 wide in a viewport of 400 scrolled by 100, the row starts at -100 and is
    // max(500, 600) = 600 wide. With columns of just 300 and no scrolling it is 400 wide, so the
    // background still reaches the right edge.
    const int width = std::max(viewport()->width() + offset, horizontalHeader()->length());
    return QRect(-offset, rowViewportPosition(row), width, rowHeight(row));
}

QRect TableView::cellRectInViewport(int column, int row) const
{
    // A null rectangle has width 0, by which paintClassicParts() knows to skip the column.
    if (isColumnHidden(column)) return QRect();
    return QRect(columnViewportPosition(column), rowViewportPosition(row), columnWidth(column), rowHeight(row));
}

void TableView::paintClassicParts(QPainter* painter, const TableRowView* rowView, int row)
{
    if (!model()) return;
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    // The painter works in the row view's own coordinates while cellRectInViewport() answers in
    // the viewport's. Subtracting the row view's corner leads from one to the other.
    const QPoint origin = rowView->geometry().topLeft();
    const int columns = model()->columnCount();
    if (rowIsGroupRow(row)) {
        // The group title spans the row unless a view does.
        if (!rowView->viewAtColumn(0) && columns > 0)
            TableViewsDetail::paintClassicCell(painter, this, option, model()->index(row, 0),
                                               QRect(QPoint(0, 0), rowView->geometry().size()), rowView);
        return;
    }
    for (int column = 0; column < columns; ++column) {
        // A column that has a view draws itself through it; painting the cell too would put the
        // text under the view a second time.
        if (rowView->viewAtColumn(column)) continue;
        const QRect cell = cellRectInViewport(column, row);
        if (cell.width() <= 0) continue;
        TableViewsDetail::paintClassicCell(painter, this, option, model()->index(row, column), cell.translated(-origin),
                                           rowView);
    }
}

QColor TableView::horizontalGridColor() const
{
    // An invalid colour stands for no grid lines.
    if (!showGrid()) return QColor();
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    return QColor::fromRgba(QRgb(style()->styleHint(QStyle::SH_Table_GridLineColor, &option, this)));
}

QHeaderView* TableView::columnsHeader() const
{
    return horizontalHeader();
}

// --- dragging

void TableView::setDropRow(int row, TableViewDropOperation operation)
{
    // Called with the proposal before the data source is asked, and open to the data source for
    // choosing another target during the question. The last values set are the ones drawn and
    // accepted.
    dropRow_ = row;
    dropOperation_ = operation;
}

QRect TableView::dropTargetRect(int row, TableViewDropOperation operation) const
{
    const int rows = numberOfRows();
    const int width = viewport()->width();
    if (operation == TableViewDropOperation::On) {
        // A drop onto no particular row is a drop onto the table as a whole, so the frame goes
        // around everything visible.
        if (row < 0 || row >= rows) return viewport()->rect();
        return QRect(0, rowViewportPosition(row), width, rowHeight(row));
    }
    // The gap above a row lies at its top edge. A row number past the end means the bottom edge of
    // the last row, and in an empty table the gap stays at the top.
    int y = 0;
    if (row >= 0 && row < rows)
        y = rowViewportPosition(row);
    else if (rows > 0)
        y = rowViewportPosition(rows - 1) + rowHeight(rows - 1);
    // A band 6 high centred on the gap: an edge at 40 gives a rectangle covering 37 to 42.
    return QRect(0, y - 3, width, 6);
}

DragOperation TableView::validateDropAtPoint(DraggingInfo& info, const QPoint& point)
{
    if (!dataSource_) {
        hideDropFeedback();
        return DragOperationNone;
    }
    // The proposal: onto a row, or the gap above or below it; the end below the rows.
    const int rows = numberOfRows();
    int row = rowAt(point.y());
    TableViewDropOperation operation = TableViewDropOperation::Above;
    if (row < 0) {
        // Below the rows, the proposal is Above at the row count, which is the gap after the last
        // row.
        row = rows;
    } else {
        // The lower quarter of row 3 is turned into the gap above row 4, so a gap between two rows
        // has one description whichever side the pointer comes from.
        switch (TableViewsDetail::rowPartAt(point.y(), rowViewportPosition(row), rowHeight(row))) {
        case TableViewsDetail::RowPart::Above: break;
        case TableViewsDetail::RowPart::Below: ++row; break;
        case TableViewsDetail::RowPart::On: operation = TableViewDropOperation::On; break;
        }
    }
    // Recorded before the question, so that a setDropRow() made by the data source while it
    // validates wins. That is why the feedback below is drawn from dropRow_ and dropOperation_,
    // not from the local values.
    setDropRow(row, operation);
    const DragOperation answer = dataSource_->tableViewValidateDrop(this, info, row, operation);
    if (answer == DragOperationNone)
        hideDropFeedback();
    else
        showDropFeedback(dropTargetRect(dropRow_, dropOperation_), dropOperation_ == TableViewDropOperation::Above);
    return answer;
}

bool TableView::acceptValidatedDrop(DraggingInfo& info)
{
    // The target recorded by the last validation is used; the pointer's position is not looked at
    // again.
    return dataSource_ && dataSource_->tableViewAcceptDrop(this, info, dropRow_, dropOperation_);
}

bool TableView::writeRowsForDrag(const QList<int>& rows, Pasteboard& pasteboard)
{
    return dataSource_ && dataSource_->tableViewWriteRowsWithIndexes(this, rows, pasteboard);
}

void TableView::mouseDoubleClickEvent(QMouseEvent* event)
{
    recordClick(event->position().toPoint());
    QTableView::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton) sendDoubleAction();
}

// ================================================================ OutlineView

OutlineView::OutlineView(QWidget* parent)
    : QTreeView(parent), TableSelectionSupport(this), TableRowViewsSupport(this), TableDraggingSupport(this)
{
    auto* header = new TableHeaderView(Qt::Horizontal, this);
    header->setStretchLastSection(true);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setHeader(header);
    // setHeader() turned sorting off; header clicks sort here, not in Qt's tree.
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(true);
    header->setSortIndicator(-1, Qt::AscendingOrder);
    // Qt's tree sees a list: indentation and triangles are the outline's own.
    indentation_ = indentation();
    setIndentation(0);
    // Qt's own handling of opening and closing is switched off: rows open through
    // setRowExpanded(), which asks the data source and keeps the selection.
    setItemsExpandable(false);
    auto* delegate = new TableCellDelegate(this);
    // The delegate learns how much of the first column to leave free, and in the second callback
    // offers the cell to paintDataCell(), whose result says whether the data source's cell has
    // dealt with it.
    delegate->setLeadingInset([this](const QModelIndex& index) { return contentInset(index); });
    delegate->setCellPainter([this](QPainter* painter, const QStyleOptionViewItem&, const QModelIndex& index) {
        return paintDataCell(painter, index);
    });
    setItemDelegate(delegate);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    connect(header, &QHeaderView::sortIndicatorChanged, this,
            [this](int section, Qt::SortOrder order) { headerSortDidChange(section, order); });
    connect(header, &QHeaderView::sectionClicked, this, [this](int section) { headerClicked(section); });
    setUpColumnsHeader(this, header);
}

OutlineView::~OutlineView() = default;

void OutlineView::installSelectionModel()
{
    if (!model()) return;
    QItemSelectionModel* old = selectionModel();
    // This replaces the selection model that Qt made in setModel(). The condition is looked up at
    // each change: the user must be acting, which the event handlers mark in userSelecting_, and
    // there must be a data source to ask.
    setSelectionModel(new TableViewsDetail::ProposingSelectionModel(
        model(), this, [this] { return userSelecting_ > 0 && dataSource_ != nullptr; },
        [this](const QList<int>& before, const QList<int>& proposed) {
            return answerProposedSelection(before, proposed);
        }));
    // setSelectionModel() does not delete the one it replaces, and the view has let go of it by
    // now.
    delete old;
}

QList<int> OutlineView::answerProposedSelection(const QList<int>& before, const QList<int>& proposed)
{
    if (!dataSource_ || !itemsModel_) return proposed;
    QList<int> answer;
    {
        // The selection model already holds the proposal quietly. While this is set,
        // selectedRowIndexes() and isRowSelected() answer with the rows from before, so the data
        // source can compare the two states.
        const QScopedValueRollback<std::optional<QList<int>>> shown(selectionBeforeProposal_, before);
        answer = dataSource_->outlineViewSelectionIndexesForProposedSelection(this, proposed);
    }
    QList<int> rows = sortedIndexesWithin(answer, itemsModel_->numberOfRows());
    // The answer is free input. Rows that cannot be selected are taken out here because
    // selectedRows() would not count them later either, and the comparison with the proposal would
    // then be off.
    rows.erase(std::remove_if(rows.begin(), rows.end(),
                              [this](int row) { return !TableViewsDetail::isSelectable(itemsModel_->index(row, 0)); }),
               rows.end());
    if (!allowsMultipleSelection() && rows.size() > 1) rows.resize(1);
    // Checked after the rows were filtered: an answer made up of unselectable rows counts as empty
    // too, and then the former selection stays.
    if (rows.isEmpty() && !allowsEmptySelection() && !before.isEmpty()) rows = before;
    // Tells currentFollowsSelection() that Qt may have put the current row on one that did not end
    // up selected.
    if (rows != proposed) selectionAnswered_ = true;
    return rows;
}

void OutlineView::currentFollowsSelection()
{
    // std::exchange clears the flag whatever happens next, so one answered proposal moves the
    // current row at most once. The event handlers call this after Qt's handler has finished.
    if (!std::exchange(selectionAnswered_, false) || !selectionModel() || !itemsModel_) return;
    // The current row stays where the user went only when it is selected.
    const QList<int> rows = selectedRowIndexes();
    const QModelIndex current = currentIndex();
    if (rows.isEmpty() || (current.isValid() && rows.contains(current.row()))) return;
    // The column is kept so that the keyboard stays in it; without a current index the column is
    // -1 and 0 is used.
    selectionModel()->setCurrentIndex(itemsModel_->index(rows.first(), std::max(0, current.column())),
                                      QItemSelectionModel::NoUpdate);
}

void OutlineView::attachModel(OutlineItemsModel* model)
{
    if (itemsModel_) disconnect(itemsModel_, nullptr, this, nullptr);
    itemsModel_ = model;
    TableViewsDetail::showModel(this, model, ownModel_);
    // This has to come before the connection to selectionChanged below, which must reach the
    // selection model installed here and not the one Qt made in showModel().
    installSelectionModel();
    setColumnsModel(model);
    rowViewsModelDidChange();
    if (!model) return;
    connect(model, &QAbstractItemModel::modelReset, this, [this] { updateSortIndicator(); });
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { selectionDidChange(); });
    updateSortIndicator();
}

void OutlineView::tableColumnsDidChange()
{
    updateSortIndicator();
}

void OutlineView::setOutlineModel(OutlineModel* model)
{
    model_ = model;
    attachModel(model);
}

OutlineDataSourceModel* OutlineView::ownModel()
{
    if (!ownModel_) {
        model_ = nullptr;
        auto* own = new OutlineDataSourceModel(this, {}, this);
        attachModel(own);
        ownModel_ = own;
    }
    return ownModel_;
}

void OutlineView::setDataSource(OutlineViewDataSource* dataSource)
{
    TableViewsDetail::holdDataSource(this, dataSource, dataSource_, ownModel_, dataSourceGuard_);
    if (model_) return; // beside an OutlineModel it only hears what happens
    OutlineDataSourceModel* own = ownModel();
    // Rows may differ in height (the data source answers per item) unless it says they do not.
    setUniformRowHeights(dataSource && dataSource->outlineViewRowsHaveUniformHeight(this));
    // As long as this is set, reloadData() returns at once and selectionDidChange() reports
    // nothing.
    reloading_ = true;
    own->setDataSource(dataSource);
    reloading_ = false;
    rowViewsDelegateDidChange();
}

void OutlineView::keepingSelectedItems(const std::function<void()>& change)
{
    // Not the user's selection, even inside a key press (the arrow keys
    // expand and collapse).
    const QScopedValueRollback<int> notTheUser(userSelecting_, 0);
    // By item, not by row: rows of a long outline would have to be counted
    // before and after the change.
    const QVariantList selected = selectedItemsInAnyOrder();
    // Calls can nest. An inner call finds the flag already set, puts it back to true and leaves
    // the report to the outermost one.
    const bool wasReloading = reloading_;
    reloading_ = true;
    // Without a current row, Qt does not move it (and lay every row out to
    // scroll to it) when its row goes; the selection sets it again, and
    // without one the former current row returns when it is still there.
    const QPersistentModelIndex current = currentIndex();
    const QVariant currentItem = itemsModel_ ? itemsModel_->itemForIndex(current) : QVariant();
    if (selectionModel()) selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    change();
    const auto identities = [](const QVariantList& items) {
        QSet<ItemIdentity> set;
        for (const QVariant& item : items) set.insert(ItemIdentity(item));
        return set;
    };
    // Compared as sets, because selectedRows() promises no order and the rows may have moved while
    // the same items are selected.
    const QSet<ItemIdentity> before = identities(selected);
    // The selection model follows announced rows itself: a selection it kept
    // whole is not set again (which would lay every row out once more).
    if (identities(selectedItemsInAnyOrder()) != before) selectItems(selected);
    if (selectionModel() && !currentIndex().isValid() && itemsModel_) {
        QModelIndex again;
        // The former current item comes first; the selected rows are looked at when it has no row
        // any more.
        if (currentItem.isValid()) again = itemsModel_->indexForItem(currentItem, std::max(0, current.column()));
        if (!again.isValid()) {
            // The current row went: the first selected row takes its place.
            for (const QModelIndex& index : selectionModel()->selectedRows())
                if (!again.isValid() || index.row() < again.row()) again = index;
        }
        if (again.isValid()) selectionModel()->setCurrentIndex(again, QItemSelectionModel::NoUpdate);
    }
    reloading_ = wasReloading;
    // The data source hears once about the whole change, and just when the set of selected items
    // differs. Rows that moved with their items are no change of selection.
    if (identities(selectedItemsInAnyOrder()) != before && dataSource_ && !reloading_)
        dataSource_->outlineViewSelectionDidChange(this);
}

QVariantList OutlineView::selectedItemsInAnyOrder() const
{
    QVariantList items;
    if (!selectionModel() || !itemsModel_) return items;
    // selectedRows() counts a row when all its columns are selected. Reading the indexes as they
    // come avoids sorting and any detour through row numbers.
    for (const QModelIndex& index : selectionModel()->selectedRows())
        if (TableViewsDetail::isSelectable(index)) items << itemsModel_->itemForIndex(index);
    return items;
}

void OutlineView::reloadData()
{
    if (reloading_ || !itemsModel_) return;
    keepingSelectedItems([this] { itemsModel_->reloadData(); });
}

void OutlineView::reloadItem(const QVariant& item, bool reloadChildren)
{
    if (!itemsModel_) return;
    if (!reloadChildren) {
        // Without children the rows stay in place, so the selection needs no saving. The own model
        // asks the data source again; beside an OutlineModel a repaint of the row is enough.
        if (ownModel_) {
            ownModel_->reloadItem(item, false);
        } else {
            const QModelIndex index = itemsModel_->indexForItem(item);
            if (index.isValid()) update(index);
        }
        return;
    }
    // An invalid item stands for the root, so reloading it with its children is a full reload.
    // Beside an OutlineModel the full reload is used for any item.
    if (!ownModel_ || !item.isValid()) {
        reloadData();
        return;
    }
    if (reloading_) return;
    keepingSelectedItems([this, &item] { ownModel_->reloadItem(item, true); });
}

void OutlineView::reloadItems(const QVariantList& items, bool reloadChildren)
{
    if (!itemsModel_) return;
    // One invalid item among them means the root, which takes in the others.
    const bool whole = std::any_of(items.begin(), items.end(), [](const QVariant& item) { return !item.isValid(); });
    if (!reloadChildren || !ownModel_ || whole) {
        for (const QVariant& item : items) reloadItem(item, reloadChildren);
        return;
    }
    if (reloading_) return;
    // One saving and restoring of the selection for the whole list: ten items reloaded this way
    // cost one round and give at most one report, where ten calls to reloadItem() would cost ten.
    keepingSelectedItems([this, &items] {
        for (const QVariant& item : items) ownModel_->reloadItem(item, true);
    });
}

void OutlineView::reverseItemOrder()
{
    if (!itemsModel_ || reloading_) return;
    keepingSelectedItems([this] { itemsModel_->reverseChildren(); });
}

// --- items

std::function<bool(const QVariant&)> OutlineView::expansionQuestion(bool expand)
{
    // An empty function means that nobody has to be asked.
    if (!dataSource_) return {};
    return [this, expand](const QVariant& item) {
        // Asked again at each item, because the data source may go away between two questions; the
        // guard from setDataSource() clears the pointer then.
        if (!dataSource_) return true;
        return expand ? dataSource_->outlineViewShouldExpandItem(this, item)
                      : dataSource_->outlineViewShouldCollapseItem(this, item);
    };
}

void OutlineView::expandItem(const QVariant& item, bool expandChildren)
{
    if (!itemsModel_) return;
    const auto shouldExpand = expansionQuestion(true);
    // Opening shifts the rows below, so the selection is carried over by item. The question is put
    // to the data source inside the change, with reloading_ set.
    keepingSelectedItems([&] { itemsModel_->setExpanded(item, true, expandChildren, shouldExpand); });
    redisplayItem(item);
}

void OutlineView::collapseItem(const QVariant& item, bool collapseChildren)
{
    if (!itemsModel_) return;
    const auto shouldCollapse = expansionQuestion(false);
    // A selected item whose row disappears in the closing cannot be found again by selectItems();
    // the selection then shrinks and the data source is told afterwards.
    keepingSelectedItems([&] { itemsModel_->setExpanded(item, false, collapseChildren, shouldCollapse); });
    redisplayItem(item);
}

void OutlineView::redisplayItem(const QVariant& item)
{
    // Cheap and coalesced: the rows are not laid out for it.
    if (!itemsModel_ || !item.isValid()) return;
    viewport()->update();
    setNeedsRowViewsDisplay();
}

// --- changes of items

void OutlineView::beginUpdates()
{
    beginRowViewsUpdates();
}

void OutlineView::endUpdates()
{
    endRowViewsUpdates();
}

void OutlineView::insertItemsAtIndexes(const QList<int>& indexes, const QVariant& parent,
                                       TableViewAnimationOptions animation)
{
    Q_UNUSED(animation);
    if (!itemsModel_) return;
    keepingSelectedItems([&] { itemsModel_->insertItemsAtIndexes(indexes, parent); });
    // The parent's row is not among the inserted ones, yet its triangle may change with its
    // children. For the root the parent is invalid and redisplayItem() does nothing.
    redisplayItem(parent);
}

void OutlineView::removeItemsAtIndexes(const QList<int>& indexes, const QVariant& parent,
                                       TableViewAnimationOptions animation)
{
    Q_UNUSED(animation);
    if (!itemsModel_) return;
    keepingSelectedItems([&] { itemsModel_->removeItemsAtIndexes(indexes, parent); });
    redisplayItem(parent);
}

void OutlineView::moveItemAtIndex(int from, const QVariant& oldParent, int to, const QVariant& newParent)
{
    if (!itemsModel_) return;
    keepingSelectedItems([&] { itemsModel_->moveItemAtIndex(from, oldParent, to, newParent); });
    redisplayItem(oldParent);
    redisplayItem(newParent);
}

void OutlineView::reloadDataForRowIndexes(const QList<int>& rows, const QList<int>& columns)
{
    if (itemsModel_ && !rows.isEmpty()) itemsModel_->noteCellsChanged(rows, columns);
}

void OutlineView::noteHeightOfRowsWithIndexesChanged(const QList<int>& rows)
{
    if (!itemsModel_ || uniformRowHeights()) return;
    // Qt's tree keeps each row's height until its data changes.
    for (int row : sortedIndexesWithin(rows, itemsModel_->numberOfRows())) {
        const QModelIndex index = itemsModel_->index(row, 0);
        // Qt's handler is called directly on this view, which makes it forget the stored height.
        // The model emits nothing, so other listeners are not troubled.
        QTreeView::dataChanged(index, index, {Qt::SizeHintRole});
    }
    setNeedsRowViewsLayout();
}

int OutlineView::numberOfChildrenOfItem(const QVariant& item) const
{
    // Without a model the count is -1, not 0, so callers that need a number of rows raise it to at
    // least 0 first.
    return itemsModel_ ? itemsModel_->numberOfChildrenOfItem(item) : -1;
}

QVariant OutlineView::childOfItem(int index, const QVariant& item) const
{
    return itemsModel_ ? itemsModel_->childOfItem(index, item) : QVariant();
}

int OutlineView::childIndexForItem(const QVariant& item) const
{
    return itemsModel_ ? itemsModel_->childIndexForItem(item) : -1;
}

// --- views in rows

View* OutlineView::delegateViewForCell(int column, int row)
{
    if (!dataSource_ || !itemsModel_) return nullptr;
    const QList<TableColumn>& columns = itemsModel_->columns();
    const TableColumn spanning;
    const TableColumn& shown = column >= 0 && column < columns.size() ? columns[column] : spanning;
    return dataSource_->outlineViewViewForTableColumn(this, shown, itemsModel_->itemAtRow(row));
}

TableRowView* OutlineView::delegateRowView(int row)
{
    if (!dataSource_ || !itemsModel_) return nullptr;
    return dataSource_->outlineViewRowViewForItem(this, itemsModel_->itemAtRow(row));
}

bool OutlineView::rowIsGroupRow(int row) const
{
    return itemsModel_ && itemsModel_->mayHaveGroupRows() && itemsModel_->isGroupRow(row);
}

int OutlineView::rowAtViewportY(int y) const
{
    // Qt's tree finds a row only inside a column: the first one showing.
    const QHeaderView* columns = header();
    for (int logical = 0; logical < columns->count(); ++logical) {
        // A hidden or zero-width column has no point that indexAt() could hit. When no column
        // shows, the result is -1, the same as for a point below the rows.
        if (columns->isSectionHidden(logical) || columns->sectionSize(logical) <= 0) continue;
        const QModelIndex index = indexAt(QPoint(columns->sectionViewportPosition(logical), y));
        return index.isValid() ? index.row() : -1;
    }
    return -1;
}

QRect OutlineView::rowRectInViewport(int row) const
{
    const QRect cell = visualRect(indexOfRow(row));
    const int offset = header()->offset();
    const int width = std::max(viewport()->width() + offset, header()->length());
    return QRect(-offset, cell.y(), width, cell.height());
}

QRect OutlineView::cellRectInViewport(int column, int row) const
{
    if (!itemsModel_ || header()->isSectionHidden(column)) return QRect();
    const QRect rowRect = rowRectInViewport(row);
    QRect cell(header()->sectionViewportPosition(column), rowRect.y(), header()->sectionSize(column), rowRect.height());
    if (column == 0) {
        // The indentation and the triangle's place stay free.
        const int inset = std::min(cell.width(), contentInset(itemsModel_->index(row, 0)));
        // With a column from 0 to 199 and an inset of 32, the cell covers 32 to 199 from left to
        // right and 0 to 167 from right to left: the free place is on the side where the text
        // begins.
        if (isRightToLeft())
            cell.setWidth(cell.width() - inset);
        else
            cell.setLeft(cell.left() + inset);
    }
    return cell;
}

void OutlineView::paintGroupTitle(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index,
                                  int top, int height, int dx) const
{
    const QHeaderView* columns = header();
    int left = INT_MAX;
    int right = INT_MIN;
    for (int logical = 0; logical < columns->count(); ++logical) {
        if (columns->isSectionHidden(logical)) continue;
        const int x = columns->sectionViewportPosition(logical);
        left = std::min(left, x);
        right = std::max(right, x + columns->sectionSize(logical));
    }
    // left and right still hold their starting values when no column is showing, so this also
    // covers an outline whose columns are all hidden.
    if (left >= right) return;
    // The title is the text of column 0, even when that column is hidden and the band starts at
    // another one.
    const QModelIndex first = index.siblingAtColumn(0);
    QStyleOptionViewItem cell = option;
    cell.rect = QRect(left + dx, top, right - left, height);
    cell.viewItemPosition = QStyleOptionViewItem::OnlyOne;
    itemDelegateForIndex(first)->paint(painter, cell, first);
}

void OutlineView::paintClassicParts(QPainter* painter, const TableRowView* rowView, int row)
{
    if (!itemsModel_) return;
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const QPoint origin = rowView->geometry().topLeft();
    const QModelIndex first = itemsModel_->index(row, 0);
    if (rowIsGroupRow(row)) {
        if (!rowView->viewAtColumn(0)) {
            // The row view has drawn the selection already. The shift by -origin.x() turns the
            // header's viewport positions into the row view's coordinates.
            option.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
            paintGroupTitle(painter, option, first, 0, rowView->geometry().height(), -origin.x());
        }
    } else {
        for (int column = 0; column < itemsModel_->columnCount(); ++column) {
            if (rowView->viewAtColumn(column) || header()->isSectionHidden(column)) continue;
            // The whole cell: the delegate leaves the indentation free itself.
            QRect cell(header()->sectionViewportPosition(column), 0, header()->sectionSize(column),
                       rowView->geometry().height());
            cell.translate(-origin.x(), 0);
            // The data source's own cells are drawn during drawRow() alone, when rowCells_ is set.
            // Here paintDataCell() finds none and leaves the cell to the delegate.
            TableViewsDetail::paintClassicCell(painter, this, option, itemsModel_->index(row, column), cell, rowView);
        }
    }
    // The disclosure triangle in the last step of the indentation.
    if (!showsDisclosure(first)) return;
    paintDisclosure(painter, disclosureRect(first).translated(-origin), row,
                    rowView->interiorBackgroundStyle() == BackgroundStyle::Dark);
}

void OutlineView::paintDisclosure(QPainter* painter, const QRect& rect, int row, bool selected) const
{
    const bool open = itemsModel_->isRowExpanded(row);
    if (dataSource_) {
        // A fresh button cell for each triangle, with the state set before the data source sees
        // it, so what it changes for one row cannot carry over to the next.
        ButtonCell cell;
        cell.setState(open ? 1 : 0);
        cell.setHighlighted(selected);
        const QList<TableColumn>& columns = itemsModel_->columns();
        const TableColumn none;
        auto* self = const_cast<OutlineView*>(this);
        dataSource_->outlineViewWillDisplayOutlineCell(self, cell, columns.isEmpty() ? none : columns.first(),
                                                       itemsModel_->itemAtRow(row));
        // The data source chooses its own triangle by giving the cell an image for its state.
        // Without one, drawing falls through to the style's branch indicator below.
        if (!cell.imageForState().isNull()) {
            // In the painter's present space, which is y down.
            const GraphicsContext context(painter, true, rect.bottom() + 1);
            cell.drawWithFrame(QRectF(rect), self);
            return;
        }
    }
    QStyleOption branch;
    branch.initFrom(this);
    branch.rect = rect;
    // State_Children is what makes a style draw an open or closed indicator at this place;
    // State_Open then picks between the two.
    branch.state = QStyle::State_Item | QStyle::State_Children;
    if (open) branch.state |= QStyle::State_Open;
    if (selected) branch.state |= QStyle::State_Selected;
    style()->drawPrimitive(QStyle::PE_IndicatorBranch, &branch, painter, this);
}

QHeaderView* OutlineView::columnsHeader() const
{
    return header();
}

// --- dragging

void OutlineView::setDropItem(const QVariant& item, int childIndex)
{
    dropItem_ = item;
    dropChildIndex_ = childIndex;
}

QRect OutlineView::dropTargetRect(const QVariant& item, int childIndex, bool* line) const
{
    *line = false;
    // line must point to a bool, as it is written without a check. It tells the caller whether the
    // rectangle is an insertion line or a frame around a target.
    const int width = viewport()->width();
    const int itemRow = item.isValid() ? rowForItem(item) : -1;
    const QRect itemRect = itemRow >= 0 ? visualRect(indexOfRow(itemRow)) : QRect();
    if (childIndex < 0) {
        // Onto the item: a frame around its row, around everything for the root.
        if (!item.isValid()) return viewport()->rect();
        return itemRow >= 0 ? QRect(0, itemRect.y(), width, itemRect.height()) : QRect();
    }
    if (item.isValid() && (itemRow < 0 || !isItemExpanded(item))) {
        // Among the children of a closed item: the item is the target.
        return itemRow >= 0 ? QRect(0, itemRect.y(), width, itemRect.height()) : QRect();
    }
    int y = 0;
    const int count = std::max(0, numberOfChildrenOfItem(item));
    // Before an existing child the line runs along the top edge of that child's row.
    if (childIndex < count) {
        y = visualRect(indexOfRow(rowForItem(childOfItem(childIndex, item)))).y();
    } else if (count > 0) {
        // After the last child and the rows below it.
        const int after = itemsModel_->rowAfterItemAndChildren(childOfItem(count - 1, item));
        const QRect last = visualRect(indexOfRow(after - 1));
        y = last.y() + last.height();
    } else if (itemRow >= 0) {
        y = itemRect.y() + itemRect.height();
    }
    *line = true;
    // The line starts where the new child's content would. For a parent at level 1 with a step of
    // 16 and decorated roots the level is 2, and x is (2 + 1) * 16 = 48 from the column's left
    // edge.
    const int level = item.isValid() ? levelForItem(item) + 1 : 0;
    const int x = header()->sectionViewportPosition(0) + qRound((level + (rootIsDecorated() ? 1 : 0)) * indentation_);
    return QRect(x, y - 3, std::max(0, width - x), 6);
}

DragOperation OutlineView::validateDropAtPoint(DraggingInfo& info, const QPoint& point)
{
    if (!dataSource_ || !itemsModel_) {
        hideDropFeedback();
        return DragOperationNone;
    }
    // The proposal: onto an item, or among its parent's children before or
    // after it (after an open item: its first child); the root's end below
    // the rows.
    const int row = rowAtViewportY(point.y());
    QVariant item;
    // The default proposal, used below the rows: no item, which is the root, and the place after
    // its last child.
    int childIndex = std::max(0, numberOfChildrenOfItem(QVariant()));
    if (row >= 0) {
        const QVariant atRow = itemAtRow(row);
        const QRect rect = visualRect(indexOfRow(row));
        switch (TableViewsDetail::rowPartAt(point.y(), rect.y(), rect.height())) {
        case TableViewsDetail::RowPart::Above:
            item = parentForItem(atRow);
            childIndex = childIndexForItem(atRow);
            break;
        case TableViewsDetail::RowPart::Below:
            // Under an open row the next row is its first child, so the gap between them belongs
            // to the item's children. Under a closed row the gap belongs to the parent: below its
            // child 2 the proposal is index 3.
            if (isItemExpanded(atRow) && numberOfChildrenOfItem(atRow) > 0) {
                item = atRow;
                childIndex = 0;
            } else {
                item = parentForItem(atRow);
                childIndex = childIndexForItem(atRow) + 1;
            }
            break;
        case TableViewsDetail::RowPart::On:
            item = atRow;
            // Child index -1 means onto the item itself, which dropTargetRect() draws as a frame
            // and not as a line.
            childIndex = -1;
            break;
        }
    }
    // Recorded before the data source is asked, so a setDropItem() it makes while validating
    // replaces the proposal. The feedback is then drawn from the members.
    setDropItem(item, childIndex);
    const DragOperation answer = dataSource_->outlineViewValidateDrop(this, info, item, childIndex);
    bool line = false;
    const QRect target = answer == DragOperationNone ? QRect() : dropTargetRect(dropItem_, dropChildIndex_, &line);
    // An accepted drop can still have no visible place, for instance when its target item has no
    // row. The answer stands and just the feedback is hidden.
    if (target.isEmpty())
        hideDropFeedback();
    else
        showDropFeedback(target, line);
    return answer;
}

bool OutlineView::acceptValidatedDrop(DraggingInfo& info)
{
    return dataSource_ && dataSource_->outlineViewAcceptDrop(this, info, dropItem_, dropChildIndex_);
}

bool OutlineView::writeRowsForDrag(const QList<int>& rows, Pasteboard& pasteboard)
{
    if (!dataSource_ || !itemsModel_) return false;
    QVariantList items;
    for (int row : rows) items << itemsModel_->itemAtRow(row);
    return dataSource_->outlineViewWriteItems(this, items, pasteboard);
}

bool OutlineView::isItemExpanded(const QVariant& item) const
{
    return itemsModel_ && itemsModel_->isExpanded(item);
}

void OutlineView::setRowExpanded(const QModelIndex& index, bool expanded)
{
    // An index of another model may carry a row number that exists here as well, and would open
    // the wrong row.
    if (!itemsModel_ || !index.isValid() || index.model() != itemsModel_) return;
    const QVariant item = itemsModel_->itemForIndex(index);
    // An invalid item must not go on: in expandItem() it would stand for the root. The change goes
    // through the item methods so that the data source is asked and the selection kept.
    if (item.isValid()) expanded ? expandItem(item) : collapseItem(item);
}

bool OutlineView::isExpanded(const QModelIndex& index) const
{
    // Asked of the items model, because Qt's tree sees a flat list and knows nothing of open or
    // closed rows.
    return itemsModel_ && index.isValid() && index.model() == itemsModel_ && itemsModel_->isRowExpanded(index.row());
}

void OutlineView::expand(const QModelIndex& index)
{
    setRowExpanded(index, true);
}

void OutlineView::collapse(const QModelIndex& index)
{
    setRowExpanded(index, false);
}

bool OutlineView::isFirstColumnSpanned(int row, const QModelIndex& parent) const
{
    // The rows form a flat list, so a valid parent cannot belong to one of them.
    return itemsModel_ && !parent.isValid() && itemsModel_->mayHaveGroupRows()
        && itemsModel_->isGroupItem(itemsModel_->index(row, 0));
}

int OutlineView::numberOfRows() const
{
    return itemsModel_ ? itemsModel_->numberOfRows() : 0;
}

int OutlineView::rowForItem(const QVariant& item) const
{
    return itemsModel_ ? itemsModel_->rowForItem(item) : -1;
}

QModelIndex OutlineView::indexOfRow(int row) const
{
    return itemsModel_ ? itemsModel_->index(row, 0) : QModelIndex();
}

int OutlineView::rowForIndex(const QModelIndex& index) const
{
    return itemsModel_ && index.isValid() && index.model() == itemsModel_ ? index.row() : -1;
}

QVariant OutlineView::itemAtRow(int row) const
{
    return itemsModel_ ? itemsModel_->itemAtRow(row) : QVariant();
}

int OutlineView::levelForItem(const QVariant& item) const
{
    return itemsModel_ ? itemsModel_->levelForItem(item) : -1;
}

int OutlineView::levelForRow(int row) const
{
    return itemsModel_ ? itemsModel_->levelForRow(row) : -1;
}

QVariant OutlineView::parentForItem(const QVariant& item) const
{
    return itemsModel_ ? itemsModel_->parentForItem(item) : QVariant();
}

void OutlineView::setIndentationPerLevel(double points)
{
    // A negative step is taken as 0, which makes contentInset() 0 at every level.
    indentation_ = std::max(0.0, points);
    viewport()->update();
}

int OutlineView::contentInset(const QModelIndex& index) const
{
    if (!itemsModel_ || index.column() != 0 || index.model() != itemsModel_ || indentation_ <= 0) return 0;
    const int level = itemsModel_->levelForRow(index.row());
    if (level < 0) return 0;
    // With a step of 16, a row at level 2 is inset by 48 when roots are decorated and by 32 when
    // they are not. The extra step is the triangle's place in front of the top-level rows; without
    // it their inset is 0.
    return qRound((level + (rootIsDecorated() ? 1 : 0)) * indentation_);
}

bool OutlineView::showsDisclosure(const QModelIndex& index) const
{
    if (!itemsModel_ || !index.isValid() || index.model() != itemsModel_) return false;
    const QModelIndex first = index.siblingAtColumn(0);
    // The triangle needs one full step of room. Top-level rows without root decoration have an
    // inset of 0 and so show none, even when they have children.
    return contentInset(first) >= qRound(indentation_) && itemsModel_->showsOutlineCell(first)
        && itemsModel_->isRowExpandable(first.row());
}

QRect OutlineView::disclosureRect(const QModelIndex& index) const
{
    if (!itemsModel_ || !index.isValid() || index.model() != itemsModel_) return QRect();
    const QModelIndex first = index.siblingAtColumn(0);
    const int inset = contentInset(first);
    const int width = qRound(indentation_);
    if (width <= 0 || inset < width || isColumnHidden(0)) return QRect();
    const QRect cell = visualRect(first);
    // In a cell starting at 0 with an inset of 48 and a step of 16, the triangle lies at 32 to 47,
    // next to the content. From right to left the same distance is counted from the right edge;
    // QRect::right() is the last pixel inside, hence the + 1.
    const int x = isRightToLeft() ? cell.right() + 1 - inset : cell.x() + inset - width;
    return QRect(x, cell.y(), width, cell.height());
}

// --- sorting

void OutlineView::setSortDescriptors(const QList<SortDescriptor>& descriptors)
{
    // Even with equal descriptors the indicator is set again, because the header may have moved it
    // on a click before this was called.
    if (descriptors == sortDescriptors_) {
        updateSortIndicator();
        return;
    }
    const QList<SortDescriptor> old = sortDescriptors_;
    sortDescriptors_ = descriptors;
    updateSortIndicator();
    if (dataSource_) dataSource_->outlineViewSortDescriptorsDidChange(this, old);
}

void OutlineView::updateSortIndicator()
{
    if (!itemsModel_) return;
    const QSignalBlocker blocker(header());
    const auto [column, order] = TableViewsDetail::indicatorFor(itemsModel_->columns(), sortDescriptors_);
    header()->setSortIndicator(column, order);
}

void OutlineView::headerSortDidChange(int section, Qt::SortOrder order)
{
    if (!itemsModel_) return;
    const QList<TableColumn>& columns = itemsModel_->columns();
    if (section < 0 || section >= columns.size() || !columns[section].isSortable()) {
        updateSortIndicator();
        return;
    }
    setSortDescriptors(TableViewsDetail::descriptorsForClick(columns[section], order, sortDescriptors_));
}

void OutlineView::headerClicked(int section)
{
    if (!dataSource_ || !itemsModel_ || section < 0 || section >= itemsModel_->columns().size()) return;
    dataSource_->outlineViewDidClickTableColumn(this, itemsModel_->columns()[section]);
}

// --- selection and clicks

QList<int> OutlineView::selectedRowIndexes() const
{
    // While the data source answers a proposal, the rows selected before it.
    if (selectionBeforeProposal_) return *selectionBeforeProposal_;
    return TableViewsDetail::selectedRows(selectionModel());
}

int OutlineView::selectedRow() const
{
    const QList<int> rows = selectedRowIndexes();
    return rows.isEmpty() ? -1 : rows.first();
}

void OutlineView::selectRowIndexes(const QList<int>& rows, bool byExtendingSelection)
{
    if (!selectionModel() || !itemsModel_) return;
    // A selection made by the program is not put to the data source as a proposal, even when the
    // call comes from inside a mouse or key handler. The former count returns at the end.
    const QScopedValueRollback<int> notTheUser(userSelecting_, 0);
    const int count = itemsModel_->numberOfRows();
    const int last = itemsModel_->columnCount() - 1;
    QItemSelection selection;
    for (int row : rows)
        if (row >= 0 && row < count && last >= 0) selection.select(itemsModel_->index(row, 0), itemsModel_->index(row, last));
    selectionModel()->select(selection, byExtendingSelection ? QItemSelectionModel::Select
                                                             : QItemSelectionModel::ClearAndSelect);
    if (!selection.isEmpty()) selectionModel()->setCurrentIndex(selection.first().topLeft(), QItemSelectionModel::NoUpdate);
}

void OutlineView::scrollRowToVisible(int row)
{
    const QModelIndex index = indexOfRow(row);
    if (index.isValid()) scrollTo(index);
}

QVariantList OutlineView::selectedItems() const
{
    QVariantList items;
    for (int row : selectedRowIndexes()) items << itemAtRow(row);
    return items;
}

void OutlineView::selectItems(const QVariantList& items)
{
    if (!selectionModel() || !itemsModel_) return;
    const QScopedValueRollback<int> notTheUser(userSelecting_, 0);
    const int last = itemsModel_->columnCount() - 1;
    QItemSelection selection;
    QModelIndex first;
    for (const QVariant& item : items) {
        const QModelIndex index = itemsModel_->indexForItem(item);
        // Items without a row are passed over; the rest are still selected.
        if (!index.isValid() || last < 0) continue;
        selection.select(index, index.siblingAtColumn(last));
        // The items may come in any order, so the topmost row is tracked here to become the
        // current one.
        if (!first.isValid() || index.row() < first.row()) first = index;
    }
    // None of the items has a row: the selection is cleared and the current index stays where it
    // is.
    if (selection.isEmpty()) {
        selectionModel()->clearSelection();
        return;
    }
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    selectionModel()->setCurrentIndex(first, QItemSelectionModel::NoUpdate);
}

void OutlineView::selectionDidChange()
{
    // Quiet during a change wrapped in keepingSelectedItems(), which compares the items at its end
    // and reports by itself.
    if (dataSource_ && !reloading_) dataSource_->outlineViewSelectionDidChange(this);
}

QItemSelectionModel::SelectionFlags OutlineView::selectionCommand(const QModelIndex& index, const QEvent* event) const
{
    return selectionCommandFor(index, [&] { return QTreeView::selectionCommand(index, event); });
}

// --- drawing

void OutlineView::drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // Qt's tree draws the row through the subclass hook, in the outline's
    // coordinates; the hook's default comes back to paintRowInViewport.
    RowPainting painting;
    // The record lives on this stack frame, and rowPainting_ points to it for the length of the
    // call alone. It hands Qt's option and render hints on to drawRow(qint64, ...), whose
    // parameters have no room for them.
    painting.option = &option;
    painting.row = index.row();
    painting.renderHints = int(painter->renderHints());
    const QScopedValueRollback<const RowPainting*> current(rowPainting_, &painting);
    GraphicsContext context(painter, true, viewport()->height());
    const QPointF offset = contentOffset();
    // Moves the origin from the viewport's corner to the outline's, so that rectOfRow() and
    // frameOfCellAtColumn() can be used as they are for drawing.
    painter->translate(-offset);
    context.setBaseTransformToCurrent();
    const QRectF rowRect = QRectF(option.rect).translated(offset);
    // paintClip_ holds the area of the running paint event. Outside of one it is empty, and the
    // row's own rectangle takes its place.
    const QRectF clip = paintClip_.isEmpty() ? rowRect : paintClip_;
    const_cast<OutlineView*>(this)->drawRow(qint64(index.row()), clip);
}

void OutlineView::paintRowInViewport(QPainter* painter, const QStyleOptionViewItem& option,
                                     const QModelIndex& index) const
{
    // The selection is highlightSelectionInClipRect's: the cells draw their
    // text in the selected colours over it, without a fill of their own.
    QStyleOptionViewItem shown = option;
    // The selection was filled earlier in the paint event. An opaque highlight brush would let Qt
    // paint over it; the text colours of the palette are left as they are.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        shown.palette.setBrush(group, QPalette::Highlight, Qt::transparent);
    const bool group = itemsModel_ && itemsModel_->mayHaveGroupRows() && itemsModel_->isGroupItem(index);
    if (!group) {
        // The base class is named explicitly: an unqualified call would reach the override above
        // and start the row over.
        QTreeView::drawRow(painter, shown, index);
    } else {
        // A group row's band runs under its indentation too; its title spans
        // the visible columns from the first one on.
        painter->fillRect(QRect(0, option.rect.y(), viewport()->width(), option.rect.height()), TableCells::groupRowColor());
        QStyleOptionViewItem cell = shown;
        // Qt's drawRow() is passed by for group rows, so the selected and focused states it would
        // have worked out are set here by hand.
        if (selectionModel() && selectionModel()->isSelected(index.siblingAtColumn(0))) cell.state |= QStyle::State_Selected;
        if (currentIndex().row() == index.row() && hasFocus()) cell.state |= QStyle::State_HasFocus;
        paintGroupTitle(painter, cell, index, option.rect.y(), option.rect.height(), 0);
    }
    // An item that can open shows its triangle in the last step of the
    // first column's indentation.
    const QModelIndex first = index.siblingAtColumn(0);
    const int inset = contentInset(first);
    const int step = qRound(indentation_);
    // An inset above 0 also means that there is an items model, so the lines below use it without
    // a check.
    if (inset <= 0 || isColumnHidden(0)) return;
    if (inset < step || !itemsModel_->showsOutlineCell(first) || !itemsModel_->isRowExpandable(first.row())) return;
    const int x = header()->sectionViewportPosition(0);
    // This is the whole indented part of the first column, on its right side when the layout runs
    // from right to left. The triangle then takes the one step of it that borders on the content.
    const QRect place = isRightToLeft() ? QRect(x + header()->sectionSize(0) - inset, option.rect.y(), inset, option.rect.height())
                                        : QRect(x, option.rect.y(), inset, option.rect.height());
    const QRect triangle = isRightToLeft() ? QRect(place.x(), place.y(), step, place.height())
                                           : QRect(place.right() + 1 - step, place.y(), step, place.height());
    paintDisclosure(painter, triangle, first.row(), selectionModel() && selectionModel()->isSelected(first));
}

bool OutlineView::paintDataCell(QPainter* painter, const QModelIndex& index) const
{
    const RowCells* cells = rowCells_;
    // rowCells_ is set while drawRow() has prepared cells for a row. The test of the row number
    // keeps a delegate call for another row from drawing these cells in the wrong place. A result
    // of false leaves the drawing to the delegate.
    if (!cells || !itemsModel_ || index.model() != itemsModel_ || index.row() != cells->row) return false;
    std::shared_ptr<Cell> cell;
    QRectF frame;
    if (cells->fullWidth) {
        // Drawn once, with the first column that draws; the others stay empty.
        int first = 0;
        while (first < header()->count() && header()->isSectionHidden(first)) ++first;
        // True without drawing anything: the full-width cell covers these columns, and the
        // delegate must not add their text on top of it.
        if (index.column() != first) return true;
        cell = cells->fullWidth;
        frame = rectOfRow(cells->row);
    } else {
        const auto column = size_t(index.column());
        if (column >= cells->columns.size() || !cells->columns[column]) return false;
        cell = cells->columns[column];
        frame = frameOfCellAtColumn(index.column(), cells->row);
    }
    // The context sets up the painter for the cell's coordinates. It is closed by the inner scope
    // before restore(), so the delegate gets the painter back as it was.
    painter->save();
    {
        GraphicsContext context(painter, true, viewport()->height());
        painter->translate(-contentOffset());
        context.setBaseTransformToCurrent();
        cell->drawWithFrame(frame, const_cast<OutlineView*>(this));
    }
    painter->restore();
    return true;
}

// --- geometry and drawing of rows

QPointF OutlineView::contentOffset() const
{
    // The outline's coordinates start at the top of the first row, the viewport's at the visible
    // corner. Scrolled down by 300, the viewport's y of 20 is the outline's 320: adding the offset
    // leads into the outline, subtracting it leads back.
    return QPointF(horizontalOffset(), verticalOffset());
}

QRectF OutlineView::rectOfRow(qint64 row) const
{
    if (!itemsModel_ || row < 0 || row >= numberOfRows() || header()->count() == 0) return QRectF();
    // visualRect() is empty for a hidden column, so the row is measured in the first one that
    // shows.
    int shown = 0;
    while (shown + 1 < header()->count() && header()->isSectionHidden(shown)) ++shown;
    const QRect cell = visualRect(itemsModel_->index(int(row), shown));
    if (cell.height() <= 0) return QRectF();
    // At least as wide as the visible part, so that selection and full-width cells reach the right
    // edge when the columns end before it.
    const qreal width = std::max(viewport()->width() + horizontalOffset(), header()->length());
    return QRectF(0, cell.y() + verticalOffset(), width, cell.height());
}

OutlineView::RowRange OutlineView::rowsInRect(const QRectF& rect) const
{
    const qint64 count = numberOfRows();
    if (count == 0 || rect.height() <= 0) return {};
    // A rectangle on screen (a paint's, a tool tip's) is looked for among the
    // rows on screen only: with rows of their own heights Qt finds a row's
    // place by walking from the top row on screen.
    qint64 lowest = 0;
    qint64 highest = count;
    const QRectF visible = QRectF(QPointF(0, 0), QSizeF(viewport()->size())).translated(contentOffset());
    if (rect.top() >= visible.top() && rect.bottom() <= visible.bottom()) {
        const int top = rowAtViewportY(0);
        const int bottom = rowAtViewportY(viewport()->height() - 1);
        if (top >= 0) lowest = top;
        // highest is exclusive, hence the + 1. When the viewport extends below the rows there is
        // no row at its bottom, and the search keeps the full count as its end.
        if (bottom >= 0) highest = std::min<qint64>(count, bottom + 1);
    }
    // Rows lie top to bottom: the first that ends below the top, then the
    // first that starts at or below the bottom.
    const auto firstRow = [&](const std::function<bool(const QRectF&)>& before, qint64 from) {
        qint64 low = from;
        qint64 high = highest;
        // A binary search: before must hold for a first run of rows and for none after it. The
        // result is the first row where it fails, or highest when it holds throughout.
        while (low < high) {
            const qint64 middle = low + (high - low) / 2;
            if (before(rectOfRow(middle)))
                low = middle + 1;
            else
                high = middle;
        }
        return low;
    };
    // With rows 20 high and a rectangle from 30 to 70, row 0 ends at 20 and is passed, so first is
    // 1. Row 3 starts at 60 and row 4 at 80, so last is 4 and the result is three rows from row 1.
    // Rows that merely touch an edge are left out.
    const qint64 first = firstRow([&](const QRectF& r) { return r.bottom() <= rect.top(); }, lowest);
    const qint64 last = firstRow([&](const QRectF& r) { return r.top() < rect.bottom(); }, first);
    return {first, std::max<qint64>(0, last - first)};
}

qint64 OutlineView::rowAtPoint(const QPointF& point) const
{
    // The height must be above 0, since rowsInRect() finds nothing in an empty rectangle. It is
    // tiny so that the point matches one row: at y = 20 between two rows of height 20 the answer
    // is the lower one.
    const RowRange rows = rowsInRect(QRectF(point.x(), point.y(), 1, 0.001));
    return rows.length > 0 ? rows.location : -1;
}

qint64 OutlineView::columnAtPoint(const QPointF& point) const
{
    if (point.x() < 0) return -1;
    // Rounded down, not towards zero: a point half a pixel left of the viewport becomes -1 and not
    // 0.
    return columnAt(qFloor(point.x() - horizontalOffset()));
}

bool OutlineView::isRowSelected(qint64 row) const
{
    if (!selectionModel() || !itemsModel_ || row < 0 || row >= numberOfRows()) return false;
    // While a proposal is being answered, the selection model already holds the proposed rows, so
    // the remembered ones are used, in step with selectedRowIndexes().
    if (selectionBeforeProposal_) return selectionBeforeProposal_->contains(int(row));
    const QModelIndex index = itemsModel_->index(int(row), 0);
    return selectionModel()->isSelected(index) && TableViewsDetail::isSelectable(index);
}

QRectF OutlineView::frameOfCellAtColumn(qint64 column, qint64 row) const
{
    if (!itemsModel_ || column < 0 || column >= itemsModel_->columnCount() || header()->isSectionHidden(int(column)))
        return QRectF();
    const QRectF rowRect = rectOfRow(row);
    if (rowRect.isEmpty()) return QRectF();
    // sectionPosition() counts from the start of the columns and so fits the outline's
    // coordinates. cellRectInViewport() uses sectionViewportPosition() for the same cell on
    // screen.
    QRectF cell(header()->sectionPosition(int(column)), rowRect.y(), header()->sectionSize(int(column)),
                rowRect.height());
    if (column == 0) {
        // The indentation and the triangle's place stay free.
        const qreal inset = std::min<qreal>(cell.width(), contentInset(itemsModel_->index(int(row), 0)));
        if (isRightToLeft())
            cell.setWidth(cell.width() - inset);
        else
            cell.setLeft(cell.left() + inset);
    }
    return cell;
}

void OutlineView::highlightSelectionInClipRect(const QRectF& clipRect)
{
    GraphicsContext* context = GraphicsContext::current();
    // The method draws into the current graphics context and does nothing without one;
    // paintEvent() sets it up before the call.
    if (!context || !context->painter() || !selectionModel() || !selectionModel()->hasSelection()) return;
    const QPalette::ColorGroup group = !isEnabled() ? QPalette::Disabled
                                     : isActiveWindow() ? QPalette::Active
                                                        : QPalette::Inactive;
    const QBrush brush = palette().brush(group, QPalette::Highlight);
    if (brush.style() == Qt::NoBrush || brush.color().alpha() == 0) return;
    const RowRange rows = rowsInRect(clipRect);
    // Rows outside the clip are not visited, and the fill is cut to the clip so that a partial
    // repaint stays within its area.
    for (qint64 row = rows.location; row < rows.location + rows.length; ++row)
        if (isRowSelected(row)) context->painter()->fillRect(rectOfRow(row).intersected(clipRect), brush);
}

void OutlineView::drawRow(qint64 row, const QRectF& clipRect)
{
    Q_UNUSED(clipRect);
    GraphicsContext* context = GraphicsContext::current();
    const QModelIndex index = row >= 0 && row < numberOfRows() ? indexOfRow(int(row)) : QModelIndex();
    if (!context || !context->painter() || !index.isValid()) return;
    RowCells cells;
    cells.row = row;
    if (dataSource_) {
        // Column -1 asks for one cell spanning the row. The separate columns are asked for when
        // there is none, and hidden ones keep a null entry that paintDataCell() takes as not its
        // own.
        cells.fullWidth = preparedCellAtColumn(-1, row);
        if (!cells.fullWidth) {
            const int columns = itemsModel_->columnCount();
            cells.columns.resize(size_t(std::max(0, columns)));
            for (int column = 0; column < columns; ++column)
                if (!header()->isSectionHidden(column))
                    cells.columns[size_t(column)] = preparedCellAtColumn(column, row);
        }
    }
    // True when this call came through Qt's drawing of the same row. A subclass may also call the
    // method directly; an option is then built from the view and the row's rectangle.
    const bool painting = rowPainting_ && rowPainting_->row == row;
    QStyleOptionViewItem option;
    if (painting) {
        option = *rowPainting_->option;
    } else {
        initViewItemOption(&option);
        const QRectF rect = rectOfRow(row).translated(-contentOffset());
        option.rect = QRect(0, qRound(rect.y()), viewport()->width(), qRound(rect.height()));
    }
    QPainter* painter = context->painter();
    painter->save();
    // Back to the viewport's pixels and the hints Qt's drawing had.
    painter->translate(contentOffset());
    if (painting) {
        // The drawing in between may have changed the hints. Clearing the full set first is needed
        // because setRenderHints() with true adds hints and removes none.
        painter->setRenderHints(QPainter::RenderHints(~0), false);
        painter->setRenderHints(QPainter::RenderHints(rowPainting_->renderHints), true);
    }
    // cells lives in this stack frame; the rollback makes sure that rowCells_ does not point to it
    // after the row is drawn.
    const QScopedValueRollback<const RowCells*> shown(rowCells_, &cells);
    paintRowInViewport(painter, option, index);
    painter->restore();
}

std::shared_ptr<Cell> OutlineView::preparedCellAtColumn(qint64 column, qint64 row)
{
    if (!dataSource_ || !itemsModel_ || row < 0 || row >= numberOfRows()) return nullptr;
    const QList<TableColumn>& columns = itemsModel_->columns();
    // Negative columns pass this test on purpose of the line below, where they select the spanning
    // column. A null result means that the data source has no cell and the caller has to manage
    // without.
    if (column >= columns.size()) return nullptr;
    const TableColumn spanning;
    const TableColumn& shown = column < 0 ? spanning : columns[column];
    const QVariant item = itemsModel_->itemAtRow(int(row));
    std::shared_ptr<Cell> cell = dataSource_->outlineViewDataCellForTableColumn(this, shown, item);
    if (!cell) return nullptr;
    // Value and highlight are set just before each use, so the data source may hand out the same
    // cell for one row after another.
    cell->setObjectValue(dataSource_->outlineViewObjectValue(this, shown, item));
    cell->setHighlighted(isRowSelected(row));
    return cell;
}

QString OutlineView::toolTipForCellAtPoint(const QPointF& point, QRectF* rect)
{
    // Cleared at the start, so the caller sees an empty rectangle on each early return and when
    // there is no tip.
    if (rect) *rect = QRectF();
    if (!dataSource_ || !itemsModel_) return QString();
    const qint64 row = rowAtPoint(point);
    const qint64 column = columnAtPoint(point);
    if (row < 0 || column < 0 || column >= itemsModel_->columns().size()) return QString();
    // The same order as in drawRow(): a cell spanning the row wins over the column's, and the
    // frame follows the cell that was found.
    std::shared_ptr<Cell> cell = preparedCellAtColumn(-1, row);
    QRectF frame = rectOfRow(row);
    if (!cell) {
        frame = frameOfCellAtColumn(column, row);
        cell = preparedCellAtColumn(column, row);
    }
    const TableColumn& shown = itemsModel_->columns()[column];
    const QVariant item = itemsModel_->itemAtRow(int(row));
    // Without a prepared cell, a plain one carrying the value is made, so the data source gets a
    // valid reference in any case.
    if (!cell) cell = std::make_shared<Cell>(dataSource_->outlineViewObjectValue(this, shown, item));
    const QString tip = dataSource_->outlineViewToolTipForCell(this, *cell, frame, shown, item, point);
    if (rect && !tip.isEmpty()) *rect = frame;
    return tip;
}

bool OutlineView::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::ToolTip && dataSource_) {
        const auto* help = static_cast<QHelpEvent*>(event);
        const QPointF offset = contentOffset();
        QRectF rect;
        const QString tip = toolTipForCellAtPoint(QPointF(help->pos()) + offset, &rect);
        if (!tip.isEmpty()) {
            // Qt expects the rectangle in the viewport's coordinates and hides the tip when the
            // pointer leaves it. With an empty tip the event goes on to Qt's handler, which asks
            // the model and delegate.
            QToolTip::showText(help->globalPos(), tip, viewport(), rect.translated(-offset).toAlignedRect());
            return true;
        }
    }
    return QTreeView::viewportEvent(event);
}

void OutlineView::drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const
{
    // Qt's tree has no branches of its own here (drawRow draws the triangles).
    Q_UNUSED(painter);
    Q_UNUSED(rect);
    Q_UNUSED(index);
}

void OutlineView::recordClick(const QPoint& position)
{
    const QModelIndex index = indexAt(position);
    noteClick(index.isValid() ? index.row() : -1, columnAt(position.x()));
}

void OutlineView::mousePressEvent(QMouseEvent* event)
{
    const QPoint position = event->position().toPoint();
    recordClick(position);
    // A click on a triangle opens or closes its row and selects nothing; a
    // row without its triangle takes the click as any other.
    const QModelIndex index = indexAt(position);
    if (index.isValid() && event->button() == Qt::LeftButton && showsDisclosure(index)
        && disclosureRect(index).contains(position)) {
        // Returns before userSelecting_ is raised and before Qt's handler runs, so the click
        // changes no selection and starts no drag. It has been noted by recordClick() all the
        // same.
        setRowExpanded(index, !isExpanded(index.siblingAtColumn(0)));
        event->accept();
        return;
    }
    {
        // Raised for the length of Qt's handler, so selection changes made in it count as the
        // user's and become proposals. The program's own selecting methods set it to 0 for
        // themselves.
        const QScopedValueRollback<int> selecting(userSelecting_, userSelecting_ + 1);
        QTreeView::mousePressEvent(event);
    }
    currentFollowsSelection();
    // The row is looked up again after the handler, because what the selection change set off may
    // have moved the rows.
    if (dataSource_) dragSourceMousePress(event, rowAtViewportY(position.y()));
}

void OutlineView::mouseMoveEvent(QMouseEvent* event)
{
    if (dataSource_ && dragSourceMouseMove(event)) {
        // The drag took the rest of the press.
        setState(NoState);
        event->accept();
        return;
    }
    {
        // A move with the button held extends the selection, so it can bring a proposal just as a
        // press does.
        const QScopedValueRollback<int> selecting(userSelecting_, userSelecting_ + 1);
        QTreeView::mouseMoveEvent(event);
    }
    currentFollowsSelection();
}

void OutlineView::mouseReleaseEvent(QMouseEvent* event)
{
    dragSourceMouseRelease();
    {
        // Qt leaves some selection changes to the release, such as a click on one of several
        // selected rows, so the release counts as the user's doing too.
        const QScopedValueRollback<int> selecting(userSelecting_, userSelecting_ + 1);
        QTreeView::mouseReleaseEvent(event);
    }
    currentFollowsSelection();
}

void OutlineView::keyPressEvent(QKeyEvent* event)
{
    {
        // Covers the arrow keys as well as select all. A key that opens or closes a row passes
        // through keepingSelectedItems(), which takes the mark away for that part.
        const QScopedValueRollback<int> selecting(userSelecting_, userSelecting_ + 1);
        QTreeView::keyPressEvent(event);
    }
    currentFollowsSelection();
}

void OutlineView::paintEvent(QPaintEvent* event)
{
    layoutRowViewsIfNeeded();
    if (drawsRowsWithRowViews()) return; // the row views draw every row on screen
    // The selection first, then Qt's tree draws each row through drawRow.
    const QPointF offset = contentOffset();
    paintClip_ = QRectF(event->rect()).translated(offset);
    {
        // The scope ends this painter before QTreeView::paintEvent() begins its own: a widget can
        // have one active painter at a time.
        QPainter painter(viewport());
        GraphicsContext context(&painter, true, viewport()->height());
        painter.translate(-offset);
        context.setBaseTransformToCurrent();
        highlightSelectionInClipRect(paintClip_);
    }
    QTreeView::paintEvent(event);
    // Emptied again so that a row drawn outside a paint event falls back to its own rectangle in
    // drawRow().
    paintClip_ = QRectF();
}

void OutlineView::focusInEvent(QFocusEvent* event)
{
    QTreeView::focusInEvent(event);
    rowViewsFocusDidChange();
}

void OutlineView::focusOutEvent(QFocusEvent* event)
{
    QTreeView::focusOutEvent(event);
    rowViewsFocusDidChange();
}

void OutlineView::resizeEvent(QResizeEvent* event)
{
    QTreeView::resizeEvent(event);
    viewportDidResize();
    setNeedsRowViewsLayout();
}

void OutlineView::mouseDoubleClickEvent(QMouseEvent* event)
{
    const QPoint position = event->position().toPoint();
    recordClick(position);
    // Held across the base handler: what it announces may reload the rows.
    const QPersistentModelIndex clicked(indexAt(position));
    {
        const QScopedValueRollback<int> selecting(userSelecting_, userSelecting_ + 1);
        QTreeView::mouseDoubleClickEvent(event);
    }
    currentFollowsSelection();
    if (event->button() != Qt::LeftButton) return;
    // Invalid if the row went away during Qt's handler. Nothing is opened then, but the double
    // action is still sent.
    const QModelIndex index = clicked;
    if (index.isValid() && expandsOnDoubleClick() && showsDisclosure(index)
        && !disclosureRect(index).contains(position)) {
        // The state is read after Qt's handler, so the row is toggled from what it is now.
        const QModelIndex first = index.siblingAtColumn(0);
        setRowExpanded(first, !isExpanded(first));
    }
    sendDoubleAction();
}

QModelIndex OutlineView::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers)
{
    const QModelIndex current = currentIndex();
    if (!itemsModel_ || !current.isValid() || (cursorAction != MoveLeft && cursorAction != MoveRight))
        return QTreeView::moveCursor(cursorAction, modifiers);
    // Right opens a closed row, left closes an open one or goes to the parent.
    const QModelIndex first = current.siblingAtColumn(0);
    if (cursorAction == MoveRight) {
        if (showsDisclosure(first) && !isExpanded(first)) {
            setRowExpanded(first, true);
            // Read again and not taken from current: keepingSelectedItems() has taken the current
            // index away and set it anew, and the rows may have shifted. Returning it keeps the
            // cursor where it is.
            return currentIndex();
        }
        return QTreeView::moveCursor(cursorAction, modifiers);
    }
    if (showsDisclosure(first) && isExpanded(first)) {
        setRowExpanded(first, false);
        return currentIndex();
    }
    // A top-level row has no parent with a row of its own, so the index is invalid and Qt's
    // handling of the key takes over. Otherwise the cursor goes to the parent in the same column.
    const QModelIndex parent = itemsModel_->indexForItem(itemsModel_->parentForItem(itemsModel_->itemForIndex(first)),
                                                         current.column());
    return parent.isValid() ? parent : QTreeView::moveCursor(cursorAction, modifiers);
}

} // namespace Platform
