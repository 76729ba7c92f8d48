#pragma once

#include "Platform/UI/View.h"

#include <QPointer>

#include <memory>

class EditSheetView;

// The base of the bars an edit sheet shows above and below its page (the
// person and family connection bars). The delegate makes a new bar for each
// rebuild (and for resetBorderViews); the sheet owns it from then on, gives
// it its frame and, when it is taller than a third of the sheet, puts it
// into a scroll view of its own.
//
// The sheet calls layoutSubviewsForWidth right before requiredHeightForWidth
// with the same whole-point width, so a bar lays out there and reports the
// height that layout needs; a bar that needs 0 is not shown. A bar whose
// content changes asks the sheet for resetBorderViews and then
// animateForChangedBorderBarViews. Flipped, not opaque. Main thread only.
class BaseEditSheetBorderBarView : public Platform::View {
    Q_OBJECT
public:
    // Frame 100 × 100; call initWithEditSheetView before use (it runs the
    // buildContentViews hook).
    BaseEditSheetBorderBarView();
    ~BaseEditSheetBorderBarView() override;

    // Keeps the sheet (weakly) and builds the content.
    virtual void initWithEditSheetView(EditSheetView* editSheetView);
    // Makes a T and initialises it.
    template <class T, class... Args>
    static T* create(EditSheetView* editSheetView, Args&&... args)
    {
        auto* bar = new T(std::forward<Args>(args)...);
        bar->initWithEditSheetView(editSheetView);
        return bar;
    }

    EditSheetView* editSheetView() const { return editSheetView_.data(); }

    // --- Hooks
    virtual void buildContentViews() {}
    virtual qint64 requiredHeightForWidth(qint64 width) { Q_UNUSED(width); return 0; }
    virtual void layoutSubviewsForWidth(qint64 width) { Q_UNUSED(width); }

    bool isFlipped() const override { return true; }
    bool isOpaque() const override { return false; }
    void drawRect(const QRectF& dirtyRect) override { Q_UNUSED(dirtyRect); }
    // Replaces the tracking area by one over the bounds and tells the bar at
    // once whether the pointer is inside.
    void updateTrackingAreas() override;
    void mouseEntered(const Platform::Event& event) override { Q_UNUSED(event); }
    void mouseExited(const Platform::Event& event) override { Q_UNUSED(event); }

private:
    QPointer<EditSheetView> editSheetView_;
    std::shared_ptr<Platform::TrackingArea> boundsTrackingArea_;
};
