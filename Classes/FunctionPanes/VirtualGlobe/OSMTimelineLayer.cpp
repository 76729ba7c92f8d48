/*
 * Lays out, draws and drives a year scale for dated events. A change of years enters through
 * setFirstAndLastEventYear, which shows or collapses the panel, frames the diagram and then has it
 * refresh its labels, scale and pointer. Mouse input enters through the scale or the pointer
 * layer; both forward to the diagram, where presses and drags only move the pointer, and the
 * release snaps it to an event and hands that event to the panel's selection handler. Events and
 * the selection are read from the view's pin controller whenever they are needed, so the diagram
 * keeps no copy of them.
 */
#include "Classes/FunctionPanes/VirtualGlobe/OSMTimelineLayer.h"

#include "Classes/FunctionPanes/VirtualGlobe/Camera/GlobeTimeline.h"
#include "Classes/FunctionPanes/VirtualGlobe/OSMOpenGLView.h"
#include "Classes/FunctionPanes/VirtualGlobe/OSMPinController.h"
#include "Platform/Base/Format.h"
#include "Platform/UI/GraphicsContext.h"
#include "Platform/UI/TextLayer.h"

#include <algorithm>
#include <QPainter>

namespace OSMTimelineLayerFile {

QString yearText(int year)
{
    return Platform::format(QStringLiteral("%d"), year);
}

// Changes made inside run with the platform's implicit animations on or off.
template <class Changes>
void inTransaction(bool animated, Changes changes)
{
    // The changes run before this call returns, so the callers' lambdas may capture their locals
    // by reference.
    Platform::Transaction::begin();
    Platform::Transaction::setDisableActions(!animated);
    changes();
    Platform::Transaction::commit();
}

} // namespace OSMTimelineLayerFile

// --- The panel ------------------------------------------------------------------------------

OSMTimelineLayer::OSMTimelineLayer(int firstEventYear, int lastEventYear, OSMOpenGLView* view)
    : view_(view)
    , firstEventYear_(firstEventYear)
    , lastEventYear_(lastEventYear)
    , border_(GlobeTimeline::kBorder)
{
    setBackgroundColor(QColor::fromRgbF(0, 0, 0, 0.4f));
    setOpacity(1);
    setBorderColor(QColor::fromRgbF(0.5f, 0.5f, 0.5f, 0.8f));
    setShadowColor(Qt::black);
    setShadowOpacity(0.8);
    diagramLayer_ = Platform::make<OSMTimelineDiagramLayer>(this);
    addSublayer(diagramLayer_.get());
    // The view makes the panel before any pins exist: the years it is given
    // decide at once whether there is anything to show, so an empty globe
    // never flashes an empty scale.
    setFirstAndLastEventYear(firstEventYear, lastEventYear);
}

OSMTimelineDiagramLayer* OSMTimelineLayer::diagramLayer() const
{
    return static_cast<OSMTimelineDiagramLayer*>(diagramLayer_.get());
}

void OSMTimelineLayer::selectEventObject(const OSMCoreDataObjectRef& event, const OSMCoreDataObjectRef& person) const
{
    if (eventSelection_) eventSelection_(event, person);
}

QRectF OSMTimelineLayer::frameForViewBounds(const QRectF& viewBounds)
{
    setCornerRadius(5);
    setBorderWidth(2);
    setShadowRadius(2);
    setShadowOffset(QSizeF(2, -2));
    // This measures the diagram as it is now, before the new frame is applied;
    // animateSublayersToNewState measures again afterwards.
    diagramLayer()->updateSizes();
    return GlobeTimeline::frameForViewBounds(viewBounds, timelineHidden_);
}

void OSMTimelineLayer::updateLayer()
{
    // Without a view or a pin controller the years last set stay in force.
    if (!view_ || !view_->pinController()) return;
    setFirstAndLastEventYear(view_->pinController()->firstEventYear(), view_->pinController()->lastEventYear());
}

