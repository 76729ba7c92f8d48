/*
 * Shows a list of options as button-like rows and reports the clicked one to a delegate. The nib
 * is built in code by buildNib(), which also connects the outlets that nibDidLoad() then relies
 * on. Options collect in options_, go as a whole list to the array controller and reach the table
 * through its model, where the item delegate paints each row from its record. A press selects the
 * row and the click that follows reads the selection back, so the two handlers depend on that
 * order.
 */
#include "Classes/Foundation/OptionsTableView.h"

#include "Platform/UI/ArrayController.h"
#include "Platform/UI/Fonts.h"
#include "Platform/UI/Nib.h"
#include "Platform/UI/TableModels.h"

#include <QMetaMethod>
#include <QHeaderView>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTableView>

#include <cmath>

using namespace Platform;

namespace OptionsTableViewCpp {

const QString titleKey = QStringLiteral("title");
const QString iconKey = QStringLiteral("icon");
const QString tagKey = QStringLiteral("tag");
const QString userInfoKey = QStringLiteral("userInfo");
constexpr double iconColumnWidth = 30;

// The content of the nib: a view that keeps its table filling it.
class OptionsTableContentView : public View {
public:
    explicit OptionsTableContentView(const QRectF& frame) : View(frame) {}
    void setTable(QTableView* table)
    {
        table_ = table;
        table->setParent(this);
        // The table is fitted at once, because resizeEvent() acts only on later changes of size.
        table->setGeometry(rect());
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        View::resizeEvent(event);
        if (table_) table_->setGeometry(rect());
    }

private:
    QPointer<QTableView> table_;
};

// Each row reads as a flat button: icon, title and a chevron, a hairline
// below; the table's selection is never drawn.
class OptionRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Paints the cell without calling the base class, so neither the style's selection nor its
    // focus mark appears.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The view uses the same painter for other cells, so the hints, font and pen set here are
        // undone by restore() at the end.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing, true);
        painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
        const QRectF cell = option.rect;
        // Both columns take the whole record instead of their own display value and pick the icon
        // or the title from it by key.
        const QVariantMap record = index.data(ObjectRole).toMap();
        if (index.column() == 0) {
            const QImage icon = record.value(iconKey).value<QImage>();
            if (!icon.isNull()) {
                QSizeF size = icon.size();
                // Enlarges as well as shrinks: a 36 by 18 icon becomes 18 by 9 and a 9 by 9 icon
                // becomes 18 by 18, each centred in the cell.
                size.scale(QSizeF(18, 18), Qt::KeepAspectRatio);
                const QRectF target(cell.center().x() - size.width() / 2, cell.center().y() - size.height() / 2,
                                    size.width(), size.height());
                painter->drawImage(target, icon);
            }
        } else {
            QFont font = Fonts::systemFontOfSize(11);
            painter->setFont(font);
            painter->setPen(QColor(30, 30, 30));
            // The text ends 18 short of the right edge and the chevron spans from 11 to 7 short of
            // it, so a long title is elided before it can touch the chevron.
            const QRectF textRect = cell.adjusted(2, 0, -18, 0);
            const QString title = QFontMetricsF(font).elidedText(record.value(titleKey).toString(), Qt::ElideRight,
                                                                 textRect.width());
            painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, title);
            // The chevron tells that the row is a button.
            const double cx = cell.right() - 9, cy = cell.center().y();
            painter->setPen(QPen(QColor(150, 150, 150), 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            painter->drawPolyline(QPolygonF({QPointF(cx - 2, cy - 4), QPointF(cx + 2, cy), QPointF(cx - 2, cy + 4)}));
        }
        painter->setPen(QPen(QColor(228, 228, 228), 1));
        painter->drawLine(QPointF(cell.left(), cell.bottom() + 0.5), QPointF(cell.right() + 1, cell.bottom() + 0.5));
        painter->restore();
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        // Only the height is overridden; it has to agree with the section size that buildNib()
        // gives the vertical header.
        size.setHeight(int(OptionsTableView::rowHeight));
        return size;
    }
};

// Makes the controller first, because the table model is built on it, and connects the outlets
// last, when the objects they refer to exist. The owner is the view being loaded and needs setters
// for all three outlet names.
void buildNib(NibContext& nib)
{
    auto* controller = nib.make<ArrayController>();
    // Nothing is chosen until the user presses a row.
    controller->setAvoidsEmptySelection(false);
    controller->setSelectsInsertedObjects(false);
    nib.addTopLevelObject(controller);
    auto* content = nib.make<OptionsTableContentView>(QRectF(0, 0, 300, 150));
    content->setAutoresizingMask(ViewWidthSizable | ViewHeightSizable);
    nib.addTopLevelObject(content);

    auto* table = new TableView();
    // The order matters: the item delegate and nibDidLoad() both take column 0 for the icon, and
    // the title must be last to receive the stretched width.
    QList<TableColumn> columns{TableColumn(QStringLiteral("icon"), QString(), iconKey),
                               TableColumn(QStringLiteral("title"), QString(), titleKey)};
    auto* model = new ArrayControllerTableModel(controller, columns, table);
    table->setTableModel(model);
    // setItemDelegate() takes no ownership, so the table is passed as the parent and deletes the
    // delegate along with itself.
    table->setItemDelegate(new OptionRowDelegate(table));
    table->horizontalHeader()->hide();
    table->verticalHeader()->hide();
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table->verticalHeader()->setDefaultSectionSize(int(OptionsTableView::rowHeight));
    table->setShowGrid(false);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    // With whole rows and single selection at most one row is selected, which lets selectedRow()
    // simply take the first.
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setFocusPolicy(Qt::NoFocus);
    table->setFrameShape(QFrame::StyledPanel);
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table->setStyleSheet(QStringLiteral("QTableView { background: white; border: 1px solid #c8c8c8; }"));
    content->setTable(table);
    nib.add(table);

    nib.connectOutlet(nib.owner(), QStringLiteral("contentView"), content);
    nib.connectOutlet(nib.owner(), QStringLiteral("optionsArrayController"), controller);
    nib.connectOutlet(nib.owner(), QStringLiteral("tableView"), table);
}

} // namespace OptionsTableViewCpp

