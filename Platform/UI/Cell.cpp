#include "Platform/UI/Cell.h"

#include "Platform/UI/AttributedString.h"
#include "Platform/UI/Drawing.h"
#include "Platform/UI/Fonts.h"
#include "Platform/UI/GraphicsContext.h"
#include "Platform/UI/StringDrawing.h"
#include "Platform/UI/TableCells.h"

#include <QFontMetricsF>

namespace Platform {

Cell::~Cell() = default;

QString Cell::stringValue() const
{
    // Only values that are text of their own: an item (a map, an object) shows nothing.
    switch (objectValue_.typeId()) {
    case QMetaType::QString:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Bool:
    case QMetaType::QDate:
    case QMetaType::QDateTime:
        return objectValue_.toString();
    default:
        return QString();
    }
}

QFont Cell::font() const
{
    return fontSet_ ? font_ : Fonts::systemFontOfSize(13);
}

void Cell::drawWithFrame(const QRectF& cellFrame, QWidget* controlView)
{
    drawInteriorWithFrame(cellFrame, controlView);
}

void Cell::drawInteriorWithFrame(const QRectF& cellFrame, QWidget* controlView)
{
    Q_UNUSED(controlView);
    const QString text = stringValue();
    if (text.isEmpty() || cellFrame.isEmpty() || !GraphicsContext::current()) return;
    const QFont shown = font();
    const qreal lineHeight = QFontMetricsF(shown).height();
    const QRectF line(cellFrame.x() + 2, cellFrame.y() + (cellFrame.height() - lineHeight) / 2, cellFrame.width() - 4,
                      lineHeight);
    const QVariantMap attributes{
        {AttributeName::Font, shown},
        {AttributeName::ForegroundColor, highlighted_ ? QColor(Qt::white) : QColor(Qt::black)},
    };
    StringDrawing::drawInRect(StringDrawing::truncatedString(text, shown, line.width(), LineBreakMode::TruncatingTail),
                              line, attributes);
}

QColor Cell::highlightColorWithFrame(const QRectF& cellFrame, QWidget* controlView) const
{
    Q_UNUSED(cellFrame);
    Q_UNUSED(controlView);
    return QColor();
}

QRectF Cell::expansionFrameWithFrame(const QRectF& cellFrame, QWidget* controlView) const
{
    Q_UNUSED(cellFrame);
    Q_UNUSED(controlView);
    return QRectF();
}

QImage ButtonCell::imageForState() const
{
    return state_ != 0 && !alternateImage_.isNull() ? alternateImage_ : image_;
}

void ButtonCell::drawInteriorWithFrame(const QRectF& cellFrame, QWidget* controlView)
{
    Q_UNUSED(controlView);
    const QImage shown = imageForState();
    if (shown.isNull() || !GraphicsContext::current()) return;
    const QRectF target = TableCells::imageRectInRect(shown.size(), cellFrame);
    if (!target.isEmpty()) Drawing::drawImage(shown, target);
}

} // namespace Platform