void OSMTimelineLayer::setFirstAndLastEventYear(int first, int last)
{
    firstEventYear_ = first;
    // The scale ends at the end of the last year.
    lastEventYear_ = last + 1;
    // Events from 1900 to 1950 give a scale from 1900 to 1951. The test uses the arguments because
    // the stored years differ even for a single year: 1900 for both is stored as 1900 and 1901,
    // yet has to hide the panel.
    if (first != last) {
        // Cleared before the frame is computed, since frameForViewBounds reads this flag.
        timelineHidden_ = false;
        const QRectF viewBounds = view_ ? QRectF(QPointF(0, 0), view_->bounds().size()) : QRectF();
        setFrame(frameForViewBounds(viewBounds));
        setOpacity(1);
    } else if (!timelineHidden_) {
        // Only the step from shown to hidden collapses the frame; a panel already hidden is left
        // alone, so repeated calls do not collapse a collapsed frame again.
        timelineHidden_ = true;
        setFrame(GlobeTimeline::collapsedFrame(frame()));
        setOpacity(0);
    }
    OSMTimelineLayerFile::inTransaction(false, [&] {
        diagramLayer_->setFrame(GlobeTimeline::diagramFrameForBounds(bounds()));
    });
    // Comes after the diagram has its new frame, because the column width and the sublayer frames
    // are derived from its bounds.
    diagramLayer()->animateSublayersToNewState();
}

float OSMTimelineLayer::floatYearDateForDate(const QDate& date, bool normalized) const
{
    // The year stays a double up to the scaling and is narrowed on return. A float near 2000 still
    // has steps of about 0.0001, far finer than a month's twelfth of about 0.083.
    const double year = GlobeTimeline::floatYearDateForDate(date, currentCalendar_);
    if (!normalized) return float(year);
    return GlobeTimeline::normalizedYear(year, firstEventYear_, lastEventYear_);
}

int OSMTimelineLayer::lastDayInMonthForDate(const QDate& date) const
{
    return GlobeTimeline::lastDayInMonthForDate(date, currentCalendar_);
}

// Refits the diagram to the panel's bounds without implicit animation, so that it does not trail
// behind the panel.
void OSMTimelineLayer::layoutSublayers()
{
    OSMTimelineLayerFile::inTransaction(false, [&] {
        diagramLayer_->setFrame(GlobeTimeline::diagramFrameForBounds(bounds()));
    });
}

// --- The colour scale and the pointer ----------------------------------------------------------

void OSMGradientLayer::selectionDownAtPoint(const QPointF& point)
{
    // The scale's own y can go straight on: the diagram's drag and snap methods measure it against
    // the scale's height.
    timelineDiagramLayer_->dragPointerToPosition(point.y());
}

void OSMGradientLayer::selectionDraggedToPoint(const QPointF& point)
{
    timelineDiagramLayer_->dragPointerToPosition(point.y());
}

void OSMGradientLayer::selectionUpAtPoint(const QPointF& point)
{
    timelineDiagramLayer_->snapPointerToNearestEventForPosition(point.y());
}

void OSMGradientLayer::drawInContext(Platform::GraphicsContext& context)
{
    // The diagram does the painting because it can reach the years and the events; it recognises
    // the scale by the layer passed in.
    timelineDiagramLayer_->drawLayer(this, context);
}

// The pointer layer moves during a drag, so a point in its own coordinates would shift along with
// it. In the diagram's coordinates the same mouse position keeps the same y.
QPointF OSMPointerLayer::pointInDiagram(const QPointF& point) const
{
    return timelineDiagramLayer_->convertPointFromLayer(point, this);
}

void OSMPointerLayer::selectionDownAtPoint(const QPointF& point)
{
    timelineDiagramLayer_->dragPointerToPosition(pointInDiagram(point).y());
}

void OSMPointerLayer::selectionDraggedToPoint(const QPointF& point)
{
    timelineDiagramLayer_->dragPointerToPosition(pointInDiagram(point).y());
}

void OSMPointerLayer::selectionUpAtPoint(const QPointF& point)
{
    timelineDiagramLayer_->snapPointerToNearestEventForPosition(pointInDiagram(point).y());
}

