/*
 * Keeps a table's columns model, its QHeaderView and the layout saved in UserDefaults in step. A
 * change to the columns follows one path: the header's current sizes are captured into the model,
 * the model changes, the result is applied to the header, and the layout is saved. The applying_
 * counter marks header changes made by this code, so that the section signals are not taken for
 * the user's and nothing is saved half way. Drags in the header come in through sectionResized and
 * sectionMoved and are turned into model changes. setUpColumnsHeader has to run before
 * setColumnsModel, which applies columns and saved state only when there is a header.
 */
#include "Platform/UI/TableColumnsSupport.h"

#include "Platform/Base/UserDefaults.h"
#include "Platform/UI/TableCells.h"

#include <QAbstractItemView>
#include <QItemSelectionModel>
#include <QPainter>
#include <QSignalBlocker>
#include <QStyleOptionHeader>
#include <algorithm>
#include <cmath>

namespace Platform {

// ================================================================ TableColumnAutosave

namespace TableColumnAutosave {

// Saved layouts are found again by this text and the one in hiddenColumnsKey; changing either
// prefix loses what users have stored.
QString columnsKey(const QString& name)
{
    return QStringLiteral("NSTableView Columns ") + name;
}

QString hiddenColumnsKey(const QString& name)
{
    return QStringLiteral("NSTableView Hidden Columns ") + name;
}

// Null when nothing is saved under the identifier. The pointer leads into columns and ends with a
// change of that list.
const SavedColumn* SavedState::column(const QString& identifier) const
{
    for (const SavedColumn& c : columns)
        if (c.identifier == identifier) return &c;
    return nullptr;
}

namespace AutosaveDetail {

double parseWidth(const QVariant& value)
{
    bool ok = false;
    double width = -1;
    switch (value.metaType().id()) {
    case QMetaType::QString:
        width = value.toString().trimmed().toDouble(&ok);
        break;
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        width = value.toDouble(&ok);
        break;
    default:
        break;
    }
    return ok && std::isfinite(width) && width > 0 ? width : -1;
}

// An unknown width (-1) is written as "0", which parseWidth reads back as -1, so a column with no
// known width stays that way through saving and reading.
QString widthText(double width)
{
    return QString::number(width > 0 ? width : 0, 'g', 10);
}

} // namespace AutosaveDetail

// The columns are a flat list of identifier and width in turn: ["name", "120", "size"] gives name
// at 120 and size with no width. A pair with an unusable identifier is skipped whole, which keeps
// the rest aligned, and the first of two equal identifiers wins. Without defaults or a name the
// state is empty.
SavedState read(const UserDefaults* defaults, const QString& name)
{
    SavedState state;
    if (!defaults || name.isEmpty()) return state;
    const QVariant columns = defaults->objectForKey(columnsKey(name));
    if (columns.metaType().id() == QMetaType::QVariantList) {
        const QVariantList list = columns.toList();
        for (qsizetype i = 0; i < list.size(); i += 2) {
            if (list[i].metaType().id() != QMetaType::QString) continue;
            const QString identifier = list[i].toString();
            if (identifier.isEmpty() || state.column(identifier)) continue;
            const double width = i + 1 < list.size() ? AutosaveDetail::parseWidth(list[i + 1]) : -1;
            state.columns.append({identifier, width});
        }
    }
    const QVariant hidden = defaults->objectForKey(hiddenColumnsKey(name));
    if (hidden.metaType().id() == QMetaType::QVariantList) {
        // Set for an empty list too: it tells "no column is hidden" from "nothing was ever saved
        // about hiding".
        state.hasHiddenList = true;
        for (const QVariant& identifier : hidden.toList())
            if (identifier.metaType().id() == QMetaType::QString) state.hidden.insert(identifier.toString());
    }
    return state;
}

// Writes the table's columns in their order, then the columns found only in previous. previous
// must therefore be read before the write, or the layout of a column removed for the moment is
// lost.
void write(UserDefaults* defaults, const QString& name, const QList<TableColumn>& columns, const SavedState& previous)
{
    if (!defaults || name.isEmpty()) return;
    QVariantList list;
    QVariantList hidden;
    QSet<QString> written;
    for (const TableColumn& column : columns) {
        // A column without an identifier could not be found again, and a second one with the same
        // identifier would be dropped by read.
        if (column.identifier.isEmpty() || written.contains(column.identifier)) continue;
        written.insert(column.identifier);
        list << column.identifier << AutosaveDetail::widthText(column.width);
        if (column.hidden) hidden << column.identifier;
    }
    // Columns the table does not hold now keep what was saved for them.
    for (const SavedColumn& column : previous.columns) {
        if (written.contains(column.identifier)) continue;
        written.insert(column.identifier);
        list << column.identifier << AutosaveDetail::widthText(column.width);
        if (previous.hidden.contains(column.identifier)) hidden << column.identifier;
    }
    // Defaults are touched only when the list differs. Widths are stored as text, so an unchanged
    // layout compares equal to what was read.
    if (defaults->objectForKey(columnsKey(name)) != QVariant(list)) defaults->setObject(list, columnsKey(name));
    if (defaults->objectForKey(hiddenColumnsKey(name)) != QVariant(hidden))
        defaults->setObject(hidden, hiddenColumnsKey(name));
}

} // namespace TableColumnAutosave

// ================================================================ TableHeaderView

namespace TableHeaderDetail {

// Only a QImage counts; a pixmap or icon under the same role is left to Qt's own header drawing.
QImage headerImage(const QAbstractItemModel* model, int section, Qt::Orientation orientation)
{
    if (!model) return QImage();
    const QVariant value = model->headerData(section, orientation, Qt::DecorationRole);
    return value.metaType().id() == QMetaType::QImage ? value.value<QImage>() : QImage();
}

} // namespace TableHeaderDetail

TableHeaderView::TableHeaderView(Qt::Orientation orientation, QWidget* parent) : QHeaderView(orientation, parent) {}

void TableHeaderView::initStyleOptionForIndex(QStyleOptionHeader* option, int logicalIndex) const
{
    QHeaderView::initStyleOptionForIndex(option, logicalIndex);
    if (!TableHeaderDetail::headerImage(model(), logicalIndex, orientation()).isNull()) {
        // The image is drawn centred after the section; Qt would put it at the left.
        option->icon = QIcon();
        // The image stands in for the title, so the text goes too; otherwise both would be drawn
        // over each other.
        option->text.clear();
    }
}

// The base call draws the section without icon or text, thanks to initStyleOptionForIndex, and the
// image goes on top. A section of 20 by 20 leaves 16 by 16 for it.
void TableHeaderView::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    QHeaderView::paintSection(painter, rect, logicalIndex);
    const QImage image = TableHeaderDetail::headerImage(model(), logicalIndex, orientation());
    if (image.isNull()) return;
    const QRectF target = TableCells::imageRectInRect(image.size(), QRectF(rect).adjusted(2, 2, -2, -2));
    if (target.isEmpty()) return;
    painter->save();
    // The style may leave an empty clip behind after drawing the section.
    painter->setClipRect(rect);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawImage(target, image);
    painter->restore();
}

