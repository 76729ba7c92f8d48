/*
 * Draws and drives a year slider with two knobs. The range comes in through updateWithYears; each
 * knob then has a target position in whole years and a display position that a timer moves towards
 * it. Drawing and hit testing both use the display positions, so a press lands on what is seen. A
 * press marks one knob or arrow, drags move the marked knob, and the release tells the delegate.
 * The committed years change only when updateWithYears is called again.
 */
#include "Classes/FunctionPanes/Charts/MapsDiagramPaneTimeframeControl.h"

#include "OrvantaCore/Drawing/VLDrawing_StringDrawingHelper.h"
#include "OrvantaCore/Maps/MapsController.h"
#include "Platform/Base/NotificationCenter.h"
#include "Platform/Base/RunLoop.h"
#include "Platform/UI/BezierPath.h"
#include "Platform/UI/Colors.h"
#include "Platform/UI/Events.h"
#include "Platform/UI/Fonts.h"
#include "Platform/UI/Shadow.h"

#include <QColor>
#include <cmath>

namespace MapsDiagramPaneTimeframeControlFile {

// AppKit's hit rule: the left and top edges belong to a rectangle, the right
// and bottom ones do not.
bool pointInRect(const QPointF& point, const QRectF& rect)
{
    return point.x() >= rect.left() && point.x() < rect.right() && point.y() >= rect.top() && point.y() < rect.bottom();
}

// Rectangles that only touch do not intersect.
bool rectsIntersect(const QRectF& a, const QRectF& b)
{
    return a.left() < b.right() && b.left() < a.right() && a.top() < b.bottom() && b.top() < a.bottom();
}

QColor white(qreal alpha) { return QColor::fromRgbF(1, 1, 1, float(alpha)); }
QColor black(qreal alpha) { return QColor::fromRgbF(0, 0, 0, float(alpha)); }

} // namespace MapsDiagramPaneTimeframeControlFile

MapsDiagramPaneTimeframeControl::MapsDiagramPaneTimeframeControl(const QRectF& frame, QWidget* parent)
    : Platform::View(frame, parent)
{
    setPostsFrameChangedNotifications(true);
    Platform::NotificationCenter::defaultCenter().addObserver(this, QStringLiteral("NSViewFrameDidChangeNotification"),
                                                              QVariant::fromValue<QObject*>(this),
                                                              [this](const Platform::Notification&) { frameChanged(); });
}

MapsDiagramPaneTimeframeControl::~MapsDiagramPaneTimeframeControl()
{
    // Both callbacks capture this, so the observer and the timer have to go before the object
    // does.
    Platform::NotificationCenter::defaultCenter().removeObserver(this);
    stopTimer();
}

// --- reading -----------------------------------------------------------------

void MapsDiagramPaneTimeframeControl::updateWithDataSource(BaseMapsControllerDataSource* dataSource)
{
    if (!dataSource) {
        // Four zeros make the first and last year equal, which leaves the track bare: drawRect
        // draws no knobs and pressAtPoint takes no press.
        updateWithYears(0, 0, 0, 0);
        return;
    }
    updateWithYears(dataSource->minYear(), dataSource->maxYear(), dataSource->fromYear(), dataSource->toYear());
}

