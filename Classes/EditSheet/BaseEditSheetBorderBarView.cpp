/*
 * Gives a bar its sheet, has the subclass build its content and keeps a tracking area over its
 * bounds.
 */
#include "Classes/EditSheet/BaseEditSheetBorderBarView.h"

#include "Classes/EditSheet/EditSheetView.h"

using namespace Platform;

BaseEditSheetBorderBarView::BaseEditSheetBorderBarView() : View(QRectF(0, 0, 100, 100)) {}

BaseEditSheetBorderBarView::~BaseEditSheetBorderBarView()
{
    if (boundsTrackingArea_) removeTrackingArea(boundsTrackingArea_);
}

void BaseEditSheetBorderBarView::initWithEditSheetView(EditSheetView* editSheetView)
{
    // Set before buildContentViews runs, so the hook can already reach the sheet.
    editSheetView_ = editSheetView;
    setFrame(QRectF(0, 0, 100, 100));
    buildContentViews();
}

void BaseEditSheetBorderBarView::updateTrackingAreas()
{
    replaceBoundsTrackingArea(boundsTrackingArea_);
}

#include "moc_BaseEditSheetBorderBarView.cpp"
