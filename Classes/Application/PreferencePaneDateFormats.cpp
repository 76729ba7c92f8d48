/*
 * Shows an ordered list of date patterns in a table and writes changes back to the user defaults.
 * A Qt table model sits between the table view and the pane: it caches the row count, asks the
 * pane for cell values and passes edits and row drags to it through the data source interface. The
 * pane owns the list, so after adding, removing or moving entries it must reload the model before
 * rows and list agree again. A model has to be installed on the table before the pane's
 * awakeFromNib runs, since the drag type is registered on that model there.
 */
#include "Classes/Application/PreferencePaneDateFormats.h"

#include "OrvantaCore/Model/DateParser.h"
#include "OrvantaCore/OrvantaCoreConstants.h"
#include "Platform/Base/NotificationCenter.h"
#include "Platform/Base/Pasteboard.h"
#include "Platform/Base/UserDefaults.h"
#include "Platform/UI/Fonts.h"
#include "Platform/UI/Images.h"

#include <QAbstractButton>
#include <QDateTime>
#include <QDrag>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMimeData>
#include <QPixmap>
#include <QTableView>

#include <algorithm>

namespace PreferencePaneDateFormatsCpp {

// Name of the dynamic property that ties a table to its model: install() writes it and of() reads
// it, so both must use this one string.
const char* const modelProperty = "preferencePaneTableModel";

} // namespace PreferencePaneDateFormatsCpp

using namespace PreferencePaneDateFormatsCpp;

// ================================================================ data source defaults

void PreferencePaneTableDataSource::tableViewSetObjectValue(QTableView*, const QVariant&, const QString&, int) {}

// By default no row can be dragged: on false, mimeData() returns null and startDrag() gives up.
bool PreferencePaneTableDataSource::tableViewWriteRows(QTableView*, const QList<int>&, Platform::Pasteboard&)
{
    return false;
}

// A source that doesn't override this refuses drops, because canDropMimeData() takes
// DragOperationNone as a no.
Platform::DragOperation PreferencePaneTableDataSource::tableViewValidateDrop(QTableView*, const Platform::Pasteboard&, int,
                                                              TableViewDropOperation)
{
    return DragOperationNone;
}

bool PreferencePaneTableDataSource::tableViewAcceptDrop(QTableView*, const Platform::Pasteboard&, int,
                                                        TableViewDropOperation)
{
    return false;
}

void PreferencePaneTableDataSource::tableViewSelectionDidChange(QTableView*) {}

// Surrounding spaces are tolerated, so " 3 " gives 3, while empty text or "x" gives -1. A negative
// number is passed through as it stands; moveRowForDrop() rejects anything below 0.
qint64 draggedRowIndex(const Platform::Pasteboard& pasteboard, const QString& type)
{
    const QString text = pasteboard.stringForType(type);
    bool ok = false;
    const qint64 index = text.trimmed().toLongLong(&ok);
    return ok ? index : -1;
}

// ================================================================ PreferencePaneTableModel

PreferencePaneTableModel::PreferencePaneTableModel(QTableView* table, QList<Column> columns,
                                                   PreferencePaneTableDataSource* source)
    : QAbstractTableModel(table), table_(table), columns_(std::move(columns)), source_(source)
{
    // The count is a snapshot taken once here; later changes in the source show up after
    // reloadData().
    if (source_) rows_ = source_->numberOfRowsInTableView(table);
}