void MapsDiagramPaneTimeframeControl::updateWithYears(qint64 minYear, qint64 maxYear, qint64 fromYear, qint64 toYear)
{
    minYear_ = minYear;
    maxYear_ = maxYear;
    fromYear_ = fromYear;
    toYear_ = toYear;
    fromYearKnobPosition_ = fromYear;
    toYearKnobPosition_ = toYear;

    // A knob never drawn jumps to its place; one already on the track glides.
    if (displayFromYearKnobPosition_ <= 0) displayFromYearKnobPosition_ = double(fromYearKnobPosition_);
    else if (fromYearKnobPosition_ == -1) displayFromYearKnobPosition_ = -1;
    // With a display position of 0 and a year of 1990 the knob stands at 1990 at once; with 1980
    // it stays there and the timer takes it to 1990. The -1 case is reached only from a positive
    // display position.
    if (displayToYearKnobPosition_ <= 0) displayToYearKnobPosition_ = double(toYearKnobPosition_);
    else if (toYearKnobPosition_ == -1) displayToYearKnobPosition_ = -1;

    // The from knob is held at the lower end only and the to knob at the upper one, the same
    // limits restingFrom and restingTo use.
    if (displayFromYearKnobPosition_ < double(minYear_)) displayFromYearKnobPosition_ = double(minYear_);
    if (displayToYearKnobPosition_ > double(maxYear_)) displayToYearKnobPosition_ = double(maxYear_);

    setNeedsDisplay(true);
    startAnimation();
}

// --- geometry ----------------------------------------------------------------

double MapsDiagramPaneTimeframeControl::xPositionForYear(double year) const
{
    // A linear map from years to points, without clamping. At a width of 400 the track is 300
    // points long, so for 1900 to 2000 a point is a third of a year and 1950 lies at 50 + 50 /
    // (100 / 300) = 200.
    const double S = leftRightSpacing();
    const double trackWidth = bounds().width() - 2 * S;
    // A data source of one year has no scale: everything sits at the track's start.
    if (maxYear_ == minYear_ || trackWidth <= 0) return S;
    return S + (year - double(minYear_)) / (double(maxYear_ - minYear_) / trackWidth);
}

qint64 MapsDiagramPaneTimeframeControl::yearForXPosition(double x, bool clampYearToRange) const
{
    const double S = leftRightSpacing();
    // The inverse of xPositionForYear, cut to a whole year: for 1900 to 2000 at width 400, x = 201
    // gives 1950.33 and so 1950. A track without length yields minYear_.
    const double trackWidth = std::trunc(bounds().width() - 2 * S);
    double year = double(minYear_);
    if (trackWidth > 0) year = double(minYear_) + double(maxYear_ - minYear_) * ((x - S) / trackWidth);
    // Drags clamp, so a pointer beyond the track holds the knob at its end; pressAtPoint does not,
    // so it can tell a press beside the track from one on it.
    if (clampYearToRange) {
        if (year > double(maxYear_)) year = double(maxYear_);
        if (year < double(minYear_)) year = double(minYear_);
    }
    return qint64(std::trunc(year));
}

QRectF MapsDiagramPaneTimeframeControl::rectForFromControl() const
{
    const double x = std::trunc(xPositionForYear(displayFromYearKnobPosition_)) - 10;
    return QRectF(x, bounds().height() / 2 - 10, 20, 20);
}

QRectF MapsDiagramPaneTimeframeControl::rectForToControl() const
{
    const double x = std::trunc(xPositionForYear(displayToYearKnobPosition_)) - 10;
    return QRectF(x, bounds().height() / 2 - 10, 20, 20);
}

QRectF MapsDiagramPaneTimeframeControl::rectForJumpBackControl() const
{
    return QRectF(leftRightSpacing() - 20, bounds().height() / 2 - 8, 16, 16);
}

QRectF MapsDiagramPaneTimeframeControl::rectForJumpNextControl() const
{
    return QRectF(bounds().width() - leftRightSpacing() + 4, bounds().height() / 2 - 8, 16, 16);
}

// Drawing and mouse handling both ask through here, and the answer may change between a press and
// its release. The const_cast is needed because the delegate's interface takes a non-const
// control.
bool MapsDiagramPaneTimeframeControl::canChange() const
{
    // Without a delegate nobody could take the change: the control refuses.
    return delegate_ && delegate_->canTimeframeControlChangeTimeframe(const_cast<MapsDiagramPaneTimeframeControl*>(this));
}

