/*
 * Shows rows with a check box, an icon and a label, and keeps the list of checked identifiers.
 * Rows and checks live in the view; the table model caches just the row count and asks the view
 * for cell values. A click goes through the model's setData to the view, which flips the
 * identifier, repaints the row, sends the change action and writes the list to the bound object.
 * Changes made on the bound object come back through an observer to setCheckedIdentifiers. Added
 * or sorted rows need finishedAdding or reloadData before the table takes them up.
 */
#include "Classes/Foundation/CheckBoxSelectionView.h"

#include "Platform/Base/KeyValueCoding.h"
#include "Platform/Base/Log.h"
#include "Platform/UI/Fonts.h"
#include "Platform/UI/Menu.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QTableView>

#include <algorithm>

using namespace Platform;

namespace CheckBoxSelectionViewCpp {

const QString identifierKey = QStringLiteral("identifier");
const QString labelKey = QStringLiteral("label");
const QString iconKey = QStringLiteral("icon");
// The position in this list is the model's column index. The flags test for column 0 and the fixed
// widths set for sections 0 and 1 rely on this order.
const QStringList columnIdentifiers{CheckBoxSelectionView::CheckboxColumn, CheckBoxSelectionView::IconColumn,
                                    CheckBoxSelectionView::LabelColumn};

// The table's model asks the view, as a table asks its data source.
class CheckBoxSelectionModel : public QAbstractTableModel {
public:
    explicit CheckBoxSelectionModel(CheckBoxSelectionView* view) : QAbstractTableModel(view), view_(view) {}

    void reload()
    {
        beginResetModel();
        // The count changes only between the begin and end calls, so the table sees one consistent
        // number of rows until the next reload, even while rows are being added to the view.
        rows_ = view_->numberOfRowsInTableView(view_->tableView());
        endResetModel();
    }
    // The rows as of the last reload, as a table knows them.
    int rowCount(const QModelIndex& parent = QModelIndex()) const override { return parent.isValid() ? 0 : rows_; }
    int columnCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : int(columnIdentifiers.size());
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid()) return {};
        const QString column = columnIdentifiers.value(index.column());
        const QVariant value = view_->tableViewObjectValue(view_->tableView(), column, index.row());
        if (column == CheckBoxSelectionView::CheckboxColumn && role == Qt::CheckStateRole)
            return value.toBool() ? Qt::Checked : Qt::Unchecked;
        // Icons are fitted into 16 by 16 with their proportions kept: a 64 by 32 image is drawn 16
        // by 8.
        if (column == CheckBoxSelectionView::IconColumn && role == Qt::DecorationRole) {
            const QImage icon = value.value<QImage>();
            if (icon.isNull()) return {};
            return icon.scaled(QSize(16, 16), Qt::KeepAspectRatio, Qt::SmoothTransformation);
        }
        if (column == CheckBoxSelectionView::LabelColumn && (role == Qt::DisplayRole || role == Qt::ToolTipRole))
            return value;
        if (role == Qt::FontRole) return Fonts::systemFontOfSize(12);
        return {};
    }
    bool setData(const QModelIndex& index, const QVariant& value, int role) override
    {
        if (!index.isValid() || role != Qt::CheckStateRole) return false;
        const bool checked = value.toInt() == Qt::Checked;
        view_->tableViewSetObjectValue(view_->tableView(), checked, columnIdentifiers.value(index.column()),
                                       index.row());
        return true;
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        if (!index.isValid()) return Qt::NoItemFlags;
        Qt::ItemFlags flags = Qt::ItemIsEnabled;
        // The check box column reacts to clicks through these flags. ItemIsSelectable is left out
        // for all columns, so a click does not select a row.
        if (index.column() == 0) flags |= Qt::ItemIsUserCheckable | Qt::ItemIsEditable;
        return flags;
    }
    // Covers the row from first to last column, so it is repainted without a model reset.
    void rowChanged(int row) { Q_EMIT dataChanged(index(row, 0), index(row, columnCount() - 1)); }

private:
    CheckBoxSelectionView* view_;
    int rows_ = 0;
};

CheckBoxSelectionModel* modelOf(QTableView* table)
{
    // The cast holds because the constructor installs this model; giving the table another model
    // would break it.
    return table ? static_cast<CheckBoxSelectionModel*>(table->model()) : nullptr;
}

} // namespace CheckBoxSelectionViewCpp

using namespace CheckBoxSelectionViewCpp;