// ================================================================ TableColumnsSupport

TableColumnsSupport::TableColumnsSupport() = default;

// The header must not be null. A reordering setting made earlier is applied here.
void TableColumnsSupport::setUpColumnsHeader(QAbstractItemView* view, QHeaderView* header)
{
    view_ = view;
    header_ = header;
    header->setSectionsMovable(allowsReordering_);
    // Each column keeps its own minimum width (icon columns are narrow).
    header->setMinimumSectionSize(1);
    // The lambdas hold a bare this, with the view as their context object. The connections are
    // kept so that the destructor can cut them while the view still exists.
    connections_ << QObject::connect(header, &QHeaderView::sectionResized, view,
                                     [this](int logical, int oldSize, int newSize) { sectionResized(logical, oldSize, newSize); });
    connections_ << QObject::connect(header, &QHeaderView::sectionMoved, view,
                                     [this](int logical, int oldVisual, int newVisual) { sectionMoved(logical, oldVisual, newVisual); });
}

TableColumnsSupport::~TableColumnsSupport()
{
    // The view's widget outlives this base while it is torn down: its header
    // must not call in any more.
    for (const QMetaObject::Connection& connection : std::as_const(connections_)) QObject::disconnect(connection);
}

// Null is accepted and leaves the table without columns. The model's own layout goes to the header
// first, and a saved one is then laid over it.
void TableColumnsSupport::setColumnsModel(TableColumnsModel* model)
{
    shownModel_ = model;
    if (!shownModel_ || !header_) return;
    applyColumnsToHeader();
    if (isAutosaving()) restoreSavedState();
}