// --- The diagram -----------------------------------------------------------------------------

OSMTimelineDiagramLayer::OSMTimelineDiagramLayer(OSMTimelineLayer* timelineLayer)
    : timelineLayer_(timelineLayer)
{
    auto text = [] {
        Platform::Ref<Platform::TextLayer> layer = Platform::TextLayer::layer();
        layer->setAlignmentMode(Platform::kCAAlignmentCenter);
        return layer;
    };
    firstYearText_ = text();
    currentYearText_ = text();
    lastYearText_ = text();
    Platform::Ref<OSMGradientLayer> gradient = Platform::make<OSMGradientLayer>(this);
    // The row colours are computed from the height, so a new size needs a fresh drawing.
    gradient->setNeedsDisplayOnBoundsChange(true);
    // Event lines outside the years (a last day of December, say) stay off
    // the labels.
    gradient->setMasksToBounds(true);
    gradient_ = gradient;
    Platform::Ref<OSMPointerLayer> pointer = Platform::make<OSMPointerLayer>(this);
    pointer->setBackgroundColor(QColor::fromRgbF(0.102f, 0.345f, 0.678f, 0.9f));
    pointer->setBorderColor(QColor::fromRgbF(1, 1, 1, 0.9f));
    pointer_ = pointer;
    for (const auto& layer : {firstYearText_, currentYearText_, lastYearText_, gradient_, pointer_})
        addSublayer(layer.get());
}

// The fields hold base class references. The casts in these getters rely on the constructor having
// put a layer of the matching type into each field, so a change of type there must be repeated
// here.
Platform::TextLayer* OSMTimelineDiagramLayer::firstYearTextLayer() const
{
    return static_cast<Platform::TextLayer*>(firstYearText_.get());
}

Platform::TextLayer* OSMTimelineDiagramLayer::currentYearTextLayer() const
{
    return static_cast<Platform::TextLayer*>(currentYearText_.get());
}

Platform::TextLayer* OSMTimelineDiagramLayer::lastYearTextLayer() const
{
    return static_cast<Platform::TextLayer*>(lastYearText_.get());
}

OSMGradientLayer* OSMTimelineDiagramLayer::gradientLayer() const
{
    return static_cast<OSMGradientLayer*>(gradient_.get());
}

OSMPointerLayer* OSMTimelineDiagramLayer::pointerLayer() const
{
    return static_cast<OSMPointerLayer*>(pointer_.get());
}

void OSMTimelineDiagramLayer::updateSizes()
{
    for (Platform::TextLayer* text : {firstYearTextLayer(), currentYearTextLayer(), lastYearTextLayer()})
        text->setFontSize(GlobeTimeline::kTextHeight);
    pointer_->setBorderWidth(GlobeTimeline::kPointerBorderWidth);
    pointer_->setCornerRadius(2);
    textHeight_ = GlobeTimeline::kTextHeight;
    // A third of the present width: 90 gives columns of 30. The value is stored, so after a change
    // of bounds it is out of date until this method runs again.
    columnWidth_ = bounds().width() / 3;
    pointerLayerHeight_ = GlobeTimeline::kPointerLayerHeight;
}

QRectF OSMTimelineDiagramLayer::currentYearTextLayerFrameForPosition(double p) const
{
    return GlobeTimeline::currentYearTextLayerFrameForPosition(p, columnWidth_, bounds().height());
}

QRectF OSMTimelineDiagramLayer::pointerLayerFrameForPosition(double p) const
{
    return GlobeTimeline::pointerLayerFrameForPosition(p, columnWidth_, bounds().height());
}

// An empty list is turned into null, so callers need a single test. The pointer is borrowed from
// the pin controller and must not be kept beyond a replacement of its dictionaries.
const OSMPersonDicts* OSMTimelineDiagramLayer::personDicts() const
{
    OSMOpenGLView* view = timelineLayer_->openGLView();
    if (!view || !view->pinController()) return nullptr;
    const std::shared_ptr<const OSMPersonDicts>& dicts = view->pinController()->personDicts();
    return dicts && !dicts->empty() ? dicts.get() : nullptr;
}

