/*
 * Draws and hit-tests a table cell whose right 16 points belong to an icon button and whose rest
 * holds one line of text, and fits that cell into Qt item views. One rectangle computed from the
 * cell frame splits the two areas for painting and for clicks, so both agree on where the button
 * is. The delegate keeps a prototype and, for a paint or a left press on the strip, makes a
 * short-lived copy, fills it from the model index and lets the copy draw or send the action.
 * Drawing needs a current GraphicsContext; without one it does nothing.
 */
#include "Classes/Foundation/TextAndButtonCell.h"

#include "Platform/UI/Fonts.h"
#include "Classes/Foundation/AquaSelectionListSupport.h"
#include "Platform/UI/GraphicsContext.h"
#include "Platform/UI/Images.h"
#include "Platform/UI/Menu.h"
#include "Platform/UI/StringDrawing.h"
#include "Platform/UI/View.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>

#include <memory>

using namespace Platform;

namespace TextAndButtonCellDetail {

// Drawing, hit testing and the delegate's size hint all read this one width; they must keep
// sharing it, or text, icon and click area drift apart.
constexpr qreal ButtonWidth = 16;
constexpr qreal TextInset = 2;

} // namespace TextAndButtonCellDetail

TextAndButtonCell::TextAndButtonCell(const QString& text, QObject* parent)
    : QObject(parent), objectValue_(text)
{
}

TextAndButtonCell::~TextAndButtonCell() = default;

QFont TextAndButtonCell::font() const
{
    return font_ ? *font_ : Fonts::systemFontOfSize(0);
}

void TextAndButtonCell::setButtonIcon(const QImage& icon)
{
    // A deep copy, so later changes of the caller's image never reach the cell.
    buttonIcon_ = icon.copy();
}

QRectF TextAndButtonCell::buttonRectForCellFrame(const QRectF& cellFrame) const
{
    // The strip is measured back from the right edge: a frame at x 10 with width 100 gives a strip
    // from 94 to 110. A frame narrower than 16 gives a strip that starts left of the frame.
    return QRectF(cellFrame.x() + cellFrame.width() - TextAndButtonCellDetail::ButtonWidth, cellFrame.y(),
                  TextAndButtonCellDetail::ButtonWidth, cellFrame.height());
}

void TextAndButtonCell::drawWithFrame(const QRectF& cellFrame, View* view) const
{
    if (!buttonIcon_.isNull() && GraphicsContext::current()) {
        Images::drawInRect(buttonIcon_, buttonRectForCellFrame(cellFrame), QRectF(), CompositingOperation::SourceOver,
                           1.0, true);
    }
    QRectF textFrame = cellFrame;
    // Clamped so that a frame narrower than the strip gives an empty text area rather than a
    // negative width; the interior drawing then returns early.
    textFrame.setWidth(qMax<qreal>(0, cellFrame.width() - TextAndButtonCellDetail::ButtonWidth));
    drawInteriorWithFrame(textFrame, view);
}

void TextAndButtonCell::drawInteriorWithFrame(const QRectF& cellFrame, View*) const
{
    const QString text = stringValue();
    if (text.isEmpty() || !GraphicsContext::current())
        return;
    const QFont cellFont = font();
    // A 100-point cell leaves 84 points beside the strip and 80 here after both insets.
    const qreal width = cellFrame.width() - 2 * TextAndButtonCellDetail::TextInset;
    if (width <= 0)
        return;
    const QString line = StringDrawing::truncatedString(text, cellFont, width, LineBreakMode::TruncatingTail);
    const QVariantMap attributes{{AttributeName::Font, cellFont}, {AttributeName::ForegroundColor, textColor_}};
    const QSizeF size = StringDrawing::sizeWithAttributes(line, attributes);
    qreal x = cellFrame.x() + TextAndButtonCellDetail::TextInset;
    if (alignment_ == TextAlignment::Right)
        x = cellFrame.x() + cellFrame.width() - TextAndButtonCellDetail::TextInset - size.width();
    else if (alignment_ == TextAlignment::Center)
        x = cellFrame.x() + (cellFrame.width() - size.width()) / 2;
    // The line's origin is its bottom left in an unflipped space and its top
    // left in a flipped one; centring is the same formula in both.
    const qreal y = cellFrame.y() + (cellFrame.height() - size.height()) / 2;
    GraphicsContext::saveGraphicsState();
    // Intersecting keeps a clip the caller already set, and the saved state limits this one to the
    // single line of text.
    GraphicsContext::current()->painter()->setClipRect(cellFrame, Qt::IntersectClip);
    StringDrawing::drawAtPoint(line, QPointF(x, y), attributes);
    GraphicsContext::restoreGraphicsState();
}

quint64 TextAndButtonCell::hitTestForEvent(const Event& event, const QRectF& cellFrame, View* view)
{
    const QPointF point = view ? view->convertPointFromView(event.locationInWindow(), nullptr)
                               : event.locationInWindow();
    return hitTestAtPoint(point, event.type(), cellFrame);
}

