/*
 * Picks the selection colour and fills rows with it, both for this widget and for lists that call
 * the static functions from their own painting. The widget's paintEvent goes through the member
 * drawSelectionInRect, which adds the window's tint and the emphasis flag and then calls the
 * static one.
 */
#include "Classes/Foundation/AquaSelectionTableRowView.h"

#include "Classes/Foundation/CocoaAdditions.h"
#include "Platform/UI/Colors.h"
#include "Platform/UI/Drawing.h"
#include "Platform/UI/GraphicsContext.h"
#include "Platform/UI/Window.h"

#include <QPainter>

using namespace Platform;

AquaSelectionTableRowView::AquaSelectionTableRowView(QWidget* parent) : QWidget(parent) {}

QColor AquaSelectionTableRowView::selectionColor(const QColor& baseColor, bool keyView)
{
    const QColor base = baseColor.isValid() ? baseColor : Colors::blueColor();
    if (keyView) return Colors::blendedColorWithFraction(base, 0.4, Colors::darkGrayColor());
    // Keeps 0.4 of the base: a channel at 1.0 becomes 0.4 + 0.6 * 0.85 = 0.91, one at 0 becomes
    // 0.51.
    return Colors::blendedColorWithFraction(base, 0.6, Colors::colorWithCalibratedWhite(0.85, 1.0));
}

void AquaSelectionTableRowView::drawSelectionInRect(const QRectF& rect, const QColor& baseColor, bool keyView)
{
    if (!GraphicsContext::current()) return;
    Colors::set(selectionColor(baseColor, keyView));
    Drawing::rectFill(rect);
}

void AquaSelectionTableRowView::setSelected(bool selected)
{
    if (selected_ == selected) return;
    selected_ = selected;
    update();
}

void AquaSelectionTableRowView::setEmphasized(bool emphasized)
{
    if (emphasized_ == emphasized) return;
    emphasized_ = emphasized;
    update();
}

void AquaSelectionTableRowView::drawSelectionInRect(const QRectF& rect)
{
    const auto* window = qobject_cast<const Window*>(QWidget::window());
    // Emphasis comes from whoever owns the row; focus is not looked up here.
    drawSelectionInRect(rect, NSWindowTintColorAdditions::tintColorIfAvailableOrNull(window), emphasized_);
}

void AquaSelectionTableRowView::paintEvent(QPaintEvent*)
{
    if (!selected_) return;
    QPainter painter(this);
    // The static fill does nothing without a current context, so one is set up first.
    GraphicsContext context(&painter, true, height());
    drawSelectionInRect(QRectF(rect()));
}

#include "moc_AquaSelectionTableRowView.cpp"