// Gives a copy with the header's live widths and hidden flags. A hidden section measures 0 in the
// header, so its width comes from the model: a column hidden at 80 is reported as hidden with a
// width of 80.
QList<TableColumn> TableColumnsSupport::tableColumns() const
{
    if (!shownModel_) return {};
    QList<TableColumn> columns = shownModel_->columns();
    for (int i = 0; i < columns.size() && header_ && i < header_->count(); ++i) {
        columns[i].hidden = header_->isSectionHidden(i);
        if (!columns[i].hidden) columns[i].width = header_->sectionSize(i);
    }
    return columns;
}

int TableColumnsSupport::numberOfColumns() const
{
    return shownModel_ ? int(shownModel_->columns().size()) : 0;
}

int TableColumnsSupport::columnWithIdentifier(const QString& identifier) const
{
    return shownModel_ ? shownModel_->columnForIdentifier(identifier) : -1;
}

// Brings the model's record of this column up to date before handing out a pointer to it, although
// the method is const. The pointer is good until the model's columns change.
const TableColumn* TableColumnsSupport::tableColumnWithIdentifier(const QString& identifier) const
{
    const int column = columnWithIdentifier(identifier);
    if (column < 0) return nullptr;
    if (header_ && column < header_->count()) {
        shownModel_->noteColumnHidden(column, header_->isSectionHidden(column));
        if (!header_->isSectionHidden(column)) shownModel_->noteColumnWidth(column, header_->sectionSize(column));
    }
    return &shownModel_->columns()[column];
}

void TableColumnsSupport::applyColumnsToHeader()
{
    if (!header_ || !shownModel_) return;
    // A counter and not a flag, because callers such as addTableColumn have already raised it
    // around this call.
    ++applying_;
    const int count = std::min(header_->count(), int(shownModel_->columns().size()));
    // The model's order is the order on screen.
    for (int logical = 0; logical < count; ++logical) {
        // Once a pass is done, the sections up to logical stand in their places, so later passes
        // fetch from further right. With 2, 0, 1 on screen, section 0 moves from 1 to 0 (0, 2, 1),
        // then section 1 from 2 to 1 (0, 1, 2).
        const int visual = header_->visualIndex(logical);
        if (visual != logical && visual >= 0) header_->moveSection(visual, logical);
    }
    for (int column = 0; column < count; ++column) applyColumnToHeader(column);
    --applying_;
}

// Expects a header, a model and a column that both have; the callers check this.
void TableColumnsSupport::applyColumnToHeader(int column)
{
    const TableColumn& c = shownModel_->columns()[column];
    // Only a Fixed section is turned back to Interactive, so a mode such as Stretch set on the
    // header survives.
    if (!(c.resizingMask & TableColumnUserResizingMask))
        header_->setSectionResizeMode(column, QHeaderView::Fixed);
    else if (header_->sectionResizeMode(column) == QHeaderView::Fixed)
        header_->setSectionResizeMode(column, QHeaderView::Interactive);
    if (c.width > 0) {
        // Shown before it is resized: a hidden section merely stores the new size for later.
        if (header_->isSectionHidden(column) && !c.hidden) header_->setSectionHidden(column, false);
        header_->resizeSection(column, qRound(c.clampedWidth(c.width)));
    } else if (!header_->isSectionHidden(column)) {
        // A width of 0 or less means the column has none of its own yet, so the size the header
        // chose is taken over.
        shownModel_->noteColumnWidth(column, header_->sectionSize(column));
    }
    // Hiding comes last, after the width has been handed to the header.
    if (header_->isSectionHidden(column) != c.hidden) header_->setSectionHidden(column, c.hidden);
}

