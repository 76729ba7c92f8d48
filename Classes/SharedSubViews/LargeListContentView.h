#pragma once

#include "Platform/UI/View.h"

#include <QList>

class QResizeEvent;

// The content of a popover listing records: the search field at the top
// (at the right, searchFieldWidth wide, or across the whole width when that is
// 0), the table below it and a row of buttons at the bottom (left-aligned,
// then right-aligned), laid out again on every resize. Used by the large lists
// and the object pickers.
class LargeListContentView : public Platform::View {
    Q_OBJECT
public:
    using Platform::View::View;
    QWidget* searchField = nullptr;
    QWidget* table = nullptr;
    // Left-aligned buttons, then right-aligned ones.
    QList<QWidget*> leftButtons, rightButtons;
    int searchFieldWidth = 220;
    void layOut();

protected:
    void resizeEvent(QResizeEvent* event) override;
};
