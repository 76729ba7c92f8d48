/*
 * Maps a column's cell kind and a raw value to Qt's item roles and flags, and draws and toggles
 * the cells from them. A model answers its roles through cellData and cellFlags; the delegate
 * reads those answers back through the index and finds the cell kind with columnOf. Painting runs
 * from paint through the leading inset to paintCell, which leaves plain text to Qt and draws the
 * other kinds here. A click or key press on a check box goes through editorEvent to the model's
 * setData, and the box is drawn from what the model then holds. Drawing, editing, hit testing and
 * the size hint count the same inset, so a change to one must be made in the others.
 */
#include "Platform/UI/TableCells.h"

#include "Platform/UI/AttributedString.h"
#include "Platform/UI/GraphicsContext.h"
#include "Platform/UI/Images.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QIcon>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QtMath>

namespace Platform {

namespace TableCellsDetail {

// Goes by the stored type. A string is not an image value even if it names one, so in an
// image-and-text cell it stays the text.
bool isImageValue(const QVariant& value)
{
    const int type = value.metaType().id();
    return type == QMetaType::QImage || type == QMetaType::QPixmap || type == QMetaType::QIcon;
}

} // namespace TableCellsDetail

namespace TableCells {

QImage imageFromValue(const QVariant& value)
{
    switch (value.metaType().id()) {
    case QMetaType::QImage:
        return value.value<QImage>();
    case QMetaType::QPixmap:
        return value.value<QPixmap>().toImage();
    case QMetaType::QIcon: {
        const QIcon icon = value.value<QIcon>();
        const QList<QSize> sizes = icon.availableSizes();
        // An icon that lists no sizes is rendered at 16 by 16; otherwise the first size it lists
        // is used, which need not be the largest.
        return icon.pixmap(sizes.isEmpty() ? QSize(16, 16) : sizes.first()).toImage();
    }
    case QMetaType::QString: {
        const QString name = value.toString();
        return name.isEmpty() ? QImage() : Images::imageNamed(name);
    }
    default:
        return QImage();
    }
}

// An invalid value, and one that does not convert to a number, counts as off. Numbers other than 0
// and -1 count as on, so 2 shows a checked box.
Qt::CheckState checkState(const QVariant& value)
{
    if (!value.isValid()) return Qt::Unchecked;
    if (value.metaType().id() == QMetaType::Bool) return value.toBool() ? Qt::Checked : Qt::Unchecked;
    const qint64 number = value.toLongLong();
    if (number == -1) return Qt::PartiallyChecked;
    return number != 0 ? Qt::Checked : Qt::Unchecked;
}

QVariant checkBoxValue(Qt::CheckState state, const QVariant& current)
{
    // A bool has no third state, so mixed is stored as true here.
    if (current.metaType().id() == QMetaType::Bool) return state != Qt::Unchecked;
    switch (state) {
    case Qt::Checked:
        return qint64(1);
    case Qt::PartiallyChecked:
        return qint64(-1);
    default:
        return qint64(0);
    }
}

// Starting from -1 (mixed) the state is not Checked, so the result is 1; from 1 it is 0, and from
// true it is false. An invalid value is not a bool and becomes the number 1.
QVariant nextCheckBoxValue(const QVariant& value)
{
    return checkBoxValue(checkState(value) == Qt::Checked ? Qt::Unchecked : Qt::Checked, value);
}

QColor groupRowColor()
{
    return QColor::fromRgbF(0.91f, 0.91f, 0.92f);
}

QRectF imageRectInRect(const QSizeF& size, const QRectF& rect)
{
    // A null image has an empty size and ends here, so callers test the result for emptiness
    // before they draw.
    if (size.isEmpty() || rect.isEmpty()) return QRectF();
    QSizeF fitted = size;
    if (fitted.width() > rect.width() || fitted.height() > rect.height())
        fitted = size.scaled(rect.size(), Qt::KeepAspectRatio);
    // An image of 32 by 16 in a 16 by 16 rectangle at the origin is scaled to 16 by 8 and lands at
    // (0, 4).
    return QRectF(rect.center().x() - fitted.width() / 2, rect.center().y() - fitted.height() / 2, fitted.width(),
                  fitted.height());
}

QVariant cellData(const TableColumn& column, const QVariant& value, int role)
{
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        if (column.dataCellKind == TableCellKind::ImageAndText && value.metaType().id() == QMetaType::QVariantMap)
            return value.toMap().value(QStringLiteral("text"));
        // An image alone has no text: display and edit answer nothing, and the picture comes from
        // DecorationRole below.
        if (column.dataCellKind == TableCellKind::ImageAndText && TableCellsDetail::isImageValue(value)) return QVariant();
        return value;
    case Qt::CheckStateRole:
        // Answering a state for another kind would make Qt draw a check indicator beside that
        // cell's text.
        return column.dataCellKind == TableCellKind::CheckBox ? QVariant(int(checkState(value))) : QVariant();
    case Qt::DecorationRole:
        if (column.dataCellKind != TableCellKind::ImageAndText) return QVariant();
        if (value.metaType().id() == QMetaType::QVariantMap) {
            const QImage image = imageFromValue(value.toMap().value(QStringLiteral("image")));
            return image.isNull() ? QVariant() : QVariant(image);
        }
        // A plain string is the text; only image values are the icon.
        return TableCellsDetail::isImageValue(value) ? QVariant(imageFromValue(value)) : QVariant();
    case Qt::TextAlignmentRole:
        return int(column.alignment);
    default:
        return QVariant();
    }
}

// Gives only the flags that concern editing. Enabled and selectable are not among them, yet
// editorEvent wants ItemIsEnabled too before it toggles a box. Image cells get no flag even in an
// editable column.
Qt::ItemFlags cellFlags(const TableColumn& column)
{
    if (!column.editable) return Qt::NoItemFlags;
    switch (column.dataCellKind) {
    case TableCellKind::CheckBox:
        return Qt::ItemIsUserCheckable;
    case TableCellKind::Image:
        return Qt::NoItemFlags;
    default:
        return Qt::ItemIsEditable;
    }
}

} // namespace TableCells