// Runs change and then selects the same rows again over their full width, so that an inserted
// column is selected along with the rest. removedColumn names the column change takes away.
void TableColumnsSupport::keepingSelectedRows(const std::function<void()>& change, int removedColumn)
{
    QItemSelectionModel* selection = view_->selectionModel();
    QAbstractItemModel* model = view_->model();
    if (!selection || !model || model->columnCount() == 0) {
        change();
        return;
    }
    // Rows are remembered in a column that survives the change.
    const int anchor = removedColumn == 0 ? 1 : 0;
    QList<QPersistentModelIndex> rows;
    // The range's parent is passed on so that nested rows of a tree are found as well.
    for (const QItemSelectionRange& range : selection->selection())
        for (int row = range.top(); row <= range.bottom(); ++row) rows << model->index(row, anchor, range.parent());
    const QPersistentModelIndex current =
        selection->currentIndex().isValid() ? selection->currentIndex().siblingAtColumn(anchor) : QModelIndex();
    {
        // Listeners do not see the selection change and come back, but the view is not told to
        // repaint either, hence the explicit update at the end.
        const QSignalBlocker quiet(selection);
        change();
        const int last = model->columnCount() - 1;
        QItemSelection whole;
        for (const QPersistentModelIndex& row : std::as_const(rows))
            if (row.isValid() && last >= 0)
                whole.select(QModelIndex(row).siblingAtColumn(0), QModelIndex(row).siblingAtColumn(last));
        selection->select(whole, QItemSelectionModel::ClearAndSelect);
        // NoUpdate moves the current cell without touching the rows just selected.
        if (current.isValid())
            selection->setCurrentIndex(QModelIndex(current).siblingAtColumn(0), QItemSelectionModel::NoUpdate);
    }
    view_->viewport()->update();
}

// Must run before a change that ends in applyColumnsToHeader, which would otherwise put older
// widths back over what the header shows. Hidden columns keep the model's width, since their
// section measures 0.
void TableColumnsSupport::captureHeaderState()
{
    if (!header_ || !shownModel_) return;
    const int count = std::min(header_->count(), int(shownModel_->columns().size()));
    for (int column = 0; column < count; ++column) {
        const bool hidden = header_->isSectionHidden(column);
        shownModel_->noteColumnHidden(column, hidden);
        if (!hidden) shownModel_->noteColumnWidth(column, header_->sectionSize(column));
    }
}

// The new column goes to the end. While autosaving, a column saved earlier comes back with its
// saved width and hidden flag instead of those passed in.
void TableColumnsSupport::addTableColumn(const TableColumn& column)
{
    if (!shownModel_) makeOwnColumnsModel();
    if (!shownModel_) return;
    captureHeaderState();
    TableColumn added = column;
    if (isAutosaving()) {
        const auto saved = TableColumnAutosave::read(UserDefaults::standardUserDefaults(), autosaveName_);
        if (const auto* entry = saved.column(column.identifier); entry && entry->width > 0) added.width = entry->width;
        // Asked only for a column the saved list knows; an unknown one keeps its own flag instead
        // of being shown because it is absent from the hidden list.
        if (saved.hasHiddenList && saved.column(column.identifier))
            added.hidden = saved.hidden.contains(column.identifier);
    }
    keepingSelectedRows([&] {
        // Inserting a section makes the header send signals too, so the counter goes up before the
        // model changes.
        ++applying_;
        shownModel_->insertTableColumn(int(shownModel_->columns().size()), added);
        applyColumnsToHeader();
        --applying_;
    });
    tableColumnsDidChange();
    // Has to come after applying_ has dropped again, as saving is refused while it is raised.
    saveIfAutosaving();
}

// The header is captured first, so the column returned carries its width on screen. Its saved
// entry outlives it, because write carries over entries the table does not hold. An unknown
// identifier gives a default column.
TableColumn TableColumnsSupport::removeTableColumn(const QString& identifier)
{
    const int column = columnWithIdentifier(identifier);
    if (column < 0) return TableColumn();
    captureHeaderState();
    TableColumn removed;
    keepingSelectedRows(
        [&] {
            ++applying_;
            removed = shownModel_->removeTableColumn(column);
            applyColumnsToHeader();
            --applying_;
        },
        column);
    tableColumnsDidChange();
    saveIfAutosaving();
    return removed;
}

void TableColumnsSupport::moveColumn(int from, int to)
{
    if (!shownModel_) return;
    const int count = int(shownModel_->columns().size());
    // Out-of-range numbers, and a move to the same place, are ignored without saving.
    if (from < 0 || from >= count || to < 0 || to >= count || from == to) return;
    captureHeaderState();
    keepingSelectedRows([&] {
        ++applying_;
        shownModel_->moveTableColumn(from, to);
        applyColumnsToHeader();
        --applying_;
    });
    tableColumnsDidChange();
    saveIfAutosaving();
}

