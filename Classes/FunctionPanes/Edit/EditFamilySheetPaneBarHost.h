#pragma once

#include <QRectF>

class Family;

// What the family sheet's bars need of the pane that makes them: selecting
// a family so that the sheet rebuilds for it, the new page growing out of
// rectInSheet (in the sheet's coordinates; empty when there is no view to
// grow from). The bars hold the pane as a plain QObject and reach this
// through dynamic_cast; a pane that does not implement it makes the bars'
// selections do nothing.
class EditFamilySheetPaneBarHost {
public:
    virtual ~EditFamilySheetPaneBarHost() = default;
    virtual void selectFamily(Family* family, const QRectF& rectInSheet) = 0;
};