namespace TableCellsDetail {

// Null when the index's model is not itself a TableColumnsModel or the column is out of range; the
// callers then treat the cell as plain text. The pointer leads into the model's column list, so
// don't keep it across a change of columns.
const TableColumn* columnOf(const QModelIndex& index)
{
    const auto* model = dynamic_cast<const TableColumnsModel*>(index.model());
    if (!model || index.column() < 0 || index.column() >= model->columns().size()) return nullptr;
    return &model->columns()[index.column()];
}

// Meta types are compared exactly, so the mutable class has to be named separately.
bool isAttributedString(const QVariant& value)
{
    return value.metaType() == QMetaType::fromType<AttributedString>()
        || value.metaType() == QMetaType::fromType<MutableAttributedString>();
}

AttributedString attributedString(const QVariant& value)
{
    // The variant is read as the type it holds and then converted to AttributedString; asking for
    // the other type directly would rely on a conversion being registered with Qt.
    if (value.metaType() == QMetaType::fromType<MutableAttributedString>()) return value.value<MutableAttributedString>();
    return value.value<AttributedString>();
}

// Places the drawn box only. Clicks are tested against the whole cell in editorEvent.
QRect checkBoxRect(const QStyleOptionViewItem& option, const QWidget* widget)
{
    QStyle* style = widget ? widget->style() : QApplication::style();
    QStyleOptionButton button;
    button.rect = option.rect;
    const int width = style->pixelMetric(QStyle::PM_IndicatorWidth, &button, widget);
    const int height = style->pixelMetric(QStyle::PM_IndicatorHeight, &button, widget);
    QRect rect(0, 0, width, height);
    rect.moveCenter(option.rect.center());
    return rect;
}

} // namespace TableCellsDetail