// Replaces the column with the same identifier but keeps its present width and hidden flag,
// whatever the argument says; those change through setWidthOfColumn and setColumnHidden. It saves
// nothing itself.
void TableColumnsSupport::setTableColumn(const TableColumn& column)
{
    const int at = columnWithIdentifier(column.identifier);
    if (at < 0) return;
    captureHeaderState();
    TableColumn replaced = column;
    replaced.width = shownModel_->columns()[at].width;
    replaced.hidden = shownModel_->columns()[at].hidden;
    ++applying_;
    shownModel_->replaceTableColumn(at, replaced);
    applyColumnToHeader(at);
    --applying_;
}

void TableColumnsSupport::setColumnHidden(const QString& identifier, bool hidden)
{
    setColumnHidden(columnWithIdentifier(identifier), hidden);
}

void TableColumnsSupport::setColumnHidden(int column, bool hidden)
{
    if (!shownModel_ || !header_ || column < 0 || column >= header_->count()) return;
    // Header and model must both agree already; if one of them lags, the call goes on and brings
    // them together.
    if (header_->isSectionHidden(column) == hidden && shownModel_->columns()[column].hidden == hidden) return;
    captureHeaderState();
    ++applying_;
    shownModel_->noteColumnHidden(column, hidden);
    header_->setSectionHidden(column, hidden);
    const double width = shownModel_->columns()[column].width;
    // A column may have had its limits changed while hidden, so the width is clamped again when it
    // is shown.
    if (!hidden && width > 0) header_->resizeSection(column, qRound(shownModel_->columns()[column].clampedWidth(width)));
    --applying_;
    saveIfAutosaving();
}

void TableColumnsSupport::setColumnWidth(const QString& identifier, double width)
{
    setWidthOfColumn(columnWithIdentifier(identifier), width);
}

void TableColumnsSupport::setWidthOfColumn(int column, double width)
{
    // Written as !(width > 0) so that NaN is turned away along with 0 and negative numbers.
    if (!shownModel_ || !header_ || column < 0 || column >= header_->count() || !(width > 0)) return;
    const double clamped = shownModel_->columns()[column].clampedWidth(width);
    ++applying_;
    shownModel_->noteColumnWidth(column, clamped);
    header_->resizeSection(column, qRound(clamped));
    --applying_;
    saveIfAutosaving();
}

void TableColumnsSupport::setColumnMinWidth(const QString& identifier, double width)
{
    const int column = columnWithIdentifier(identifier);
    if (column < 0) return;
    // tableColumns and not the model, because the comparison below needs the width on screen.
    TableColumn c = tableColumns()[column];
    c.minWidth = std::max(0.0, width);
    setTableColumn(c);
    // A column 50 wide given a minimum of 80 is widened to 80. A hidden one is left alone, as
    // setColumnHidden clamps it when it is shown.
    if (!c.hidden && c.width < c.clampedWidth(c.width)) setWidthOfColumn(column, c.clampedWidth(c.width));
}

void TableColumnsSupport::setColumnMaxWidth(const QString& identifier, double width)
{
    const int column = columnWithIdentifier(identifier);
    if (column < 0) return;
    TableColumn c = tableColumns()[column];
    c.maxWidth = std::max(0.0, width);
    setTableColumn(c);
    if (!c.hidden && c.width > c.clampedWidth(c.width)) setWidthOfColumn(column, c.clampedWidth(c.width));
}

void TableColumnsSupport::setColumnResizingMask(const QString& identifier, unsigned mask)
{
    const int column = columnWithIdentifier(identifier);
    if (column < 0) return;
    TableColumn c = shownModel_->columns()[column];
    // setTableColumn passes the mask on to the header, where the user-resizing bit decides between
    // a Fixed and an Interactive section.
    c.resizingMask = mask;
    setTableColumn(c);
}

void TableColumnsSupport::setHeaderImage(const QString& identifier, const QString& imageName)
{
    const int column = columnWithIdentifier(identifier);
    if (column < 0) return;
    TableColumn c = shownModel_->columns()[column];
    c.headerImageName = imageName;
    // Name and image replace each other: the one not being set is cleared here and in the other
    // overload, so an earlier picture does not linger.
    c.headerImage = QImage();
    setTableColumn(c);
}