PreferencePaneTableModel* PreferencePaneTableModel::install(QTableView* table, QList<Column> columns,
                                                            PreferencePaneTableDataSource* source)
{
    if (!table) return nullptr;
    auto* model = new PreferencePaneTableModel(table, std::move(columns), source);
    // Qt's setModel() creates a fresh selection model and leaves the old one to the caller. It is
    // therefore fetched before the switch and deleted after it, when the view no longer uses it;
    // on a table without a model it is null and the delete does nothing.
    QItemSelectionModel* old = table->selectionModel();
    // Platform::TableView hides setModel for controller models; this one is
    // fed by its pane instead.
    table->QTableView::setModel(model);
    delete old;
    // Stored as a plain QObject pointer because of() asks the variant for exactly that type and
    // then casts down.
    table->setProperty(modelProperty, QVariant::fromValue(static_cast<QObject*>(model)));
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    table->setDragEnabled(true);
    table->setAcceptDrops(true);
    table->viewport()->setAcceptDrops(true);
    table->setDropIndicatorShown(true);
    table->setDragDropMode(QAbstractItemView::DragDrop);
    table->setDragDropOverwriteMode(false);
    table->setDefaultDropAction(Qt::MoveAction);
    table->horizontalHeader()->setSortIndicatorShown(false);
    table->horizontalHeader()->setSectionsClickable(false);
    // Must come after setModel(), which replaced the selection model. With the model as context
    // object, the connection ends when the model is destroyed.
    QObject::connect(table->selectionModel(), &QItemSelectionModel::selectionChanged, model, [model] {
        if (model->source_ && model->table_) model->source_->tableViewSelectionDidChange(model->table_);
    });
    // The header has sections to size only once the model is set, so this can't move further up.
    model->sizeToFit();
    return model;
}

PreferencePaneTableModel* PreferencePaneTableModel::of(const QTableView* table)
{
    if (!table) return nullptr;
    // A table that never went through install() has no such property; the value is then a null
    // pointer and the result null.
    return qobject_cast<PreferencePaneTableModel*>(table->property(modelProperty).value<QObject*>());
}

// A reset clears the view's selection without emitting selectionChanged, so callers that depend on
// the selection must refresh their state themselves, as reloadTable() does.
void PreferencePaneTableModel::reloadData()
{
    beginResetModel();
    rows_ = source_ ? source_->numberOfRowsInTableView(table_) : 0;
    endResetModel();
}

void PreferencePaneTableModel::registerForDraggedTypes(const QStringList& types)
{
    // Types already present are skipped, so registering the same type again is harmless.
    for (const QString& type : types)
        if (!draggedTypes_.contains(type)) draggedTypes_.append(type);
}

// With widths 30, 0 and 120, columns 0 and 2 become fixed and column 1 stretches. If several
// columns have width 0, the last one stretches and the earlier ones keep their current resize
// mode.
void PreferencePaneTableModel::sizeToFit()
{
    if (!table_) return;
    QHeaderView* header = table_->horizontalHeader();
    int flexible = -1;
    for (int i = 0; i < columns_.size(); ++i) {
        if (columns_[i].width > 0) {
            header->setSectionResizeMode(i, QHeaderView::Fixed);
            header->resizeSection(i, columns_[i].width);
        } else {
            flexible = i;
        }
    }
    if (flexible >= 0) header->setSectionResizeMode(flexible, QHeaderView::Stretch);
}

int PreferencePaneTableModel::rowCount(const QModelIndex& parent) const
{
    // The table is flat: rows exist under the invalid root index, and a cell has no children.
    return parent.isValid() ? 0 : rows_;
}

int PreferencePaneTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(columns_.size());
}

QVariant PreferencePaneTableModel::data(const QModelIndex& index, int role) const
{
    // Checked against the cached row count, not the source's current one, so the source may still
    // be asked for a row it has since dropped and must check the range itself.
    if (!source_ || !index.isValid() || index.row() >= rows_ || index.column() >= columns_.size()) return {};
    const Column& column = columns_[index.column()];
    if (role == Qt::FontRole) return Platform::Fonts::systemFontOfSize(12);
    // Picture columns answer the decoration role alone, so no text is drawn beside the image.
    if (column.picture) {
        if (role != Qt::DecorationRole) return {};
        return source_->tableViewObjectValue(table_, column.identifier, index.row());
    }
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return source_->tableViewObjectValue(table_, column.identifier, index.row());
    return {};
}

// The source's setter returns nothing, so true means the value was handed over, not that the
// source kept it.
bool PreferencePaneTableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!source_ || role != Qt::EditRole || !index.isValid() || index.column() >= columns_.size()) return false;
    source_->tableViewSetObjectValue(table_, value, columns_[index.column()].identifier, index.row());
    // The whole row is announced because other cells can depend on the edited one, as the sample
    // column does on the pattern.
    Q_EMIT dataChanged(this->index(index.row(), 0), this->index(index.row(), columnCount() - 1));
    return true;
}