CheckBoxSelectionView::CheckBoxSelectionView(const QRectF& frame, QWidget* parent) : View(frame, parent)
{
    // The table is its own scroll view: vertical scroller, bezel border, no focus ring.
    auto* table = new QTableView(this);
    table->setGeometry(rect());
    table->setFrameShape(QFrame::StyledPanel);
    table->setFrameShadow(QFrame::Sunken);
    table->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table->setFocusPolicy(Qt::NoFocus);
    table->setAttribute(Qt::WA_MacShowFocusRect, false);
    table->horizontalHeader()->hide();
    table->verticalHeader()->hide();
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table->verticalHeader()->setDefaultSectionSize(20);
    table->setAlternatingRowColors(true);
    table->setShowGrid(false);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    // This stops cell editors from opening; check boxes still toggle, since Qt's delegate handles
    // those clicks separately.
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setStyleSheet(QStringLiteral("QTableView { background: white; alternate-background-color: #f3f6fa; }"));
    // The model has to be set before the lines below: until then the header has no sections to
    // size and the table has no selection model to connect to. Its row count is still 0, so no
    // cell is requested while tableView_ is unset.
    table->setModel(new CheckBoxSelectionModel(this));
    // Sized to fit: the box and icon columns fixed, the label taking the rest.
    table->horizontalHeader()->setMinimumSectionSize(int(fixedColumnWidth));
    table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Fixed);
    table->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Fixed);
    table->horizontalHeader()->resizeSection(0, int(fixedColumnWidth));
    table->horizontalHeader()->resizeSection(1, int(fixedColumnWidth));
    table->horizontalHeader()->setStretchLastSection(true);
    QObject::connect(table->selectionModel(), &QItemSelectionModel::selectionChanged, this,
                     [this] { tableViewSelectionIsChanging(); });
    tableView_ = table;
}

CheckBoxSelectionView::~CheckBoxSelectionView()
{
    // Ends the observation while the members its callbacks write to still exist. Left to QObject's
    // cleanup of children, it would end after they are destroyed.
    unbind(CheckedIdentifiersBinding);
}

void CheckBoxSelectionView::resizeEvent(QResizeEvent* event)
{
    View::resizeEvent(event);
    if (tableView_) tableView_->setGeometry(rect());
}

// --- Checked identifiers -------------------------------------------------------

bool CheckBoxSelectionView::isChecked(const QVariant& identifier) const
{
    return checkedIdentifiersSet_.contains(identifier);
}

void CheckBoxSelectionView::setCheckedIdentifiers(const QVariantList& identifiers)
{
    // Repeats are dropped and first positions kept: a, b, a becomes a, b. Identifiers without a
    // row are kept too. No action is sent and the bound object is not written, so the observer can
    // call this without causing a loop.
    checkedIdentifiersSet_.clear();
    for (const QVariant& identifier : identifiers)
        if (!checkedIdentifiersSet_.contains(identifier)) checkedIdentifiersSet_.append(identifier);
    reloadData();
}

// --- Rows ----------------------------------------------------------------------

void CheckBoxSelectionView::addRowWithIdentifier(const QVariant& identifier, const QString& label, const QImage& icon,
                                                 bool checked)
{
    // A null icon is stored as an invalid value, which the model turns into an empty cell.
    items_.append(QVariantMap{{identifierKey, identifier},
                              {labelKey, label},
                              {iconKey, icon.isNull() ? QVariant() : QVariant(icon)}});
    // Passing false does not uncheck: an identifier already in the checked list stays there.
    if (checked && !checkedIdentifiersSet_.contains(identifier)) checkedIdentifiersSet_.append(identifier);
}

void CheckBoxSelectionView::finishedAdding()
{
    reloadData();
}

void CheckBoxSelectionView::sortRowsByLabel()
{
    // Rows with equal labels keep the order they were added in. The comparison is case-sensitive,
    // so "Zebra" comes before "apple".
    std::stable_sort(items_.begin(), items_.end(), [](const QVariantMap& a, const QVariantMap& b) {
        return a.value(labelKey).toString().compare(b.value(labelKey).toString()) < 0;
    });
}

void CheckBoxSelectionView::reloadData()
{
    if (CheckBoxSelectionModel* model = modelOf(tableView_)) model->reload();
}

// --- Data source and delegate ----------------------------------------------------

int CheckBoxSelectionView::numberOfRowsInTableView(QTableView* tableView) const
{
    (void)tableView;
    return int(items_.size());
}

QVariant CheckBoxSelectionView::tableViewObjectValue(QTableView* tableView, const QString& column, int row) const
{
    (void)tableView;
    // The row number rests on the table's count from its last reload, so it is checked against the
    // current items.
    if (row < 0 || row >= items_.size()) return {};
    const QVariantMap& item = items_.at(row);
    if (column == LabelColumn) return item.value(labelKey);
    if (column == CheckboxColumn) return QVariant(checkedIdentifiersSet_.contains(item.value(identifierKey)));
    if (column == IconColumn) return item.value(iconKey);
    return {};
}

