/*
 * Places a search field, a table and two groups of buttons inside the view, using whichever of
 * them have been assigned. It runs on each resize and has to be called again after a button is
 * hidden or shown.
 */
#include "Classes/SharedSubViews/LargeListContentView.h"

#include <QResizeEvent>

#include <algorithm>

// ---------------------------------------------------------------- content view

void LargeListContentView::resizeEvent(QResizeEvent* event)
{
    View::resizeEvent(event);
    layOut();
}

void LargeListContentView::layOut()
{
    const double margin = 0, gap = 8, rowHeight = 24;
    const QRect all = rect();
    if (searchField) {
        const int width = searchFieldWidth > 0 ? std::min(searchFieldWidth, all.width()) : all.width();
        searchField->setGeometry(QRect(all.width() - width, 0, width, int(rowHeight)));
    }
    const int tableTop = searchField ? int(rowHeight + gap) : 0;
    const int buttonsTop = all.height() - int(rowHeight);
    // At height 420 the table starts at 32 and is 420 - 24 - 8 - 32 = 356 high; a very low view
    // gives 0.
    if (table) table->setGeometry(QRect(0, tableTop, all.width(), std::max(0, buttonsTop - int(gap) - tableTop)));
    double x = margin;
    for (QWidget* button : leftButtons) {
        if (button->isHidden()) continue;
        button->setGeometry(QRect(int(x), buttonsTop, button->width(), int(rowHeight)));
        x += button->width() + gap;
    }
    x = all.width() - margin;
    // Placed from the right edge inwards, so the last button in the list ends up outermost.
    for (auto it = rightButtons.crbegin(); it != rightButtons.crend(); ++it) {
        QWidget* button = *it;
        if (button->isHidden()) continue;
        x -= button->width();
        button->setGeometry(QRect(int(x), buttonsTop, button->width(), int(rowHeight)));
        x -= gap;
    }
}

#include "moc_LargeListContentView.cpp"