Qt::ItemFlags PreferencePaneTableModel::flags(const QModelIndex& index) const
{
    // Drops between rows or below the last one arrive with the root as parent, so the invalid
    // index needs the drop flag too.
    if (!index.isValid()) return Qt::ItemIsDropEnabled;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
    if (index.column() < columns_.size() && columns_[index.column()].editable) flags |= Qt::ItemIsEditable;
    // Drops on a row reach the data source, which refuses them.
    flags |= Qt::ItemIsDropEnabled;
    return flags;
}

QVariant PreferencePaneTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= columns_.size()) return {};
    if (role == Qt::DisplayRole) return columns_[section].title;
    if (role == Qt::FontRole) return Platform::Fonts::systemFontOfSize(11);
    return {};
}

// Qt's item views compare a drag with these types before offering a drop, so with nothing
// registered the table takes no drops.
QStringList PreferencePaneTableModel::mimeTypes() const
{
    QStringList types;
    for (const QString& type : draggedTypes_) types.append(Platform::Pasteboard::mimeTypeForType(type));
    return types;
}

QMimeData* PreferencePaneTableModel::mimeData(const QModelIndexList& indexes) const
{
    if (!source_ || indexes.isEmpty()) return nullptr;
    QList<int> rows;
    // A selection can hold several cells of one row. Each row is listed once and then sorted, so
    // cells in rows 5, 2, 2 give 2, 5.
    for (const QModelIndex& index : indexes)
        if (index.isValid() && !rows.contains(index.row())) rows.append(index.row());
    std::sort(rows.begin(), rows.end());
    // The named pasteboard is reused between drags, so it is emptied before the source writes. Its
    // contents are then copied into the mime data, which belongs to the caller.
    Platform::Pasteboard& pasteboard = Platform::Pasteboard::pasteboardWithName(QStringLiteral("drag"));
    pasteboard.clearContents();
    if (!source_->tableViewWriteRows(table_, rows, pasteboard)) return nullptr;
    auto* data = new QMimeData;
    for (const QString& type : pasteboard.types())
        data->setData(Platform::Pasteboard::mimeTypeForType(type), pasteboard.dataForType(type));
    return data;
}

// Refilled on each call, for validation and again for acceptance, so the reference should be used
// at once and not kept. Null data or data without a registered type gives an empty pasteboard.
Platform::Pasteboard& PreferencePaneTableModel::dropPasteboard(const QMimeData* data) const
{
    Platform::Pasteboard& pasteboard = Platform::Pasteboard::pasteboardWithName(QStringLiteral("PreferencePaneDrop"));
    pasteboard.clearContents();
    for (const QString& type : draggedTypes_) {
        const QString mime = Platform::Pasteboard::mimeTypeForType(type);
        if (data && data->hasFormat(mime)) pasteboard.setData(data->data(mime), type);
    }
    return pasteboard;
}

bool PreferencePaneTableModel::canDropMimeData(const QMimeData* data, Qt::DropAction, int row, int,
                                               const QModelIndex& parent) const
{
    if (!source_) return false;
    // A valid parent means the drop is on that row; otherwise row is the gap to insert into, and
    // -1 means empty space, taken as the end. With 4 rows, a drop on row 2 gives target 2 with On,
    // and a drop below the rows gives 4 with Above.
    const bool on = parent.isValid();
    const int target = on ? parent.row() : (row < 0 ? rows_ : row);
    const auto operation = on ? TableViewDropOperation::On : TableViewDropOperation::Above;
    return source_->tableViewValidateDrop(table_, dropPasteboard(data), target, operation) != DragOperationNone;
}

bool PreferencePaneTableModel::dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                                            const QModelIndex& parent)
{
    // Asks the source again before changing anything, then works out the same target as
    // canDropMimeData(); the two calculations must stay alike, or a drop would land elsewhere than
    // where it was judged.
    if (!canDropMimeData(data, action, row, column, parent)) return false;
    const bool on = parent.isValid();
    const int target = on ? parent.row() : (row < 0 ? rows_ : row);
    const auto operation = on ? TableViewDropOperation::On : TableViewDropOperation::Above;
    return source_->tableViewAcceptDrop(table_, dropPasteboard(data), target, operation);
}