void CheckBoxSelectionView::tableViewSetObjectValue(QTableView* tableView, const QVariant& value,
                                                    const QString& column, int row)
{
    (void)tableView;
    (void)value;
    if (row < 0 || row >= items_.size()) return;
    // The value passed in is not used; the identifier's membership is flipped. With a and b
    // checked, a click on a leaves b, and another click gives b, a, so the list follows the order
    // of checking.
    if (column == CheckboxColumn) {
        const QVariant identifier = items_.at(row).value(identifierKey);
        if (checkedIdentifiersSet_.contains(identifier))
            checkedIdentifiersSet_.removeAll(identifier);
        else
            checkedIdentifiersSet_.append(identifier);
        if (CheckBoxSelectionModel* model = modelOf(tableView_)) model->rowChanged(row);
    }
    selectionChanged();
}

void CheckBoxSelectionView::tableViewSelectionIsChanging()
{
    // The list never shows a selection.
    if (tableView_ && tableView_->selectionModel() && tableView_->selectionModel()->hasSelection())
        tableView_->clearSelection();
}

void CheckBoxSelectionView::selectionChanged()
{
    // The action goes out before the binding is written: its receiver already gets the new list
    // from checkedIdentifiers, while the bound key path has not yet been updated by this view. The
    // bound object is looked up afterwards, so a receiver that unbinds prevents the write.
    if (changesTarget_ && !changesAction_.isEmpty() && Menu::answersAction(changesTarget_.data(), changesAction_))
        Menu::sendAction(changesAction_, changesTarget_.data(), this);
    if (KeyValueCoding* object = boundObject_.isValid() ? kvcFromVariant(boundObject_) : nullptr) {
        // While this is set, the observer ignores the notification caused by the view's own write.
        // Otherwise the click would come back through setCheckedIdentifiers and reset the whole
        // table.
        writingBinding_ = true;
        object->setValueForKeyPath(checkedIdentifiers(), boundKeyPath_);
        writingBinding_ = false;
    }
}

// --- Binding -----------------------------------------------------------------

bool CheckBoxSelectionView::bind(const QString& binding, QObject* observable, const QString& keyPath)
{
    return bind(binding, QVariant::fromValue(observable), keyPath);
}

bool CheckBoxSelectionView::bind(const QString& binding, const QVariant& observable, const QString& keyPath)
{
    if (binding != CheckedIdentifiersBinding) {
        logf(QStringLiteral("CheckBoxSelectionView: no binding named %@"), binding);
        return false;
    }
    // The arguments are checked before the old binding is dropped, so a failed call leaves an
    // existing binding in force.
    KeyValueCoding* object = kvcFromVariant(observable);
    if (!object || keyPath.isEmpty()) {
        logf(QStringLiteral("CheckBoxSelectionView: cannot bind %@ to %@"), binding, keyPath);
        return false;
    }
    unbind(binding);
    boundObject_ = observable;
    boundKeyPath_ = keyPath;
    // This object is the context of both the destroyed connection and the observation, so deleting
    // it ends the two together.
    bindingObserverOwner_ = new QObject(this);
    if (QObject* qobject = observable.value<QObject*>())
        QObject::connect(qobject, &QObject::destroyed, bindingObserverOwner_, [this] {
            // Forgets the observed object when it dies, so a later click does not try to write to
            // it.
            boundObject_ = QVariant();
            boundKeyPath_.clear();
        });
    // The initial option delivers the current value on registration, so the view takes over the
    // object's list as part of binding.
    object->addObserver(bindingObserverOwner_, keyPath, KeyValueObservingOptionInitial | KeyValueObservingOptionNew,
                        [this](KeyValueCoding* observed, const QString& path, const KeyValueChange&) {
                            if (writingBinding_) return;
                            bool isList = false;
                            const QVariantList list = listFromVariant(observed->valueForKeyPath(path), &isList);
                            setCheckedIdentifiers(list);
                        });
    return true;
}

void CheckBoxSelectionView::unbind(const QString& binding)
{
    // Other names are ignored. Calling this with nothing bound is harmless, since deleting a null
    // pointer does nothing; bind and the destructor rely on that.
    if (binding != CheckedIdentifiersBinding) return;
    delete bindingObserverOwner_;   // ends the observation
    bindingObserverOwner_ = nullptr;
    boundObject_ = QVariant();
    boundKeyPath_.clear();
}

#include "moc_CheckBoxSelectionView.cpp"