void TableColumnsSupport::setHeaderImage(const QString& identifier, const QImage& image)
{
    const int column = columnWithIdentifier(identifier);
    if (column < 0) return;
    TableColumn c = shownModel_->columns()[column];
    c.headerImageName.clear();
    c.headerImage = image;
    setTableColumn(c);
}

// sectionResized asks this before clamping. The header decides a stretched section's size, and
// clamping it would only start a tug of war.
bool TableColumnsSupport::isStretched(int logical) const
{
    if (!header_) return false;
    if (header_->sectionResizeMode(logical) == QHeaderView::Stretch) return true;
    if (!header_->stretchLastSection()) return false;
    // The last visible section stretches.
    for (int visual = header_->count() - 1; visual >= 0; --visual) {
        const int candidate = header_->logicalIndex(visual);
        if (!header_->isSectionHidden(candidate)) return candidate == logical;
    }
    return false;
}

// Needs view_ to be set. The viewport leaves out the scroll bars that take up room beside it.
double TableColumnsSupport::availableWidth() const
{
    return view_->viewport() ? view_->viewport()->width() : 0;
}

// Takes widths by model column, skips hidden ones, and records the rounded size that the header
// gets. All resizes run under applying_, so the layout is saved once at the end.
void TableColumnsSupport::setWidths(const QList<double>& widths)
{
    ++applying_;
    for (int column = 0; column < widths.size() && column < header_->count(); ++column) {
        if (header_->isSectionHidden(column)) continue;
        const int width = qRound(widths[column]);
        if (header_->sectionSize(column) != width) header_->resizeSection(column, width);
        shownModel_->noteColumnWidth(column, width);
    }
    --applying_;
    saveIfAutosaving();
}

void TableColumnsSupport::sizeToFit()
{
    if (!shownModel_ || !header_) return;
    double total = 0;
    // A last column that the header stretches to the edge counts at the
    // width its limits allow, so that an icon column's fill is shared out.
    for (const TableColumn& c : tableColumns())
        if (!c.hidden) total += c.clampedWidth(c.width);
    // Noted so that the next viewportDidResize measures its change from the width the columns are
    // fitted to here.
    followedWidth_ = availableWidth();
    // With a viewport of 400 and visible columns of 100, 100 and 140, the 60 left over are shared
    // out; a negative rest shrinks the columns.
    spreadOverAutoresizingColumns(followedWidth_ - total);
}

// Shares delta equally among the visible columns whose mask allows autoresizing. A column that
// meets a limit drops out, and what it could not take is shared again among the others.
void TableColumnsSupport::spreadOverAutoresizingColumns(double delta)
{
    if (!shownModel_ || !header_) return;
    const QList<TableColumn> columns = tableColumns();
    QList<double> widths;
    QList<int> resizable;
    for (int i = 0; i < columns.size(); ++i) {
        widths << columns[i].width;
        if (!columns[i].hidden && (columns[i].resizingMask & TableColumnAutoresizingMask)) resizable << i;
    }
    const QList<int> changing = resizable;
    while (std::abs(delta) >= 0.5 && !resizable.isEmpty()) {
        // With 60 for three columns of 100, one limited to 110, the share is 20: they become 120,
        // 120 and 110, and 10 remain. The next round gives the two free ones 5 each, ending at
        // 125, 125 and 110.
        const double share = delta / double(resizable.size());
        QList<int> stillResizable;
        for (int i : std::as_const(resizable)) {
            const double proposed = widths[i] + share;
            const double width = columns[i].clampedWidth(proposed);
            delta -= width - widths[i];
            widths[i] = width;
            // Unchanged by clamping means it met no limit and can take part in the next round.
            if (width == proposed) stillResizable << i;
        }
        // No column met a limit, so the whole delta has been handed out.
        if (stillResizable.size() == resizable.size()) break;
        resizable = stillResizable;
    }
    // Whole points, the rounding carried from column to column, so that the
    // columns together move by the whole change: a point too many would
    // bring up the horizontal scroller.
    double carried = 0;
    for (int i : changing) {
        // Three columns of 103.33 become 103, 104 and 103, which add up to the exact 310; rounding
        // each by itself would give 309.
        const double exact = widths[i] + carried;
        double whole = std::round(exact);
        if (columns[i].clampedWidth(whole) != whole) whole = exact > whole ? std::floor(exact) : std::ceil(exact);
        if (columns[i].clampedWidth(whole) != whole) whole = widths[i];
        carried = exact - whole;
        widths[i] = whole;
    }
    setWidths(widths);
}