std::optional<QDate> OSMTimelineDiagramLayer::selectedEventDate() const
{
    OSMOpenGLView* view = timelineLayer_->openGLView();
    if (!view || !view->pinController()) return std::nullopt;
    const OSMCoreDataObjectRef& event = view->pinController()->selectedEventObject();
    if (!event) return std::nullopt;
    std::optional<QDate> date = event->dateAsDate();
    // An invalid date counts as no date, so callers may take its year without a further check.
    if (date && !date->isValid()) date.reset();
    return date;
}

// Uses columnWidth_, so updateSizes has to run first, as both callers see to.
void OSMTimelineDiagramLayer::placeFixedSublayers()
{
    const double h = bounds().height();
    firstYearText_->setFrame(GlobeTimeline::firstYearTextFrame(columnWidth_, h));
    lastYearText_->setFrame(GlobeTimeline::lastYearTextFrame(columnWidth_, h));
    gradient_->setFrame(GlobeTimeline::gradientFrame(columnWidth_, h));
}

void OSMTimelineDiagramLayer::layoutSublayers()
{
    updateSizes();
    // While the pointer is dragged it stays under the mouse.
    OSMOpenGLView* view = timelineLayer_->openGLView();
    if (view && view->timelineDragging()) return;
    OSMTimelineLayerFile::inTransaction(false, [&] { placeFixedSublayers(); });
    if (const std::optional<QDate> date = selectedEventDate()) {
        currentYearTextLayer()->setString(OSMTimelineLayerFile::yearText(date->year()));
        // A pointer that is faded out is put at the middle, and updatePointerPosition makes it
        // visible there; one already visible goes to the event's date.
        const double p = pointer_->opacity() == 0 ? 0.5 : timelineLayer_->floatYearDateForDate(*date, true);
        updatePointerPosition(p, false);
    } else {
        // updatePointerPosition makes the pointer opaque, so the opacities are cleared after it
        // and not before.
        updatePointerPosition(0.5, false);
        OSMTimelineLayerFile::inTransaction(false, [&] {
            pointer_->setOpacity(0);
            currentYearText_->setOpacity(0);
        });
    }
}

void OSMTimelineDiagramLayer::animateSublayersToNewState()
{
    // The panel's frame may just have changed: the column follows it.
    updateSizes();
    firstYearTextLayer()->setString(OSMTimelineLayerFile::yearText(timelineLayer_->firstEventYear()));
    lastYearTextLayer()->setString(OSMTimelineLayerFile::yearText(timelineLayer_->lastEventYear()));
    placeFixedSublayers();
    // The event lines are painted into the scale, so it has to be redrawn even when its size stays
    // the same.
    gradient_->setNeedsDisplay();
    // A collapsed panel parks the pointer and its text at the middle and stops before the
    // selection is read; their opacities stay as they were.
    if (timelineLayer_->timelineHidden()) {
        pointer_->setFrame(pointerLayerFrameForPosition(0.5));
        currentYearText_->setFrame(currentYearTextLayerFrameForPosition(0.5));
        return;
    }
    setOpacity(1);
    if (const std::optional<QDate> date = selectedEventDate()) {
        currentYearTextLayer()->setString(OSMTimelineLayerFile::yearText(date->year()));
        // Animated, unlike the placement in layoutSublayers, so the pointer slides along the scale
        // to the selected event.
        updatePointerPosition(timelineLayer_->floatYearDateForDate(*date, true), true);
        pointer_->setOpacity(1);
    } else {
        pointer_->setOpacity(0);
        currentYearText_->setOpacity(0);
    }
}