bool MapsDiagramPaneTimeframeControl::jumpBackControlEnabled() const
{
    // Works on the committed years, not the knobs, and wants a range shorter than half the scale
    // with room for a whole step. On 1900 to 2000, 1940 to 1960 can go back to 1920; 1910 to 1930
    // cannot, as 1890 is off the scale.
    const qint64 span = toYear_ - fromYear_;
    const qint64 half = (maxYear_ - minYear_) / 2;
    return span < half && fromYear_ - span >= minYear_ && canChange();
}

bool MapsDiagramPaneTimeframeControl::jumpNextControlEnabled() const
{
    const qint64 span = toYear_ - fromYear_;
    const qint64 half = (maxYear_ - minYear_) / 2;
    return span < half && toYear_ + span <= maxYear_ && canChange();
}

bool MapsDiagramPaneTimeframeControl::showsToYearLabel() const
{
    // Labels are 30 points wide and centred on their knobs, whose rectangles are 20 wide. With the
    // to rectangle widened by 15 on both sides, the label appears once the centres are at least 35
    // points apart, 5 more than the labels need.
    return !MapsDiagramPaneTimeframeControlFile::rectsIntersect(rectForFromControl(),
                                                                rectForToControl().adjusted(-15, 0, 15, 0));
}

// --- drawing -----------------------------------------------------------------

void MapsDiagramPaneTimeframeControl::drawYear(double year, qint64 x)
{
    const QString text = QString::asprintf("%d", int(year));
    const QRectF rect(double(x) - 15, bounds().height() - 20, 30, 20);
    VLDrawing_StringDrawingHelper::drawBlackEmbossedString(text, rect, Platform::Fonts::systemFontOfSize(10), 1, 2, 1.0,
                                                           0.75, 0);
}

void MapsDiagramPaneTimeframeControl::drawControl(const QRectF& rect, bool dragging, double year, bool showYearString)
{
    using namespace MapsDiagramPaneTimeframeControlFile;
    // The shadow is set before the fill and cleared before the label, so that it falls from the
    // knob alone. The circle is inset, so a 16 point knob has a 20 point hit area.
    Platform::Shadow shadow;
    shadow.setShadowBlurRadius(4);
    shadow.setShadowOffset(QSizeF(1, -1));
    shadow.setShadowColor(black(0.6));
    shadow.set();
    Platform::BezierPath knob = Platform::BezierPath::bezierPathWithOvalInRect(rect.adjusted(2, 2, -2, -2));
    if (dragging) {
        Platform::Colors::setFill(white(0.5));
        knob.fill();
        Platform::Colors::setStroke(white(1));
        knob.setLineWidth(1.5);
        knob.stroke();
    } else {
        Platform::Colors::setFill(white(1));
        knob.fill();
    }
    Platform::Shadow::clear();
    if (showYearString) drawYear(year, qint64(std::trunc(xPositionForYear(year))));
}