void TableColumnsSupport::setColumnAutoresizingStyle(TableColumnAutoresizingStyle style)
{
    if (style == autoresizingStyle_) return;
    autoresizingStyle_ = style;
    if (header_) {
        // Uniform columns fill the width themselves: the header's stretching
        // of the last one would fight them, and would hold a narrow (icon)
        // column far wider than its limits.
        if (style == TableColumnAutoresizingStyle::Uniform) {
            // Remembered so that leaving Uniform gives the header its former stretching back.
            stretchedLastSection_ = header_->stretchLastSection();
            header_->setStretchLastSection(false);
            if (shownModel_) {
                ++applying_;
                for (int column = 0; column < header_->count() && column < shownModel_->columns().size(); ++column) {
                    if (header_->isSectionHidden(column)) continue;
                    const int size = header_->sectionSize(column);
                    // The stretching just turned off may have left the last section outside its
                    // column's limits; it is brought back within them and noted.
                    const int clamped = qRound(shownModel_->columns()[column].clampedWidth(size));
                    if (clamped != size) header_->resizeSection(column, clamped);
                    shownModel_->noteColumnWidth(column, clamped);
                }
                --applying_;
            }
        } else {
            header_->setStretchLastSection(stretchedLastSection_);
        }
    }
    // A view not shown yet has no width of its own: the first one it gets is noted.
    followedWidth_ = view_ && view_->isVisible() ? availableWidth() : -1;
}

// Meant to be called when the viewport changes size. In the Uniform style a change from 400 to 450
// hands 50 points to the autoresizing columns.
void TableColumnsSupport::viewportDidResize()
{
    if (autoresizingStyle_ != TableColumnAutoresizingStyle::Uniform || !view_) return;
    const double width = availableWidth();
    // A collapsed view is passed over, so the columns are not squeezed and the next real width is
    // compared with the last real one.
    if (width <= 0) return;
    // The first width seen is only noted: the columns were made for it (or
    // for the nib's), unless sizeToFit has fitted them to one already.
    if (followedWidth_ > 0 && width != followedWidth_) spreadOverAutoresizingColumns(width - followedWidth_);
    followedWidth_ = width;
}

// The last visible column, in the model's order, takes the slack within its limits, whatever its
// resizing mask. At widths 100, 100 and 120 in a viewport of 400 it becomes 120 + 400 - 320 = 200.
void TableColumnsSupport::sizeLastColumnToFit()
{
    if (!shownModel_ || !header_) return;
    const QList<TableColumn> columns = tableColumns();
    int last = -1;
    double total = 0;
    for (int i = 0; i < columns.size(); ++i) {
        if (columns[i].hidden) continue;
        total += columns[i].width;
        last = i;
    }
    if (last < 0) return;
    QList<double> widths;
    for (const TableColumn& c : columns) widths << c.width;
    widths[last] = columns[last].clampedWidth(widths[last] + availableWidth() - total);
    setWidths(widths);
}

void TableColumnsSupport::setAllowsColumnReordering(bool allows)
{
    // Kept as well as applied, so that it also counts when the header is set up later. It governs
    // dragging; moveColumn works regardless.
    allowsReordering_ = allows;
    if (header_) header_->setSectionsMovable(allows);
}

void TableColumnsSupport::setAutosaveName(const QString& name)
{
    if (name == autosaveName_) return;
    autosaveName_ = name;
    // Both this setter and setAutosaveTableColumns check, so the name and the switch may be set in
    // either order.
    if (isAutosaving()) restoreSavedState();
}

void TableColumnsSupport::setAutosaveTableColumns(bool autosave)
{
    if (autosave == autosave_) return;
    autosave_ = autosave;
    if (isAutosaving()) restoreSavedState();
}

void TableColumnsSupport::saveIfAutosaving()
{
    // While applying_ is raised, header and model may disagree, and a half-made layout would be
    // stored.
    if (!isAutosaving() || !shownModel_ || applying_ > 0) return;
    UserDefaults* defaults = UserDefaults::standardUserDefaults();
    TableColumnAutosave::write(defaults, autosaveName_, tableColumns(), TableColumnAutosave::read(defaults, autosaveName_));
}

