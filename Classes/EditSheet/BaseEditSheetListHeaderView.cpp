/*
 * Draws the column headers of a list and passes clicks on them to that list. The base class marks
 * the sort column with a triangle and reserves room for it; the text and image headers call the
 * base drawing first, then draw into the content rectangle that is left. The sort state is read
 * from the list at each draw and not kept here, so after a change of sorting a header needs
 * update() to show it.
 */
#include "Classes/EditSheet/BaseEditSheetListHeaderView.h"

#include "Classes/EditSheet/BaseEditSheetListContentSubView.h"
#include "OrvantaCore/Drawing/VLDrawing_GeometryHelper.h"
#include "OrvantaCore/Drawing/VLDrawing_StringDrawingHelper.h"
#include "Platform/UI/BezierPath.h"
#include "Platform/UI/Colors.h"
#include "Platform/UI/Drawing.h"
#include "Platform/UI/Events.h"
#include "Platform/UI/Fonts.h"
#include "Platform/UI/GraphicsContext.h"

#include <cmath>

BaseEditSheetListHeaderView::BaseEditSheetListHeaderView(BaseEditSheetListContentSubView* list)
    : Platform::View(QRectF(0, 0, 100, BaseEditSheetListContentSubView::headerHeight))
    , list_(list)
{
}

BaseEditSheetListHeaderView::~BaseEditSheetListHeaderView() = default;

bool BaseEditSheetListHeaderView::isSortColumn() const
{
    // The list is held by a QPointer, so a header that outlives it counts as unsorted; drawRect()
    // relies on this test before it uses list_.
    return list_ && list_->sortedByColumn() == columnIndex_;
}

void BaseEditSheetListHeaderView::update()
{
    setNeedsDisplay(true);
}

QRectF BaseEditSheetListHeaderView::rectForContent() const
{
    QRectF rect = bounds().adjusted(4, 1, -4, -1);
    // In bounds 100 wide the content is 92 wide, or 74 in the sort column, where it ends at x =
    // 78. A very narrow column stops at zero instead of going negative.
    if (isSortColumn()) rect.setWidth(std::max<qreal>(0, rect.width() - 18));
    return rect;
}

void BaseEditSheetListHeaderView::drawRect(const QRectF& dirtyRect)
{
    Q_UNUSED(dirtyRect);
    if (!isSortColumn()) return;
    const QRectF b = bounds();
    // The triangle is 10 wide and starts 16 from the right edge: 84 to 94 in a header 100 wide,
    // clear of the content.
    const qreal left = b.x() + b.width() - 16;
    const qreal height = b.height();
    Platform::BezierPath triangle;
    // y grows upwards here, so the tip at 6 and the base at height - 2 (14 in a header 16 high)
    // make the ascending triangle point down.
    if (list_->sortedAscending()) {
        triangle.moveToPoint(QPointF(left + 5, 6));
        triangle.lineToPoint(QPointF(left, height - 2));
        triangle.lineToPoint(QPointF(left + 10, height - 2));
    } else {
        triangle.moveToPoint(QPointF(left + 5, height - 2));
        triangle.lineToPoint(QPointF(left, 6));
        triangle.lineToPoint(QPointF(left + 10, 6));
    }
    triangle.closePath();
    Platform::Colors::setFill(Platform::Colors::colorWithCalibratedWhite(0.85, 1));
    triangle.fill();
}

void BaseEditSheetListHeaderView::mouseDown(const Platform::Event& event)
{
    Q_UNUSED(event);
    if (list_) list_->headerViewHasBeenClicked(this);
}

// ---------------------------------------------------------------- EditSheetListTextHeaderView

void EditSheetListTextHeaderView::setHeaderText(const QString& text)
{
    headerText_ = text;
    setNeedsDisplay(true);
}

void EditSheetListTextHeaderView::drawRect(const QRectF& dirtyRect)
{
    BaseEditSheetListHeaderView::drawRect(dirtyRect);
    // A null text draws nothing more; an empty but non-null one still paints the white ground.
    if (headerText_.isNull()) return;
    if (Platform::GraphicsContext* context = Platform::GraphicsContext::current())
        context->setShouldAntialias(true);
    const QRectF content = rectForContent();
    Platform::Colors::setFill(Platform::Colors::whiteColor());
    Platform::Drawing::rectFill(content);
    VLDrawing_StringDrawingHelper::drawString(headerText_, Platform::Drawing::integralRect(content),
                                              Platform::Fonts::systemFontOfSize(12),
                                              Platform::Colors::darkGrayColor(), 1, 4, content.height() - 2);
}

// ---------------------------------------------------------------- EditSheetListImageHeaderView

void EditSheetListImageHeaderView::setHeaderImage(const QImage& image)
{
    headerImage_ = image;
    setNeedsDisplay(true);
}

void EditSheetListImageHeaderView::drawRect(const QRectF& dirtyRect)
{
    BaseEditSheetListHeaderView::drawRect(dirtyRect);
    if (headerImage_.isNull()) return;
    const QRectF content = rectForContent();
    const QRectF fitted = VLDrawing_GeometryHelper::fittedRectInBounds(content, headerImage_.size());
    Platform::Drawing::drawImage(headerImage_, fitted);
}

#include "moc_BaseEditSheetListHeaderView.cpp"