void MapsDiagramPaneTimeframeControl::drawRect(const QRectF& dirtyRect)
{
    Q_UNUSED(dirtyRect);
    using namespace MapsDiagramPaneTimeframeControlFile;
    const double W = bounds().width();
    const double H = bounds().height();
    const double S = leftRightSpacing();

    // The engraved track: a light copy one point right and down under the dark one.
    const QRectF track(S, H / 2 - 5, W - 2 * S, 10);
    Platform::Colors::setFill(white(0.5));
    Platform::BezierPath::bezierPathWithRoundedRect(track.translated(1, 1), 5, 5).fill();
    Platform::Colors::setFill(black(0.25));
    Platform::BezierPath::bezierPathWithRoundedRect(track, 5, 5).fill();

    const auto drawArrow = [&](const QRectF& rect, bool pointsLeft, bool pressed) {
        // The white shadow is set inside a saved graphics state, which keeps it from the other
        // arrow and the knobs drawn next.
        Platform::GraphicsContext::saveGraphicsState();
        Platform::Shadow shadow;
        shadow.setShadowBlurRadius(0);
        shadow.setShadowOffset(QSizeF(0, -1));
        shadow.setShadowColor(white(1));
        shadow.set();
        const QRectF r = rect.adjusted(2, 2, -2, -2);
        Platform::BezierPath triangle;
        if (pointsLeft) {
            triangle.moveToPoint(QPointF(r.left(), r.center().y()));
            triangle.lineToPoint(QPointF(r.right(), r.top()));
            triangle.lineToPoint(QPointF(r.right(), r.bottom()));
        } else {
            triangle.moveToPoint(QPointF(r.right(), r.center().y()));
            triangle.lineToPoint(QPointF(r.left(), r.top()));
            triangle.lineToPoint(QPointF(r.left(), r.bottom()));
        }
        triangle.closePath();
        Platform::Colors::setFill(black(0.2 * (pressed ? 1 : 0) + 0.4));
        triangle.fill();
        Platform::GraphicsContext::restoreGraphicsState();
    };
    if (jumpBackControlEnabled()) drawArrow(rectForJumpBackControl(), true, didHitJumpBackControl_);
    if (jumpNextControlEnabled()) drawArrow(rectForJumpNextControl(), false, didHitJumpNextControl_);

    if (maxYear_ > 0 && maxYear_ != minYear_) {
        // The to knob comes second and so lies on top where the two overlap, although pressAtPoint
        // tries the from knob first.
        drawControl(rectForFromControl(), didHitFromControl_, displayFromYearKnobPosition_, true);
        drawControl(rectForToControl(), didHitToControl_, displayToYearKnobPosition_, showsToYearLabel());
    }
}

// --- animation ---------------------------------------------------------------

namespace MapsDiagramPaneTimeframeControlFile {

// Where a knob's drawing comes to rest: its position, kept on the track (a
// knob position outside the years, such as -1 for none, would otherwise be
// chased for ever by a display position held at the track's end).
double restingFrom(qint64 knob, qint64 minYear) { return double(std::max(knob, minYear)); }
double restingTo(qint64 knob, qint64 maxYear) { return double(std::min(knob, maxYear)); }

} // namespace MapsDiagramPaneTimeframeControlFile

void MapsDiagramPaneTimeframeControl::startAnimation()
{
    using namespace MapsDiagramPaneTimeframeControlFile;
    // One timer serves both knobs. A running one is kept, since it reads the targets afresh on
    // each tick.
    if (animationTimer_) return;
    if (displayFromYearKnobPosition_ == restingFrom(fromYearKnobPosition_, minYear_)
        && displayToYearKnobPosition_ == restingTo(toYearKnobPosition_, maxYear_))
        return;
    animationTimer_ = Platform::RunLoop::main().scheduleTimer(this, AnimationInterval, true,
                                                              [this](Platform::Timer&) { animationTimerFired(); });
}

void MapsDiagramPaneTimeframeControl::stopTimer()
{
    if (!animationTimer_) return;
    animationTimer_->invalidate();
    animationTimer_.reset();
}

void MapsDiagramPaneTimeframeControl::animationTimerFired()
{
    using namespace MapsDiagramPaneTimeframeControlFile;
    const double fromTarget = restingFrom(fromYearKnobPosition_, minYear_);
    const double toTarget = restingTo(toYearKnobPosition_, maxYear_);
    // The tick that brings the knobs home does not stop the timer; the next one finds both at rest
    // and does. The steps below then change nothing, as the clamps hold an out-of-range knob where
    // it is.
    if (displayFromYearKnobPosition_ == fromTarget && displayToYearKnobPosition_ == toTarget) stopTimer();

    const auto step = [](double display, double knob) {
        const double distance = display - knob;
        // Each tick covers a fifth of what is left: from 1990 to 2000 the knob goes to 1992, then
        // 1993.6. Such steps would not quite arrive, so below 0.1 the target itself is returned,
        // which lets the exact comparison above succeed.
        if (std::abs(distance) < 0.1) return knob;
        return display - distance / 5;
    };
    displayFromYearKnobPosition_ = std::max(step(displayFromYearKnobPosition_, double(fromYearKnobPosition_)), double(minYear_));
    displayToYearKnobPosition_ = std::min(step(displayToYearKnobPosition_, double(toYearKnobPosition_)), double(maxYear_));
    setNeedsDisplay(true);
}