// Lays the saved order, widths and hidden flags over the present columns. With nothing saved, the
// columns stay as they are.
void TableColumnsSupport::restoreSavedState()
{
    if (!shownModel_ || !header_) return;
    const auto saved = TableColumnAutosave::read(UserDefaults::standardUserDefaults(), autosaveName_);
    if (saved.isEmpty()) return;
    captureHeaderState();
    const QList<TableColumn>& columns = shownModel_->columns();

    // The saved columns the table holds take the places those columns hold
    // now, in the saved order; the others keep their places.
    QList<int> named;
    for (const auto& entry : saved.columns) {
        const int column = shownModel_->columnForIdentifier(entry.identifier);
        if (column >= 0 && !named.contains(column)) named << column;
    }
    // For columns a, b, c, d and the saved order d, a: named is [3, 0], the places they hold are
    // [0, 3], and order becomes [3, 1, 2, 0], which reads d, b, c, a.
    QList<int> places = named;
    std::sort(places.begin(), places.end());
    QList<int> order; // original column numbers, in the order wanted
    for (int i = 0; i < columns.size(); ++i) order << i;
    for (int k = 0; k < places.size(); ++k) order[places[k]] = named[k];

    keepingSelectedRows([&] {
        ++applying_;
        QList<int> now; // original column numbers, in the model's present order
        for (int i = 0; i < columns.size(); ++i) now << i;
        // now repeats each model move, so that the original number can be turned into a present
        // position. For the order [3, 1, 2, 0] it goes from [0, 1, 2, 3] through [3, 0, 1, 2] and
        // [3, 1, 0, 2] to the goal.
        for (int target = 0; target < order.size(); ++target) {
            const int from = int(now.indexOf(order[target]));
            if (from == target) continue;
            shownModel_->moveTableColumn(from, target);
            now.move(from, target);
        }
        for (int column = 0; column < shownModel_->columns().size(); ++column) {
            const QString& identifier = shownModel_->columns()[column].identifier;
            const auto* entry = saved.column(identifier);
            if (entry && entry->width > 0) shownModel_->noteColumnWidth(column, entry->width);
            // A column that appears in neither saved list keeps its own hidden flag; one with a
            // saved entry is shown unless the hidden list names it.
            if (saved.hasHiddenList && (entry || saved.hidden.contains(identifier)))
                shownModel_->noteColumnHidden(column, saved.hidden.contains(identifier));
        }
        // The header follows once the model is complete, so sections move and resize to their
        // final places in one go.
        applyColumnsToHeader();
        --applying_;
    });
    tableColumnsDidChange();
}

void TableColumnsSupport::sectionResized(int logical, int oldSize, int newSize)
{
    Q_UNUSED(oldSize);
    if (!shownModel_ || logical < 0 || logical >= shownModel_->columns().size()) return;
    // Hiding resizes to 0 first; the hidden column keeps its width.
    if (newSize <= 0 || header_->isSectionHidden(logical)) return;
    // A resize made by this code is noted but neither clamped nor saved; the code that started it
    // does that.
    if (applying_ > 0) {
        shownModel_->noteColumnWidth(logical, newSize);
        return;
    }
    int size = newSize;
    if (!isStretched(logical)) {
        const int clamped = qRound(shownModel_->columns()[logical].clampedWidth(newSize));
        if (clamped != newSize) {
            ++applying_;
            // This resize calls the handler again at once. With applying_ raised, the inner call
            // only notes the width instead of clamping and saving a second time.
            header_->resizeSection(logical, clamped);
            --applying_;
            size = clamped;
        }
    }
    shownModel_->noteColumnWidth(logical, size);
    saveIfAutosaving();
}

void TableColumnsSupport::sectionMoved(int logical, int oldVisual, int newVisual)
{
    Q_UNUSED(logical);
    if (applying_ > 0 || !shownModel_ || !header_) return;
    // The user dragged a header section: the model's column moves instead, so
    // that the model's order stays the order on screen.
    ++applying_;
    // The arguments are reversed to undo the drag. For a section dragged from 0 to 2, it goes back
    // from 2 to 0, and moveColumn(0, 2) then moves the model's column. Visual positions can serve
    // as model columns because the two orders agreed before the drag.
    header_->moveSection(newVisual, oldVisual);
    --applying_;
    moveColumn(oldVisual, newVisual);
}

} // namespace Platform