// ================================================================ PreferencePaneDateFormatsTableView

PreferencePaneDateFormatsTableView::PreferencePaneDateFormatsTableView(QWidget* parent)
    : AquaSelectionTableView(parent)
{
}

QImage PreferencePaneDateFormatsTableView::dragImageForRows(const QList<int>&) const
{
    return Platform::Images::imageNamed(QStringLiteral("PreferencePaneDateFormats"));
}

void PreferencePaneDateFormatsTableView::startDrag(Qt::DropActions supportedActions)
{
    const QModelIndexList indexes = selectionModel() ? selectionModel()->selectedRows() : QModelIndexList();
    if (indexes.isEmpty() || !model()) return;
    // Null means the source declined the drag, so no QDrag is created. Otherwise the drag takes
    // ownership of the data.
    QMimeData* data = model()->mimeData(indexes);
    if (!data) return;
    QList<int> rows;
    for (const QModelIndex& index : indexes) rows.append(index.row());
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    const QImage image = dragImageForRows(rows);
    drag->setPixmap(QPixmap::fromImage(image));
    // Centres the image on the pointer: one 32 pixels wide and high gets the hot spot 16, 16.
    drag->setHotSpot(QPoint(image.width() / 2, image.height() / 2));
    // Blocks until the drag ends, and a drop on this table resets the model meanwhile, so the
    // indexes above must not be used afterwards. The result is ignored on purpose of the move: the
    // accepting side has already reordered the list, and no row is to be removed here.
    drag->exec(supportedActions, Qt::CopyAction);
}

// ================================================================ PreferencePaneDateFormats

PreferencePaneDateFormats::PreferencePaneDateFormats(QObject* parent) : VLPreferencePane(parent) {}

PreferencePaneDateFormats::~PreferencePaneDateFormats() = default;

// If the stored value is absent or not a variant list, the working list stays as it was; a caller
// wanting an empty list in that case must clear it first.
void PreferencePaneDateFormats::readArrayFromPrefs()
{
    const QVariant stored = Platform::UserDefaults::standardUserDefaults()->objectForKey(
        coreDataPackageController_DateFormatUserDefaultsKey);
    if (stored.metaType().id() != QMetaType::QVariantList) return;
    dateFormats_ = stored.toList();
}

// The order matters: the list is stored first, then the parser is refreshed, and the notification
// goes last so that observers run after the rebuild.
void PreferencePaneDateFormats::setArrayToPrefs()
{
    Platform::UserDefaults::standardUserDefaults()->setObject(dateFormats_, coreDataPackageController_DateFormatUserDefaultsKey);
    DateParser::resetDateCache();
    DateParser::rebuildDateFormatters();
    Platform::NotificationCenter::defaultCenter().postNotificationName(DateFormatsChangedNotification);
}

// The new entry starts as the plain year pattern at the end of the list, to be edited in place.
// Duplicates are not checked.
void PreferencePaneDateFormats::add(QObject*)
{
    dateFormats_.append(QVariantMap{{FormatStringKey, QStringLiteral("yyyy")}});
    reloadTable();
    setArrayToPrefs();
}

void PreferencePaneDateFormats::remove(QObject*)
{
    // Read before reloadTable(), which clears the selection. Without a selection the row is -1 and
    // nothing is stored.
    const int row = selectedRow();
    if (row < 0 || row >= dateFormats_.size()) return;
    dateFormats_.removeAt(row);
    reloadTable();
    setArrayToPrefs();
}

// The parser sets its standard formats, and the list is then read back from the user defaults.
// Storing it once more looks redundant but runs the cache reset, the rebuild and the notification.
void PreferencePaneDateFormats::setStandard(QObject*)
{
    DateParser::setStandardDateFormats();
    readArrayFromPrefs();
    reloadTable();
    setArrayToPrefs();
}

int PreferencePaneDateFormats::numberOfRowsInTableView(QTableView*) const
{
    return int(dateFormats_.size());
}