quint64 TextAndButtonCell::hitTestAtPoint(const QPointF& point, EventType type, const QRectF& cellFrame)
{
    const QRectF strip = buttonRectForCellFrame(cellFrame);
    // Half-open, as AppKit's mouse-in-rect test of a flipped or unflipped view.
    const bool inStrip = point.x() >= strip.left() && point.x() < strip.right() && point.y() >= strip.top()
                         && point.y() < strip.bottom();
    if (inStrip) {
        // buttonTarget_ is a QPointer, so a target destroyed meanwhile reads as null and the press
        // sends nothing. The strip answers CellHitNone in either case, which keeps the caller from
        // treating it as text.
        if (type == EventType::LeftMouseDown && buttonTarget_ && !buttonAction_.isEmpty())
            Menu::sendAction(buttonAction_, buttonTarget_.data(), this);
        return CellHitNone;
    }
    const bool inFrame = point.x() >= cellFrame.left() && point.x() < cellFrame.right()
                         && point.y() >= cellFrame.top() && point.y() < cellFrame.bottom();
    if (!inFrame)
        return CellHitNone;
    return quint64(CellHitContentArea) | (editable_ ? quint64(CellHitEditableTextArea) : quint64(0));
}

TextAndButtonCell* TextAndButtonCell::copy() const
{
    // QObject cannot be copied, so the fields are carried over one by one. A field added to the
    // class must be added here too, or the delegate's per-row copies lose it. The copy has no
    // parent.
    auto* cell = new TextAndButtonCell();
    cell->objectValue_ = objectValue_;
    cell->font_ = font_;
    cell->textColor_ = textColor_;
    cell->alignment_ = alignment_;
    cell->editable_ = editable_;
    cell->buttonIcon_ = buttonIcon_.copy();
    cell->buttonTarget_ = buttonTarget_;
    cell->buttonAction_ = buttonAction_;
    return cell;
}

// --- TextAndButtonCellDelegate ------------------------------------------------

TextAndButtonCellDelegate::TextAndButtonCellDelegate(TextAndButtonCell* prototype, QObject* parent)
    : QStyledItemDelegate(parent), prototype_(prototype ? prototype : new TextAndButtonCell())
{
    prototype_->setParent(this);
}

TextAndButtonCell* TextAndButtonCellDelegate::cellForIndex(const QModelIndex& index) const
{
    TextAndButtonCell* cell = prototype_->copy();
    cell->setObjectValue(index.data(Qt::DisplayRole));
    const QVariant font = index.data(Qt::FontRole);
    if (font.canConvert<QFont>())
        cell->setFont(font.value<QFont>());
    return cell;
}

void TextAndButtonCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                      const QModelIndex& index) const
{
    // The row's background and selection as the view's style paints them.
    QStyleOptionViewItem background = option;
    initStyleOption(&background, index);
    AquaSelectionListSupport::drawItemBackground(painter, background);
    const QWidget* widget = option.widget;

    std::unique_ptr<TextAndButtonCell> cell(cellForIndex(index));
    // Only the copy is recoloured, so the prototype's colour still serves the next unselected row.
    if (option.state & QStyle::State_Selected)
        cell->setTextColor(option.palette.color(QPalette::HighlightedText));
    painter->save();
    {
        // Item views paint in Qt's y-down space: a flipped context.
        GraphicsContext context(painter, true, widget ? widget->height() : option.rect.bottom());
        cell->drawWithFrame(QRectF(option.rect), nullptr);
    }
    painter->restore();
}

QSize TextAndButtonCellDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    size.rwidth() += int(TextAndButtonCellDetail::ButtonWidth);
    return size;
}

bool TextAndButtonCellDelegate::editorEvent(QEvent* event, QAbstractItemModel* model,
                                            const QStyleOptionViewItem& option, const QModelIndex& index)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const QRectF frame(option.rect);
        if (!prototype_->buttonRectForCellFrame(frame).contains(mouse->position()))
            break;
        // Only a single left press acts. The second press of a quick double click arrives as
        // MouseButtonDblClick, so it is swallowed without sending the action again.
        if (event->type() == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton) {
            std::unique_ptr<TextAndButtonCell> cell(cellForIndex(index));
            // Set just around the send, so the receiver can ask which row was pressed; a
            // persistent index stays right if the model moves rows meanwhile. The sender copy dies
            // at the end of this block, so a receiver must not keep it.
            clickedIndex_ = index;
            cell->hitTestAtPoint(mouse->position(), EventType::LeftMouseDown, frame);
            clickedIndex_ = QPersistentModelIndex();
        }
        return true;   // swallowed: no selection, no editing
    }
    default:
        break;
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

#include "moc_TextAndButtonCell.cpp"
