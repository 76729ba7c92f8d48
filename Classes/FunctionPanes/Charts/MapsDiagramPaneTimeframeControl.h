#pragma once

#include "Platform/Base/Guarded.h"
#include "Platform/UI/View.h"

#include <QRectF>

#include <memory>

class BaseMapsControllerDataSource;
class MapsDiagramPaneTimeframeControl;

namespace Platform {
class Timer;
}

// Told of the user's changes of the range; it writes them into the data
// source, the control never does.
class MapsDiagramPaneTimeframeControlDelegate {
public:
    virtual ~MapsDiagramPaneTimeframeControlDelegate() = default;
    virtual void timeframeControlDidChangeFromYearTo(MapsDiagramPaneTimeframeControl* control, qint64 year) = 0;
    virtual void timeframeControlDidChangeToYearTo(MapsDiagramPaneTimeframeControl* control, qint64 year) = 0;
    // False while the range may not change (the slideshow runs).
    virtual bool canTimeframeControlChangeTimeframe(MapsDiagramPaneTimeframeControl* control) = 0;
};

// The range slider of the maps chart's bottom bar: an engraved track from
// the first to the last year of a data source, a knob for the from and one
// for the to year (labelled with their years), and two arrows that shift
// the whole range by its own length. Knobs glide to new positions on a 0.05 s
// run-loop timer; any frame change makes them jump there. Flipped.
class MapsDiagramPaneTimeframeControl : public Platform::View {
    Q_OBJECT
public:
    static constexpr double AnimationInterval = 0.05;

    explicit MapsDiagramPaneTimeframeControl(const QRectF& frame = QRectF(0, 0, 400, 40), QWidget* parent = nullptr);
    ~MapsDiagramPaneTimeframeControl() override;

    // Reads the four years (a null data source reads as all 0) and lets the
    // knobs glide from where they were drawn.
    void updateWithDataSource(BaseMapsControllerDataSource* dataSource);
    // Same, from plain values (what updateWithDataSource reads).
    void updateWithYears(qint64 minYear, qint64 maxYear, qint64 fromYear, qint64 toYear);

    MapsDiagramPaneTimeframeControlDelegate* delegate() const { return delegate_; }
    void setDelegate(MapsDiagramPaneTimeframeControlDelegate* delegate) { delegate_ = delegate; }

    // --- geometry (bounds space, flipped)
    double leftRightSpacing() const { return 50; }
    double xPositionForYear(double year) const;
    qint64 yearForXPosition(qint64 x) const { return yearForXPosition(double(x), true); }
    qint64 yearForXPosition(double x, bool clampYearToRange) const;
    QRectF rectForFromControl() const;
    QRectF rectForToControl() const;
    QRectF rectForJumpBackControl() const;
    QRectF rectForJumpNextControl() const;
    bool jumpBackControlEnabled() const;
    bool jumpNextControlEnabled() const;

    // --- animation
    void startAnimation();
    void stopAnimation();
    void animationTimerFired();
    void frameChanged();
    bool isAnimating() const { return animationTimer_ != nullptr; }

    // --- state
    qint64 minYear() const { return minYear_; }
    qint64 maxYear() const { return maxYear_; }
    qint64 fromYear() const { return fromYear_; }
    qint64 toYear() const { return toYear_; }
    qint64 fromYearKnobPosition() const { return fromYearKnobPosition_; }
    qint64 toYearKnobPosition() const { return toYearKnobPosition_; }
    double displayFromYearKnobPosition() const { return displayFromYearKnobPosition_; }
    double displayToYearKnobPosition() const { return displayToYearKnobPosition_; }
    bool didHitFromControl() const { return didHitFromControl_; }
    bool didHitToControl() const { return didHitToControl_; }
    bool didHitJumpNextControl() const { return didHitJumpNextControl_; }
    bool didHitJumpBackControl() const { return didHitJumpBackControl_; }
    // Whether the to knob's year label is drawn (it is left out where the
    // two labels would overlap).
    bool showsToYearLabel() const;

    // --- view
    bool isFlipped() const override { return true; }
    bool mouseDownCanMoveWindow() const override { return false; }
    void drawRect(const QRectF& dirtyRect) override;
    void mouseDown(const Platform::Event& event) override;
    void mouseDragged(const Platform::Event& event) override;
    void mouseUp(const Platform::Event& event) override;

    // The press handling on a point of the bounds (what the mouse events
    // do after converting their location).
    void pressAtPoint(const QPointF& point);
    void dragToPoint(const QPointF& point);
    void releaseAtPoint(const QPointF& point);

private:
    bool canChange() const;
    void clearGrabs();
    void drawYear(double year, qint64 x);
    void drawControl(const QRectF& rect, bool dragging, double year, bool showYearString);
    void stopTimer();

    qint64 minYear_ = 0;
    qint64 maxYear_ = 0;
    qint64 fromYear_ = 0;
    qint64 toYear_ = 0;
    qint64 fromYearKnobPosition_ = 0;
    qint64 toYearKnobPosition_ = 0;
    double displayFromYearKnobPosition_ = 0;
    double displayToYearKnobPosition_ = 0;
    bool didHitFromControl_ = false;
    bool didHitToControl_ = false;
    bool didHitJumpNextControl_ = false;
    bool didHitJumpBackControl_ = false;
    Platform::Guarded<MapsDiagramPaneTimeframeControlDelegate> delegate_;
    std::shared_ptr<Platform::Timer> animationTimer_;
};
