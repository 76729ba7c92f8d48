#pragma once

#include "Platform/Base/Guarded.h"
#include "Platform/UI/View.h"

#include <QColor>
#include <QList>
#include <QPointer>

#include "OrvantaCore/Layers/BlobsBackgroundView.h"

namespace Platform {
class Window;
}

// The view behind every pane area. Its mode (set from the live pane) picks
// the background: the tinted edit-pane gradient (0 and 14), plain white (10),
// light gradients (11, 500 with drifting blobs above it), the website and
// GEDCOM export looks with their pictures (12, 13); any other mode draws
// nothing because the pane paints its whole area itself. Follows the tint of
// its window and the "panesBackgroundColor" setting.
class PathPaneBackgroundView : public Platform::View {
    Q_OBJECT

public:
    explicit PathPaneBackgroundView(const QRectF& frame = QRectF(), QWidget* parent = nullptr);
    explicit PathPaneBackgroundView(QObject* parent); // for the class registry
    ~PathPaneBackgroundView() override;

    Q_INVOKABLE void awakeFromNib();

    int mode() const { return mode_; }
    void setBackgroundMode(int mode);
    int shadowMode() const { return shadowMode_; }
    void setShadowMode(int mode);
    // The blob view of mode 500 (a subview), null in every other mode.
    BlobsBackgroundView* blobsBackgroundView() const { return blobsBackgroundView_.data(); }

    // The window whose tint changed: redraw.
    void tintColorDidChange();

    bool isFlipped() const override { return true; }
    bool isOpaque() const override { return true; }
    bool mouseDownCanMoveWindow() const override { return false; }
    void drawRect(const QRectF& dirtyRect) override;

    // The tinted background of edit panes, drawn into rect of the current
    // context (also used by the edit sheet, sub-view containers and reports).
    static void drawEditSheetViewBackgroundInRect(const QRectF& rect, const QColor& tintColor);
    // The two colours of that gradient, first and last (grey stands in for a
    // tint that cannot be blended with white).
    static QList<QColor> editSheetViewBackgroundColors(const QColor& tintColor);
    // The edge shadows of a pane of rect's size (its origin is ignored);
    // nothing when alpha is not above 0.
    static void drawStandardPaneShadowInRect(const QRectF& rect, float alpha, bool onlyTopShadow);

    // The window the view takes its tint from (null outside a window).
    Platform::Window* tintWindow() const;
    // White blended with fraction of the window's tint.
    QColor whiteBlendedWithTint(qreal fraction) const;

protected:
    bool event(QEvent* event) override;

private:
    void commonInit();
    void viewWillMoveToWindow(Platform::Window* newWindow);
    void drawWithImage(const QString& imageName);

    int mode_ = 0;
    int shadowMode_ = 0;
    QPointer<BlobsBackgroundView> blobsBackgroundView_;
    // Read from the destructor, which may run while the window is torn down.
    Platform::LivePointer<Platform::Window> observedWindow_;
    quint64 defaultsToken_ = 0;
};
