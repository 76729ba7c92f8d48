/*
 * Gives the list all the height above the button row and lines the buttons up from the left, 6
 * points apart.
 */
#include "Classes/Foundation/ListAboveButtonsView.h"

#include <algorithm>

void ListAboveButtonsView::layOut()
{
    const QSizeF size = bounds().size();
    if (list) list->setGeometry(QRect(0, 0, int(size.width()), int(std::max(0.0, size.height() - ButtonRowHeight))));
    double x = 0;
    for (const QPointer<Platform::Button>& button : buttons) {
        if (!button) continue;
        const QSizeF buttonSize = button->frame().size();
        // Centred in the row: in a view 200 high, a 24-point button gets y = 168 + 4 = 172.
        button->setFrameOrigin(QPointF(x, size.height() - ButtonRowHeight + (ButtonRowHeight - buttonSize.height()) / 2));
        x += buttonSize.width() + 6;
    }
}

void ListAboveButtonsView::resizeEvent(QResizeEvent* event)
{
    Platform::View::resizeEvent(event);
    layOut();
}
