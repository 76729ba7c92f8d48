#pragma once

#include <QImage>
#include <QRectF>
#include <QStyledItemDelegate>

namespace Platform { class View; }

// An image cell that scales its image, up or down, to fit the cell while
// keeping the aspect ratio, centred on whole points, with no frame or bezel.
//
// Use: set the image and call drawWithFrame while a GraphicsContext is
// current (a View's drawRect); in a Qt item view install a
// MyImageCellDelegate, which draws each row's decoration image so.
class MyImageCell {
public:
    MyImageCell() = default;
    explicit MyImageCell(const QImage& image) : image_(image) {}

    QImage image() const { return image_; }
    void setImage(const QImage& image) { image_ = image; }

    // The rectangle the image is drawn in for cellFrame; empty without image.
    QRectF imageRectForCellFrame(const QRectF& cellFrame) const;
    // Draws on the current GraphicsContext (upright in flipped and unflipped
    // spaces). Without an image nothing is drawn, as the standard image cell
    // without image and frame draws nothing.
    void drawWithFrame(const QRectF& cellFrame, Platform::View* view) const;

private:
    QImage image_;
};

// Draws an item view's column through MyImageCell: the row's decoration
// (Qt::DecorationRole as QImage, QPixmap or QIcon) over the row background.
class MyImageCellDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
