#pragma once

#include "Platform/UI/TableModels.h"

#include <QImage>
#include <QStyledItemDelegate>
#include <functional>

namespace Platform {

// The cell kinds of TableColumn as model data, shared by every table and
// outline model.
namespace TableCells {

// What a model answers for role of a column's cell holding value: Display
// and Edit give the value (the text of an image-and-text map), CheckState the
// check box's state, Decoration the image of an image-and-text cell,
// TextAlignment the column's alignment; invalid for other roles.
QVariant cellData(const TableColumn& column, const QVariant& value, int role);
// Edit flags for a cell of column: editable text, or a checkable check box.
Qt::ItemFlags cellFlags(const TableColumn& column);
// The value written when the user clicks a check box showing value:
// off and mixed turn on, on turns off; a bool stays a bool, anything else
// becomes a number.
QVariant nextCheckBoxValue(const QVariant& value);
// 0 off, 1 on, -1 mixed.
Qt::CheckState checkState(const QVariant& value);
// The value standing for state, of current's type (bool or number).
QVariant checkBoxValue(Qt::CheckState state, const QVariant& current);
// A QImage, a QPixmap or an image name as an image (null for none).
QImage imageFromValue(const QVariant& value);
// The light band behind a group row.
QColor groupRowColor();
// The rectangle an image of size takes in rect: scaled down proportionally
// when it does not fit (never up), centred.
QRectF imageRectInRect(const QSizeF& size, const QRectF& rect);

} // namespace TableCells

// The delegate TableView and OutlineView install: draws the cell kinds of the
// model's columns (check boxes centred, images fitted and centred,
// attributed strings), group rows as group headers (a light band and bold
// text), and turns a click on an editable check box into the next value
// written through the model's setData. Other cells draw as Qt's styled
// delegate draws them.
class TableCellDelegate : public QStyledItemDelegate {
public:
    explicit TableCellDelegate(QObject* parent = nullptr);

    // Points left free at the leading edge of a cell (an outline's
    // indentation and triangle); the cell draws, edits and hits after them.
    using LeadingInset = std::function<int(const QModelIndex& index)>;
    void setLeadingInset(LeadingInset inset) { leadingInset_ = std::move(inset); }
    // Asked first for every cell painted: true when it drew the cell itself
    // (an outline's data cell), which the delegate then leaves alone.
    using CellPainter = std::function<bool(QPainter* painter, const QStyleOptionViewItem& option,
                                           const QModelIndex& index)>;
    void setCellPainter(CellPainter painter) { cellPainter_ = std::move(painter); }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;

protected:
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

private:
    int insetOf(const QModelIndex& index) const { return leadingInset_ ? leadingInset_(index) : 0; }
    QStyleOptionViewItem insetOption(const QStyleOptionViewItem& option, const QModelIndex& index) const;
    void paintCell(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;

    LeadingInset leadingInset_;
    CellPainter cellPainter_;
};

} // namespace Platform