// Moves the pointer and its year text in one transaction, so that they travel together. A p of
// 1.02 is held at 1.
void OSMTimelineDiagramLayer::updatePointerPosition(double p, bool animated)
{
    // The pointer stays on the scale, as the event lines do.
    p = std::clamp(p, 0.0, 1.0);
    OSMTimelineLayerFile::inTransaction(animated, [&] {
        pointer_->setFrame(pointerLayerFrameForPosition(p));
        currentYearText_->setFrame(currentYearTextLayerFrameForPosition(p));
        pointer_->setOpacity(1);
        // Where the text would not be readable it is faded out while the pointer itself stays
        // visible.
        const bool readable = GlobeTimeline::currentYearTextVisibleAtPosition(p, columnWidth_, bounds().height());
        currentYearText_->setOpacity(readable ? 1 : 0);
    });
}

// Serves both the press and the drag steps. It selects nothing: the label shows the year at y
// while the selected event stays as it is until the release. The move is not animated, so the
// pointer keeps up with the mouse.
void OSMTimelineDiagramLayer::dragPointerToPosition(double y)
{
    pointer_->setOpacity(1);
    const double h = gradient_->bounds().height();
    currentYearTextLayer()->setString(OSMTimelineLayerFile::yearText(GlobeTimeline::yearForDragPosition(
        y, h, timelineLayer_->firstEventYear(), timelineLayer_->lastEventYear())));
    updatePointerPosition(GlobeTimeline::pointerPositionForDragPosition(y, h), false);
}

void OSMTimelineDiagramLayer::snapPointerToNearestEventForPosition(double y)
{
    const OSMPersonDicts* dicts = personDicts();
    // With no events, or when no nearest one is found below, the pointer and the label stay where
    // the drag left them.
    if (!dicts) return;
    const double h = gradient_->bounds().height();
    // A release at y 50 on a scale 200 high gives 0.25. One beyond either end gives a value below
    // 0 or above 1, which is passed on as it is; a scale without height gives 0 instead of a
    // division by zero.
    const double p = h > 0 ? y / h : 0;
    const std::optional<GlobeTimeline::EventIndex> found =
        GlobeTimeline::nearestEvent(*dicts, p, timelineLayer_->firstEventYear(), timelineLayer_->lastEventYear(),
                                    timelineLayer_->currentCalendar());
    if (!found) return;
    const OSMPersonDict& dict = (*dicts)[found->person];
    // Held: the selection below may replace the dictionaries.
    const OSMCoreDataObjectRef event = dict.events[found->event];
    const OSMCoreDataObjectRef person = dict.person;
    // The label showed the dragged year: it shows the event's now, even when
    // the event was already selected (which changes nothing else).
    currentYearTextLayer()->setString(OSMTimelineLayerFile::yearText(event->dateAsDate()->year()));
    // The date is read directly here, which relies on nearestEvent choosing among dated events.
    updatePointerPosition(timelineLayer_->floatYearDateForDate(*event->dateAsDate(), true), true);
    timelineLayer_->selectEventObject(event, person);
}

void OSMTimelineDiagramLayer::drawLayer(Platform::Layer* layer, Platform::GraphicsContext& context) const
{
    if (layer != gradient_.get()) return;
    QPainter* painter = context.painter();
    if (!painter) return;
    const double w = layer->bounds().width();
    const double h = layer->bounds().height();
    // The pen set below would otherwise remain on the context's painter after this drawing.
    painter->save();
    // The scale is filled in rows one unit high until i reaches the height: 100.5 gives 101 rows,
    // so the fractional last one is filled too.
    for (int i = 0; i < h; ++i) painter->fillRect(QRectF(0, i, w, 1), GlobeTimeline::colourForRow(i, h));
    if (const OSMPersonDicts* dicts = personDicts()) {
        painter->setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.7f), 1));
        for (const OSMPersonDict& dict : *dicts) {
            for (const OSMCoreDataObjectRef& event : dict.events) {
                if (!event) continue;
                const std::optional<QDate> date = event->dateAsDate();
                if (!date || !date->isValid()) continue;
                // A date at 0.6 of the scale on a height of 200 gets its line at y 120. Nothing is
                // clamped here; a y outside the layer is cut off by its mask.
                const double y = timelineLayer_->floatYearDateForDate(*date, true) * h;
                painter->drawLine(QPointF(0, y), QPointF(w, y));
            }
        }
    }
    painter->restore();
}