TableCellDelegate::TableCellDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

void TableCellDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    // The base call fills the option from the model, font included, so bold must be set after it.
    // Qt's own paint and sizeHint come through this override as well, so a group row's title is
    // also measured in bold.
    QStyledItemDelegate::initStyleOption(option, index);
    if (index.data(IsGroupRowRole).toBool()) option->font.setBold(true);
    // A check-box column's box is drawn here, centred, not by Qt beside the text.
    const TableColumn* column = TableCellsDetail::columnOf(index);
    if (column && column->dataCellKind == TableCellKind::CheckBox)
        option->features &= ~QStyleOptionViewItem::HasCheckIndicator;
}

// The leading edge is the left one, or the right one in a right-to-left layout. A cell 100 wide
// with an inset of 20 keeps 80 points on the trailing side in both cases.
QStyleOptionViewItem TableCellDelegate::insetOption(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const int inset = insetOf(index);
    if (inset <= 0) return option;
    QStyleOptionViewItem inner = option;
    if (inner.direction == Qt::RightToLeft)
        inner.rect.setRight(inner.rect.right() - inset);
    else
        inner.rect.setLeft(inner.rect.left() + inset);
    return inner;
}

void TableCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // The cell painter gets the full cell rectangle, before the inset is taken off.
    if (cellPainter_ && cellPainter_(painter, option, index)) return;
    if (insetOf(index) > 0)
        paintCell(painter, insetOption(option, index), index);
    else
        paintCell(painter, option, index);
}

void TableCellDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                             const QModelIndex& index) const
{
    QStyledItemDelegate::updateEditorGeometry(editor, insetOption(option, index), index);
}

// Takes one of three routes: plain text goes to Qt whole, image-and-text goes to the style with an
// icon sized here, and the rest get the style's empty background with the content drawn over it.
void TableCellDelegate::paintCell(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    using namespace TableCellsDetail;
    const bool group = index.data(IsGroupRowRole).toBool();
    // Filled before the rest, so that the selection and the title land on top of the band.
    if (group) painter->fillRect(option.rect, TableCells::groupRowColor());

    const TableColumn* column = columnOf(index);
    // A group row spans the row with its title, whatever the first column shows.
    const TableCellKind kind = column && !group ? column->dataCellKind : TableCellKind::Text;
    const QVariant value = index.data(Qt::DisplayRole);
    const bool attributed = kind == TableCellKind::Text && isAttributedString(value);
    if (kind == TableCellKind::Text && !attributed) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    if (kind == TableCellKind::ImageAndText) {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        const QImage icon = index.data(Qt::DecorationRole).value<QImage>();
        if (!icon.isNull()) {
            opt.features |= QStyleOptionViewItem::HasDecoration;
            opt.icon = QIcon(QPixmap::fromImage(icon));
            // In a row 18 high the side is 16, so a 32 by 16 icon is drawn at 16 by 8, while an 8
            // by 8 icon stays as it is because boundedTo undoes the enlargement. The lower bound
            // of 1 keeps the side positive in very flat rows.
            const int side = std::max(1, opt.rect.height() - 2);
            opt.decorationSize = icon.size().scaled(QSize(side, side), Qt::KeepAspectRatio).boundedTo(icon.size());
        }
        const QWidget* widget = option.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
        return;
    }

    // The cell's background and selection as the style draws them, without text.
    QStyleOptionViewItem background = option;
    initStyleOption(&background, index);
    // Text and icon are cleared after initStyleOption, which has just filled them from the model;
    // left in, the style would draw them under the content below.
    background.text.clear();
    background.icon = QIcon();
    background.features &= ~(QStyleOptionViewItem::HasDisplay | QStyleOptionViewItem::HasDecoration);
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &background, painter, widget);

    // The clip and the render hint set below must not leak into the next cell drawn with the same
    // painter.
    painter->save();
    painter->setClipRect(option.rect);
    switch (kind) {
    case TableCellKind::CheckBox: {
        QStyleOptionButton button;
        button.rect = checkBoxRect(option, widget);
        button.state = QStyle::State_Enabled;
        if (!(option.state & QStyle::State_Enabled)) button.state &= ~QStyle::State_Enabled;
        switch (TableCells::checkState(value)) {
        case Qt::Checked:
            button.state |= QStyle::State_On;
            break;
        case Qt::PartiallyChecked:
            button.state |= QStyle::State_NoChange;
            break;
        default:
            button.state |= QStyle::State_Off;
        }
        style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &button, painter, widget);
        break;
    }
    case TableCellKind::Image: {
        const QImage image = TableCells::imageFromValue(value);
        // One point stays free on each side, so the image does not touch the cell's edges.
        const QRectF target = TableCells::imageRectInRect(image.size(), QRectF(option.rect).adjusted(1, 1, -1, -1));
        if (!target.isEmpty()) {
            painter->setRenderHint(QPainter::SmoothPixmapTransform);
            painter->drawImage(target, image);
        }
        break;
    }
    default: {
        // An attributed string, vertically centred, inset like Qt's text.
        const AttributedString text = attributedString(value);
        const QRectF bounds = QRectF(option.rect).adjusted(3, 0, -3, 0);
        // Text taller than the cell is held to the cell's height and starts at its top. Text 14
        // high in a cell 20 high starts 3 points down.
        const qreal height = std::min(bounds.height(), text.size().height());
        const QRectF rect(bounds.x(), bounds.y() + (bounds.height() - height) / 2, bounds.width(), height);
        GraphicsContext context(painter, true, 0);
        text.drawWithRect(rect, UsesLineFragmentOrigin | TruncatesLastVisibleLine);
        break;
    }
    }
    painter->restore();
}