void MapsDiagramPaneTimeframeControl::stopAnimation()
{
    if (!animationTimer_) return;
    stopTimer();
    displayFromYearKnobPosition_ = double(std::max(fromYearKnobPosition_, minYear_));
    displayToYearKnobPosition_ = double(std::min(toYearKnobPosition_, maxYear_));
    setNeedsDisplay(true);
}

// Positions are kept in years, so a new width needs no conversion; only the glide is cut short.
void MapsDiagramPaneTimeframeControl::frameChanged() { stopAnimation(); }

// --- mouse -------------------------------------------------------------------

void MapsDiagramPaneTimeframeControl::clearGrabs()
{
    didHitFromControl_ = false;
    didHitToControl_ = false;
    didHitJumpNextControl_ = false;
    didHitJumpBackControl_ = false;
}

void MapsDiagramPaneTimeframeControl::mouseDown(const Platform::Event& event)
{
    pressAtPoint(convertPointFromView(event.locationInWindow(), nullptr));
}

void MapsDiagramPaneTimeframeControl::mouseDragged(const Platform::Event& event)
{
    dragToPoint(convertPointFromView(event.locationInWindow(), nullptr));
}

void MapsDiagramPaneTimeframeControl::mouseUp(const Platform::Event& event)
{
    releaseAtPoint(convertPointFromView(event.locationInWindow(), nullptr));
}

void MapsDiagramPaneTimeframeControl::pressAtPoint(const QPointF& point)
{
    using namespace MapsDiagramPaneTimeframeControlFile;
    clearGrabs();
    if (minYear_ == maxYear_ || !canChange()) return;
    // The knobs must stand at their final places before they are hit-tested, since their
    // rectangles come from the display positions.
    stopAnimation();

    // Arrows are tried before knobs and win where they overlap: with 1901 to 1902 on a scale of
    // 1900 to 2000 at width 400, the from knob covers x 43 to 63 and the back arrow 30 to 46.
    if (jumpBackControlEnabled() && pointInRect(point, rectForJumpBackControl())) {
        didHitJumpBackControl_ = true;
        setNeedsDisplay(true);
        return;
    }
    if (jumpNextControlEnabled() && pointInRect(point, rectForJumpNextControl())) {
        didHitJumpNextControl_ = true;
        setNeedsDisplay(true);
        return;
    }

    const QRectF fromRect = rectForFromControl();
    const QRectF toRect = rectForToControl();
    const bool overlap = rectsIntersect(fromRect, toRect);
    if (pointInRect(point, fromRect)) didHitFromControl_ = true;
    else if (pointInRect(point, toRect)) didHitToControl_ = true;
    // With 1900 to 1901 on a scale starting at 1900, a press on the shared area hits the from
    // knob. It can neither go below 1900 nor reach 1901, so the to knob is taken instead.
    if (overlap) {
        // At the track's ends only the other knob can move away.
        if (didHitFromControl_ && fromYear_ == minYear_) {
            didHitFromControl_ = false;
            didHitToControl_ = true;
        } else if (didHitToControl_ && toYear_ == maxYear_) {
            didHitToControl_ = false;
            didHitFromControl_ = true;
        }
    }
    if (didHitFromControl_ || didHitToControl_) return;

    // Unclamped, so a press beyond the track gives a year outside the scale and is ignored. The
    // cut to whole years leaves the upper end a little slack: 2000.33 still counts as 2000.
    const qint64 year = yearForXPosition(point.x(), false);
    if (year < minYear_ || year > maxYear_) return;
    const qint64 fromDistance = std::abs(year - fromYearKnobPosition_);
    const qint64 toDistance = std::abs(year - toYearKnobPosition_);
    // The nearer knob jumps under the pointer and is grabbed, ready for a drag. With 1920 to 1960,
    // a press at 1930 takes the from knob (10 years against 30); at 1940 the distances are equal
    // and neither moves.
    if (year < fromYearKnobPosition_ || fromDistance < toDistance) {
        fromYearKnobPosition_ = year;
        displayFromYearKnobPosition_ = double(year);
        didHitFromControl_ = true;
    } else if (year > toYearKnobPosition_ || toDistance < fromDistance) {
        toYearKnobPosition_ = year;
        displayToYearKnobPosition_ = double(year);
        didHitToControl_ = true;
    }
    setNeedsDisplay(true);
}