// Row 0 is numbered "1.". The sample is computed afresh from the current UTC time at each request,
// so it follows an edited pattern without being stored.
QVariant PreferencePaneDateFormats::tableViewObjectValue(QTableView*, const QString& column, int row) const
{
    if (row < 0 || row >= dateFormats_.size()) return {};
    const QString pattern = dateFormats_.at(row).toMap().value(FormatStringKey).toString();
    if (column == QLatin1String("rowIndex")) return QStringLiteral("%1.").arg(row + 1);
    if (column == FormatStringKey) return pattern;
    if (column == QLatin1String("sample"))
        return DateParser::stringFromDate(QDateTime::currentDateTimeUtc(), pattern);
    return {};
}

void PreferencePaneDateFormats::tableViewSelectionDidChange(QTableView*)
{
    if (removeButton_) removeButton_->setEnabled(selectedRow() >= 0);
}

void PreferencePaneDateFormats::tableViewSetObjectValue(QTableView*, const QVariant& value, const QString& column,
                                                        int row)
{
    if (row < 0 || row >= dateFormats_.size()) return;
    // toMap() returns a copy, so the changed map has to be put back into the list. No reload is
    // needed, since the model's setData() announces the row itself.
    QVariantMap format = dateFormats_.at(row).toMap();
    if (column == FormatStringKey) format.insert(FormatStringKey, value.toString());
    dateFormats_[row] = format;
    setArrayToPrefs();
}

bool PreferencePaneDateFormats::tableViewAcceptDrop(QTableView*, const Platform::Pasteboard& pasteboard, int row,
                                                    TableViewDropOperation)
{
    // An unreadable index arrives as -1 and is refused by the move. For A B C D, dragging row 0
    // above row 3 gives B C A D. Dropping a row in its own place leaves the order alone but still
    // stores and notifies.
    const qint64 from = draggedRowIndex(pasteboard, DateIndexPasteboardType);
    if (!moveRowForDrop(dateFormats_, from, row)) return false;
    reloadTable();
    setArrayToPrefs();
    return true;
}

Platform::DragOperation PreferencePaneDateFormats::tableViewValidateDrop(QTableView*, const Platform::Pasteboard&, int,
                                                          TableViewDropOperation operation)
{
    // Formats can go between rows, not onto one. The pasteboard is not looked at here; a bad index
    // is caught on acceptance.
    return operation == TableViewDropOperation::Above ? DragOperationEvery : DragOperationNone;
}

bool PreferencePaneDateFormats::tableViewWriteRows(QTableView*, const QList<int>& rows, Platform::Pasteboard& pasteboard)
{
    if (rows.isEmpty()) return false;
    pasteboard.clearContents();
    // One index is enough because install() sets single selection. It is the position at the start
    // of the drag, so it holds only while the list stays unchanged until the drop.
    pasteboard.setString(QString::number(rows.first()), DateIndexPasteboardType);
    return true;
}

void PreferencePaneDateFormats::awakeFromNib()
{
    // Cleared first because readArrayFromPrefs() keeps the old entries when nothing usable is
    // stored.
    dateFormats_.clear();
    readArrayFromPrefs();
    if (PreferencePaneTableModel* model = PreferencePaneTableModel::of(dateTableView_)) {
        model->registerForDraggedTypes({DateIndexPasteboardType});
        model->sizeToFit();
    }
    tableViewSelectionDidChange(dateTableView_);
    // The model counted its rows when it was installed, so it must count again now that the list
    // has been read.
    reloadTable();
}

void PreferencePaneDateFormats::reloadTable()
{
    if (PreferencePaneTableModel* model = PreferencePaneTableModel::of(dateTableView_)) model->reloadData();
    // Called by hand because the reset emits no selection signal; otherwise the remove button
    // would stay enabled with no row selected.
    tableViewSelectionDidChange(dateTableView_);
}

// Gives -1 when there is no table, no selection model or no fully selected row, which callers
// treat as nothing to act on.
int PreferencePaneDateFormats::selectedRow() const
{
    if (!dateTableView_ || !dateTableView_->selectionModel()) return -1;
    const QModelIndexList rows = dateTableView_->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

#include "moc_PreferencePaneDateFormats.cpp"