QSize TableCellDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QVariant size = index.data(Qt::SizeHintRole);
    // A size the model gives is taken as it is, without adding the inset.
    if (size.isValid()) return size.toSize();
    const int inset = insetOf(index);
    const QVariant value = index.data(Qt::DisplayRole);
    if (TableCellsDetail::isAttributedString(value)) {
        const QSizeF text = TableCellsDetail::attributedString(value).size();
        // The 6 points are the two side margins of 3 that paintCell leaves. Text of 40.2 by 13.5
        // with an inset of 10 asks for 57 by 16.
        return QSize(qCeil(text.width()) + 6 + inset, qCeil(text.height()) + 2);
    }
    return QStyledItemDelegate::sizeHint(option, index) + QSize(inset, 0);
}

bool TableCellDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& cellOption,
                                    const QModelIndex& index)
{
    // Hits are tested in the inset rectangle, so a click on an outline's indentation does not
    // toggle the box.
    const QStyleOptionViewItem option = insetOption(cellOption, index);
    const TableColumn* column = TableCellsDetail::columnOf(index);
    if (!column || column->dataCellKind != TableCellKind::CheckBox)
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    if (!(index.flags() & Qt::ItemIsUserCheckable) || !(index.flags() & Qt::ItemIsEnabled)) return false;
    switch (event->type()) {
    case QEvent::MouseButtonRelease: {
        const auto* mouse = static_cast<const QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton || !option.rect.contains(mouse->position().toPoint())) return false;
        // The edit value is passed on so that a bool stays a bool. When the model refuses the
        // write, false goes back and the event counts as not handled.
        return model->setData(index, TableCells::nextCheckBoxValue(index.data(Qt::EditRole)), Qt::EditRole);
    }
    case QEvent::MouseButtonDblClick:
        // The second click of a double click toggles nothing more.
        return true;
    case QEvent::KeyPress: {
        const int key = static_cast<const QKeyEvent*>(event)->key();
        if (key != Qt::Key_Space && key != Qt::Key_Select) return false;
        return model->setData(index, TableCells::nextCheckBoxValue(index.data(Qt::EditRole)), Qt::EditRole);
    }
    default:
        return false;
    }
}

} // namespace Platform
