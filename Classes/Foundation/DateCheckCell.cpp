/*
 * Draws a date text and, when the text does not parse as a date, an alert icon beside it. Both
 * drawing routes, drawWithFrame with the stored value and paint with the model's, take the same
 * two static decisions: whether the icon shows and how much room is left for the text.
 */
#include "Classes/Foundation/DateCheckCell.h"

#include "Classes/Foundation/DateCheckTextField.h"
#include "Platform/UI/AttributedString.h"
#include "Platform/UI/Fonts.h"
#include "Platform/UI/GraphicsContext.h"
#include "Platform/UI/StringDrawing.h"

#include <QPainter>

using namespace Platform;

DateCheckCell::DateCheckCell(QObject* parent)
    : QStyledItemDelegate(parent)
{
}

// A null value counts as empty text, so neither gets the icon.
bool DateCheckCell::showsAlertIconForValue(const QVariant& value)
{
    const QString text = value.isNull() ? QString() : value.toString();
    return !text.isEmpty() && !DateCheckFieldSupport::isValidDateText(text);
}

QRectF DateCheckCell::textFrameForValue(const QVariant& value, const QRectF& cellFrame)
{
    if (!showsAlertIconForValue(value)) return cellFrame;
    // A cell 100 wide leaves 84 for the text; the icon strip takes the remaining 16.
    return QRectF(cellFrame.x(), cellFrame.y(), cellFrame.width() - iconStripWidth, cellFrame.height());
}

void DateCheckCell::drawText(const QRectF& frame) const
{
    const QVariantMap attributes{{AttributeName::Font, Fonts::systemFontOfSize(13)},
                                 {AttributeName::ForegroundColor, QColor(Qt::black)}};
    // The 4 is a margin of 2 on each side, matching the rectangle below. Truncating first means
    // that the measured size, used to centre the line vertically, is that of the text really
    // drawn.
    const QString line = StringDrawing::truncatedString(stringValue(), Fonts::systemFontOfSize(13),
                                                        frame.width() - 4, LineBreakMode::TruncatingTail);
    const QSizeF size = StringDrawing::sizeWithAttributes(line, attributes);
    StringDrawing::drawInRect(line, QRectF(frame.x() + 2, frame.center().y() - size.height() / 2,
                                           frame.width() - 4, size.height()), attributes);
}

void DateCheckCell::drawWithFrame(const QRectF& cellFrame, View*) const
{
    if (showsAlertIconForValue(objectValue_)) {
        DateCheckFieldSupport::drawAlertIcon(
            QRectF(cellFrame.x() + cellFrame.width() - iconStripWidth, cellFrame.y(), iconStripWidth, cellFrame.height()),
            true);
    }
    drawText(textFrameForValue(objectValue_, cellFrame));
}

void DateCheckCell::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // Taken from the index and not from objectValue_, as one delegate serves many rows.
    const QVariant value = index.data(Qt::DisplayRole);
    // The option is const, so a copy carries the narrowed rectangle to the base class.
    QStyleOptionViewItem narrowed(option);
    if (showsAlertIconForValue(value)) {
        const QRectF r(option.rect);
        // The inner block ends the GraphicsContext before restore(), so the painter returns to the
        // base class in the state it came in.
        painter->save();
        {
            // Item views paint y down: AppKit's flipped space over the view.
            const GraphicsContext context(painter, true, 0);
            DateCheckFieldSupport::drawAlertIcon(QRectF(r.x() + r.width() - iconStripWidth, r.y(), iconStripWidth, r.height()),
                                                 true);
        }
        painter->restore();
        narrowed.rect = textFrameForValue(value, r).toRect();
    }
    QStyledItemDelegate::paint(painter, narrowed, index);
}

#include "moc_DateCheckCell.cpp"
