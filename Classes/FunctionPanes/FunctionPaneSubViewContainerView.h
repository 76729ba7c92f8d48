#pragma once

#include "Platform/UI/View.h"

#include <QPointer>
#include <QRectF>
#include <QString>

namespace Platform {
class Event;
class Timer;
class Window;
}

class BaseFunctionPaneContainerSubViewController;

// The frame of one sub-view of a multi-view pane: it paints the background,
// draws the header tab (name, item-count badge, a gradient in the window's
// tint) and switches tabs when a header is clicked. Sub-views stacked as tabs
// in one layout-grid leaf share one frame; their header tabs divide the width,
// each view drawing only its own tab, the front tab's view lying on top.
//
// Not flipped: the header tab lies at the top of the bounds, at
// y = height - 23 - margin. The geometry follows the controller's
// marginsForContent, showHeaderTab and backgroundMode and its leaf's tabs; a
// controller without a leaf counts as the only tab, in front.
//
// Main thread only.
class FunctionPaneSubViewContainerView : public Platform::View {
    Q_OBJECT
public:
    explicit FunctionPaneSubViewContainerView(const QRectF& frame = QRectF(), QWidget* parent = nullptr);
    ~FunctionPaneSubViewContainerView() override;

    // Not kept: the controller clears it when it goes.
    BaseFunctionPaneContainerSubViewController* controller() const;
    void setController(BaseFunctionPaneContainerSubViewController* controller);

    bool isOpaque() const override { return false; }

    // Marks the whole view for redisplay (the window's key state changed).
    void keyWindowChanged();

    void mouseDown(const Platform::Event& event) override;
    // A click on this view's header tab makes it the leaf's front tab. A click
    // elsewhere goes, unless it is itself a redirect, to the leaf's other tabs
    // and then to the usual handling.
    void mouseDown(const Platform::Event& event, bool isRedirect);
    // A drag on a sub-view's frame does not move it.
    void mouseDragged(const Platform::Event& event) override;

    // The controller's item count for the badge; null for -1 (no badge).
    QString formattedDisplayNumberString() const;

    void drawBackgroundInRect(const QRectF& rect);
    void drawInCondensedModeWithClipRect(const QRectF& clipRect);
    void drawRect(const QRectF& dirtyRect) override;

    // Whether the leaf holds more than one sub-view.
    bool isTabbed() const;
    QRectF rectForContentWithStyle(qint64 style) const;
    QRectF rectForResizeWithStyle(qint64 style) const;
    QRectF clickableRectForTopBarWithStyle(qint64 style) const;
    QRectF rectForTopBarWithStyle(qint64 style) const;
    QRectF rectForBottomBarWithStyle(qint64 style) const;
    QRectF rectForCloseButtonWithStyle(qint64 style) const;

    // Unused drop-animation state, kept with the view.
    float dropAnimationLinePhase() const { return dropAnimationLinePhase_; }

private:
    qint64 margin() const;
    qint64 paneStyle() const;
    bool isFrontTab() const;
    Platform::Window* hostWindow() const;

    QPointer<BaseFunctionPaneContainerSubViewController> controller_;
    std::shared_ptr<Platform::Timer> dropAnimationTimer_;
    float dropAnimationLinePhase_ = 0;
};