using namespace OptionsTableViewCpp;

OptionsTableView::OptionsTableView(const QRectF& frame, QWidget* parent) : NibLoadingView(frame, parent)
{
    // The nib must be registered before loading looks it up by name; one already registered under
    // this name is left in place.
    if (!Nib::hasNib(NibName)) registerNib();
}

OptionsTableView::~OptionsTableView() = default;

void OptionsTableView::registerNib()
{
    Nib::registerNib(NibName, &buildNib);
}

void OptionsTableView::setOptionsArrayController(QObject* controller)
{
    // An object of another type leaves the outlet null, and the options are then read from
    // options_ directly.
    optionsArrayController_ = dynamic_cast<ArrayController*>(controller);
    // The controller lives as long as the view.
    if (optionsArrayController_ && !optionsArrayController_->parent()) optionsArrayController_->setParent(this);
}

void OptionsTableView::setTableView(QObject* tableView)
{
    tableView_ = dynamic_cast<QTableView*>(tableView);
}

void OptionsTableView::addOptionWithTitle(const QString& title, const QImage& icon, int tag, const QVariant& userInfo)
{
    // A null icon is stored as an invalid variant, which the painter reads back as a null image
    // and so leaves the icon cell blank.
    options_.append(QVariantMap{{titleKey, title},
                                {iconKey, icon.isNull() ? QVariant() : QVariant(icon)},
                                {tagKey, tag},
                                {userInfoKey, userInfo}});
    if (optionsArrayController_) optionsArrayController_->setContent(options_);
}

int OptionsTableView::selectedRow() const
{
    // A table without a model has no selection model, so that case answers -1 just like an empty
    // selection.
    if (!tableView_ || !tableView_->selectionModel()) return -1;
    const QModelIndexList rows = tableView_->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

void OptionsTableView::optionButtonClicked(QObject* sender)
{
    (void)sender;
    QObject* delegate = delegate_.data();
    if (!delegate) return;
    // The cast goes sideways from QObject to an unrelated interface, so it succeeds only for a
    // delegate that derives from both. Other delegates are searched by signature, which must be
    // written in Qt's normalised form, without spaces or const references.
    auto* protocol = dynamic_cast<OptionsTableViewDelegateProtocol*>(delegate);
    const int invokable = delegate->metaObject()->indexOfMethod("didSelectOptionWithTag(int,QVariant)");
    if (!protocol && invokable < 0) return;
    const int row = selectedRow();
    if (row < 0) return;
    // The row number counts in the controller's arranged order, which can differ from options_
    // once it sorts or filters, so the record is looked up there. Without a controller options_
    // takes its place.
    const QVariantList& arranged =
        optionsArrayController_ ? optionsArrayController_->arrangedObjects() : options_;
    if (row >= arranged.size()) return;
    const QVariantMap option = arranged.at(row).toMap();
    const int tag = option.value(tagKey).toInt();
    const QVariant userInfo = option.value(userInfoKey);
    if (protocol)
        protocol->didSelectOptionWithTag(tag, userInfo);
    else
        delegate->metaObject()->method(invokable).invoke(delegate, Qt::DirectConnection, Q_ARG(int, tag),
                                                         Q_ARG(QVariant, userInfo));
}

bool OptionsTableView::tableViewShouldSelectRow(QTableView* tableView, int row) const
{
    (void)tableView;
    (void)row;
    return true;
}

void OptionsTableView::nibDidLoad()
{
    NibLoadingView::nibDidLoad();
    // The hook also runs when the nib connected no table; there is then nothing to style or wire.
    QTableView* table = tableView_.data();
    if (!table) return;
    // No selection highlight: the rows are buttons, the selection only tells
    // which one was pressed.
    QPalette palette = table->palette();
    palette.setColor(QPalette::Highlight, Qt::transparent);
    palette.setColor(QPalette::HighlightedText, palette.color(QPalette::Text));
    table->setPalette(palette);
    // Sized to fit: the icon column fixed, the title taking the rest.
    table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Fixed);
    table->horizontalHeader()->resizeSection(0, int(iconColumnWidth));
    table->horizontalHeader()->setStretchLastSection(true);
    // The signal pressed comes at mouse down and clicked at release over the same item, so
    // pressing row 2 makes selectedRow() answer 2 before optionButtonClicked() asks. Passing this
    // as the context ends both connections when the view is destroyed.
    QObject::connect(table, &QAbstractItemView::pressed, this, [this, table](const QModelIndex& index) {
        if (index.isValid() && tableViewShouldSelectRow(table, index.row())) table->selectRow(index.row());
    });
    QObject::connect(table, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
        if (index.isValid()) optionButtonClicked(this);
    });
}

#include "moc_OptionsTableView.cpp"
