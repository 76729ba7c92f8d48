/*
 * Fits an image into a cell and draws it there, for views and for Qt item views. The delegate
 * paints the row background, turns the decoration into a QImage and opens a GraphicsContext on
 * Qt's painter, which the cell needs in order to draw.
 */
#include "Classes/Foundation/MyImageCell.h"

#include "OrvantaCore/Drawing/VLDrawing_GeometryHelper.h"
#include "Classes/Foundation/AquaSelectionListSupport.h"
#include "Platform/UI/GraphicsContext.h"
#include "Platform/UI/Images.h"

#include <QApplication>
#include <QIcon>
#include <QPainter>
#include <QPixmap>


using namespace Platform;

QRectF MyImageCell::imageRectForCellFrame(const QRectF& cellFrame) const
{
    if (image_.isNull())
        return QRectF();
    // A 200 by 100 image in a 50 by 50 cell scales to 50 by 25 and is then centred in the cell.
    const QSizeF scaled = VLDrawing_GeometryHelper::proportionallyScaleSize(QSizeF(image_.size()), cellFrame.size());
    // Whole points: origin and size rounded, so the drawn size keeps the
    // scaled proportions (a 50 by 25 fit stays 50 by 25).
    return VLDrawing_GeometryHelper::roundRect(VLDrawing_GeometryHelper::fittedRectInBounds(cellFrame, scaled));
}

void MyImageCell::drawWithFrame(const QRectF& cellFrame, View*) const
{
    if (image_.isNull() || !GraphicsContext::current())
        return;
    const QRectF rect = imageRectForCellFrame(cellFrame);
    if (rect.isEmpty())
        return;
    Images::drawInRect(image_.copy(), rect, QRectF(), CompositingOperation::SourceOver, 1.0, true);
}

void MyImageCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem background = option;
    initStyleOption(&background, index);
    AquaSelectionListSupport::drawItemBackground(painter, background);
    const QWidget* widget = option.widget;

    // Decorations are told apart by their exact type. Another type, such as a colour, leaves the
    // image null, and the row shows its background alone.
    const QVariant decoration = index.data(Qt::DecorationRole);
    QImage image;
    if (decoration.canConvert<QImage>() && decoration.typeId() == QMetaType::QImage)
        image = decoration.value<QImage>();
    else if (decoration.typeId() == QMetaType::QPixmap)
        image = decoration.value<QPixmap>().toImage();
    else if (decoration.typeId() == QMetaType::QIcon)
        image = decoration.value<QIcon>().pixmap(option.rect.size()).toImage();
    if (image.isNull())
        return;
    painter->save();
    {
        // The inner block ends the context before the painter's state is restored.
        GraphicsContext context(painter, true, widget ? widget->height() : option.rect.bottom());
        MyImageCell(image).drawWithFrame(QRectF(option.rect), nullptr);
    }
    painter->restore();
}

#include "moc_MyImageCell.cpp"