void MapsDiagramPaneTimeframeControl::dragToPoint(const QPointF& point)
{
    const qint64 year = yearForXPosition(qint64(point.x()));
    if (didHitFromControl_) {
        // A knob stops one year short of the other: with the to knob at 1960, dragging the from
        // knob to 1975 leaves it at 1959. The display position is set along with it, so no glide
        // follows.
        fromYearKnobPosition_ = std::min(year, toYearKnobPosition_ - 1);
        displayFromYearKnobPosition_ = double(fromYearKnobPosition_);
        setNeedsDisplay(true);
    } else if (didHitToControl_) {
        toYearKnobPosition_ = std::max(year, fromYearKnobPosition_ + 1);
        displayToYearKnobPosition_ = double(toYearKnobPosition_);
        setNeedsDisplay(true);
    }
}

void MapsDiagramPaneTimeframeControl::releaseAtPoint(const QPointF& point)
{
    using namespace MapsDiagramPaneTimeframeControlFile;
    if (!canChange()) return;
    stopAnimation();

    if (didHitFromControl_) {
        // Takes in the release point itself, in case no drag event came for it. The delegate hears
        // of the change only now, not during the drag.
        dragToPoint(point);
        delegate_->timeframeControlDidChangeFromYearTo(this, fromYearKnobPosition_);
    } else if (didHitToControl_) {
        dragToPoint(point);
        delegate_->timeframeControlDidChangeToYearTo(this, toYearKnobPosition_);
    }

    const qint64 span = toYear_ - fromYear_;
    qint64 shift = 0;
    // The pointer has to come up on the arrow it went down on; sliding off before the release
    // cancels the jump.
    if (didHitJumpBackControl_ && jumpBackControlEnabled() && pointInRect(point, rectForJumpBackControl())) shift = -span;
    else if (didHitJumpNextControl_ && jumpNextControlEnabled() && pointInRect(point, rectForJumpNextControl())) shift = span;
    if (shift != 0) {
        // Both targets are worked out before the delegate is told, because a delegate that answers
        // by calling updateWithYears changes the knob positions read here. For 1940 to 1960
        // stepping forward, the shift is 20 and the targets are 1960 and 1980.
        const qint64 newTo = toYearKnobPosition_ + shift;
        const qint64 newFrom = fromYearKnobPosition_ + shift;
        // The to year first: moving forward, the from year would otherwise
        // pass the old to year for a moment.
        delegate_->timeframeControlDidChangeToYearTo(this, newTo);
        // Tested again since the first call may have led to the delegate being cleared.
        if (delegate_) delegate_->timeframeControlDidChangeFromYearTo(this, newFrom);
        toYearKnobPosition_ = newTo;
        fromYearKnobPosition_ = newFrom;
        startAnimation();
    }

    clearGrabs();
    setNeedsDisplay(true);
}

#include "moc_MapsDiagramPaneTimeframeControl.cpp"
