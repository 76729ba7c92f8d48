/*
 * Plays a list of media as a slideshow built from layers. setObjects orders the list and starts a
 * repeating timer; a step then moves the index, resolves it through objectForCurrentIndex and
 * gives the result to showObject. That method inserts a new picture layer, for which
 * actionForLayer supplies the entry animation, and keeps the outgoing one in
 * layersCurrentlyRemoving_ until animationDidStop takes it away. A separate one-shot delay hides
 * the control box, and pointer movement brings it back. Entering and leaving full screen run
 * inside a fade scope that outlives errors, so cleanup happens while the screens are still dark.
 */
#include "Classes/Media/SlideshowView.h"

#include "Classes/Media/SlideshowLayers.h"
#include "Platform/Base/Log.h"
#include "Platform/Base/RunLoop.h"
#include "Platform/UI/Animation.h"
#include "Platform/UI/DisplayFade.h"
#include "Platform/UI/Events.h"

#include <QCollator>
#include <QCoreApplication>
#include <QDateTime>
#include <QEvent>
#include <QEventLoop>
#include <QRandomGenerator>
#include <QTimer>
#include <QtMath>

#include <algorithm>
#include <cmath>
#include <exception>
#include <random>

namespace SlideshowViewDetail {

const QString removeAnimationKey = QStringLiteral("removeAnim");
const QString orderInKey = QStringLiteral("onOrderIn");

// Below this the next picture would come before the last one has faded in.
constexpr double minimumSecondsToNextObject = 0.5;

// The upper bound is exclusive, so the result lies between 0 and 2^30 - 1. It fits an int and is
// not negative, which keeps the remainders taken by the callers at zero or above.
int randomInteger()
{
    return int(QRandomGenerator::global()->bounded(1 << 30));
}

QMatrix4x4 rotationAboutZ(double radians)
{
    QMatrix4x4 matrix;
    matrix.rotate(float(qRadiansToDegrees(radians)), 0, 0, 1);
    return matrix;
}

// Sorts by a key read once per object; stable, so equal keys keep the
// given order.
template <class Key, class Less>
QList<BaseMediaRef> sortedByKey(const QList<BaseMediaRef>& objects, Key key, Less less)
{
    using Value = decltype(key(objects.first().get()));
    // The refs stored beside the keys keep the objects alive during the sort, and comparisons read
    // the stored key instead of calling into the object again.
    std::vector<std::pair<Value, BaseMediaRef>> keyed;
    keyed.reserve(size_t(objects.size()));
    for (const BaseMediaRef& object : objects) keyed.emplace_back(key(object.get()), object);
    std::stable_sort(keyed.begin(), keyed.end(), [&](const auto& a, const auto& b) { return less(a.first, b.first); });
    QList<BaseMediaRef> sorted;
    sorted.reserve(objects.size());
    for (auto& entry : keyed) sorted.append(entry.second);
    return sorted;
}

QList<BaseMediaRef> ordered(const QList<BaseMediaRef>& objects, int sortingOrder)
{
    if (objects.isEmpty()) return objects;
    switch (sortingOrder) {
    case SlideshowView::SortByDate:
        // Media without a date come first, as missing values sort first.
        return sortedByKey(objects, [](BaseMedia* m) { return m->dateForSearching(); },
                           [](const QDateTime& a, const QDateTime& b) {
                               // Two missing dates compare as equal in both directions, as
                               // stable_sort requires of a strict ordering. Missing against valid
                               // gives true, valid against missing gives false, and missing
                               // against missing gives false, so undated media keep their given
                               // order.
                               if (!a.isValid() || !b.isValid()) return !a.isValid() && b.isValid();
                               return a < b;
                           });
    case SlideshowView::SortByDescription: {
        QCollator collator;
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        return sortedByKey(objects, [](BaseMedia* m) { return m->objectDescription(); },
                           [&collator](const QString& a, const QString& b) { return collator.compare(a, b) < 0; });
    }
    case SlideshowView::SortRandomly: {
        QList<BaseMediaRef> shuffled = objects;
        // A generator seeded afresh on each call shuffles a copy, so calling setObjects again with
        // the same list usually gives another order.
        std::mt19937 generator(QRandomGenerator::global()->generate());
        std::shuffle(shuffled.begin(), shuffled.end(), generator);
        return shuffled;
    }
    default:
        return objects;
    }
}

// The screens go black under a reservation of the displays and come back
// whichever way the scope is left: fadeBack() fades them in; an error
// unwinding past it, or a return before it, ends the reservation, which
// clears the screens at once.
class ScreenFadeScope {
public:
    ScreenFadeScope() : reservation_(SlideshowView::kFadeReservationSeconds)
    {
        // The reservation is taken by the initialiser above, before this fade from 0 to 1 starts;
        // fadeBack runs the same fade from 1 to 0.
        reservation_.fade(SlideshowView::kFadeSeconds, 0, 1, Qt::black, true);
    }
    // After fadeBack this is a second release of the same reservation; on the error path it is the
    // first.
    ~ScreenFadeScope() { reservation_.release(); }
    ScreenFadeScope(const ScreenFadeScope&) = delete;
    ScreenFadeScope& operator=(const ScreenFadeScope&) = delete;

    void fadeBack()
    {
        reservation_.fade(SlideshowView::kFadeSeconds, 1, 0, Qt::black, true);
        reservation_.release();
    }

private:
    Platform::DisplayFadeReservation reservation_;
};

// Lets the window reach the screen before the fade back.
void settle(double seconds)
{
    // With a virtual clock a single pass over the pending events takes the place of the wait, so
    // no real time has to go by.
    if (Platform::RunLoop::main().usesVirtualClock()) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        return;
    }
    // A nested loop keeps painting and window events running while this call waits; 0.1 seconds
    // become a 100 ms timer. User input is held back, so no key or click reaches the view halfway
    // through opening. The timer has the loop as its context and cannot fire into one that is
    // gone.
    QEventLoop loop;
    QTimer::singleShot(int(seconds * 1000), &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

// Closing the full-screen window by other means than the slideshow's own
// (the window manager's close) leaves full screen the slideshow's way, so
// the timers stop and the window and the view go.
class WindowCloseFilter : public QObject {
public:
    WindowCloseFilter(SlideshowView* view, QObject* parent) : QObject(parent), view_(view) {}
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // closeFullscreenWindow clears its window pointer before it closes the window, so a close
        // event coming from there no longer matches and takes the ordinary path below. That
        // prevents the filter from calling back into the same closing.
        if (event->type() == QEvent::Close && view_ && view_->windowForFullScreen() == watched) {
            event->ignore();
            view_->closeFullscreenWindow();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QPointer<SlideshowView> view_;
};

// The exception is thrown again just to learn its type. A null pointer, or something not derived
// from std::exception, ends at the fallback text.
QString describe(const std::exception_ptr& error)
{
    try {
        if (error) std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
    }
    return QStringLiteral("unknown error");
}

} // namespace SlideshowViewDetail

SlideshowView::SlideshowView(const QRectF& frame, QWidget* parent) : BaseCALayerNSView(frame, parent)
{
    build();
}

SlideshowView::~SlideshowView()
{
    // Stopping the timer also refreshes the control box, which works here because members are
    // destroyed after this body has run. Both timers call into the view and so have to stop before
    // it goes.
    stopNextObjectTimer();
    stopTimeToHideControllerLayerTimer();
    // The layers keep only a guarded pointer back; taking the delegate off
    // stops a late animation callback from reaching a view half gone.
    if (container_) container_->setDelegate(nullptr);
    for (const auto& layer : std::as_const(layersCurrentlyRemoving_)) layer->removeAllAnimations();
}

// Builds the layer tree with actions off, so that nothing animates into its first place. The
// controller is added before the container, and its z position of 100 is what keeps it in front of
// the pictures.
void SlideshowView::build()
{
    setFocusPolicy(Qt::StrongFocus);
    const QRectF area = bounds();
    Platform::Transaction::begin();
    Platform::Transaction::setDisableActions(true);
    hostLayer()->setBackgroundColor(Qt::black);

    backgroundLayer_ = Platform::make<SlideshowBackgroundLayer>(this);
    backgroundLayer_->setFrame(area);
    backgroundLayer_->setAutoresizingMask(Platform::kCALayerWidthSizable | Platform::kCALayerHeightSizable);
    backgroundLayer_->setNeedsDisplay();
    hostLayer()->addSublayer(backgroundLayer_.get());

    controllerLayer_ = Platform::make<SlideshowControllerLayer>(this);
    // Half the box width is taken from the middle of the area to centre it. The flexible margins
    // on both sides keep it centred on resizing, and the flexible maximum y margin keeps the
    // distance of 50.
    controllerLayer_->setFrame(QRectF(area.x() + area.width() * 0.5 - SlideshowControllerLayer::kWidth / 2, area.y() + 50,
                                      SlideshowControllerLayer::kWidth, SlideshowControllerLayer::kHeight));
    controllerLayer_->setAutoresizingMask(Platform::kCALayerMinXMargin | Platform::kCALayerMaxXMargin
                                          | Platform::kCALayerMaxYMargin);
    controllerLayer_->setZPosition(100);
    hostLayer()->addSublayer(controllerLayer_.get());

    container_ = Platform::Layer::layer();
    // With the default area of 1000 by 1000, an inset of 50 on each side leaves a container of 900
    // by 900. Both of its sizes follow the view.
    container_->setFrame(area.adjusted(kPictureInset, kPictureInset, -kPictureInset, -kPictureInset));
    container_->setAutoresizingMask(Platform::kCALayerWidthSizable | Platform::kCALayerHeightSizable);
    container_->setDelegate(this);
    hostLayer()->addSublayer(container_.get());

    informationLayer_ = Platform::make<SlideshowInformationLayer>(this);
    informationLayer_->setPosition(QPointF(16, area.height() - 16));
    informationLayer_->setAutoresizingMask(Platform::kCALayerMinYMargin);
    hostLayer()->addSublayer(informationLayer_.get());
    Platform::Transaction::commit();

    // The box starts visible and the countdown starts with it, so it hides after 5 seconds even if
    // the pointer is not moved at all.
    updateControllerLayer();
    resetTimeToHideControllerLayerTimer();
}

SlideshowBackgroundLayer* SlideshowView::backgroundLayer() const
{
    return backgroundLayer_.get();
}

SlideshowControllerLayer* SlideshowView::controllerLayer() const
{
    return controllerLayer_.get();
}

SlideshowInformationLayer* SlideshowView::informationLayer() const
{
    return informationLayer_.get();
}

SlideshowPictureLayer* SlideshowView::currentLayer() const
{
    return currentLayer_.get();
}

QList<SlideshowPictureLayer*> SlideshowView::layersCurrentlyRemoving() const
{
    // The pointers are borrowed from refs held by the view. A layer may go as soon as its fade
    // ends, so callers should not keep them.
    QList<SlideshowPictureLayer*> layers;
    for (const auto& layer : layersCurrentlyRemoving_) layers.append(layer.get());
    return layers;
}

// MARK: - Objects and stepping

void SlideshowView::setObjects(const QList<BaseMediaRef>& objects)
{
    // Null entries are dropped because showObject treats null as the end of the list; one in the
    // middle would pause the show there.
    QList<BaseMediaRef> kept;
    for (const BaseMediaRef& object : objects)
        if (object) kept.append(object);
    objects_ = SlideshowViewDetail::ordered(kept, sortingOrder_);
    // The increment in showNextObject turns -1 into 0, the first object. With an empty list
    // nothing is shown, and the timer started below stops itself when it first fires.
    currentObjectIndex_ = -1;
    showNextObject();
    startNextObjectTimer();
    updateControllerLayer();
}

BaseMedia* SlideshowView::objectForCurrentIndex()
{
    // With three objects, a step from 2 to 3 is put back to 2 and answers null. Repeated steps
    // past the end therefore do not add up, and a single step back leads to object 1.
    if (currentObjectIndex_ >= objects_.size()) {
        currentObjectIndex_ = int(objects_.size()) - 1;
        return nullptr;
    }
    if (currentObjectIndex_ < 0) {
        currentObjectIndex_ = 0;
        return nullptr;
    }
    return objects_.at(currentObjectIndex_).get();
}

void SlideshowView::showNextObject()
{
    // A null object here means the end was passed, and stopping the timer is what pauses the show.
    // Stepping back past the start, in contrast, leaves a running timer running.
    ++currentObjectIndex_;
    if (!showObject(objectForCurrentIndex()))
        stopNextObjectTimer();
    else
        restartRunningTimer();
}

void SlideshowView::showPreviousObject()
{
    --currentObjectIndex_;
    showObject(objectForCurrentIndex());
    restartRunningTimer();
}

void SlideshowView::showFirstObject()
{
    currentObjectIndex_ = 0;
    showObject(objectForCurrentIndex());
    restartRunningTimer();
}

void SlideshowView::restartRunningTimer()
{
    // A paused show has no timer and stays paused when the user steps through it.
    if (nextObjectTimer_) startNextObjectTimer();
}

bool SlideshowView::showObject(BaseMedia* object)
{
    using namespace SlideshowViewDetail;
    // Both ways out of this method have to commit, or the transaction would stay open with its
    // actions disabled.
    Platform::Transaction::begin();
    Platform::Transaction::setDisableActions(true);
    if (!object) {
        updateControllerLayer();
        Platform::Transaction::commit();
        return false;
    }

    auto layer = Platform::make<SlideshowPictureLayer>(object, this);
    layer->inheritContentScaleFromLayer(container_.get());
    layer->setFrame(container_->bounds());
    // A tilt between -0.125 and +0.115 radians in steps of 0.01.
    layer->setTransform(rotationAboutZ((randomInteger() % 25) / 100.0 - 0.125));
    layer->setDelegate(this);
    layer->setZPosition(50);
    layer->setNeedsDisplay();
    // This ref keeps the outgoing layer alive once currentLayer_ is replaced. The replacement has
    // to come before addSublayer, since actionForLayer compares the inserted layer with
    // currentLayer_ and would otherwise give it no entry animation.
    Platform::Ref<SlideshowPictureLayer> previous = currentLayer_;
    currentLayer_ = layer;
    // The insertion's action is the entry animation (see actionForLayer).
    Platform::Transaction::setDisableActions(!animateSlideshow_);
    container_->addSublayer(layer.get());
    Platform::Transaction::setDisableActions(true);

    updateControllerLayer();
    informationLayer_->setObject(object);

    if (previous) {
        if (animateSlideshow_) {
            // The list holds the layer during its fade. At z position 1 it lies beneath the new
            // picture at 50.
            layersCurrentlyRemoving_.append(previous);
            previous->setZPosition(1);
            auto fade = Platform::BasicAnimation::animationWithKeyPath(QStringLiteral("opacity"));
            fade->setFromValue(1.0);
            fade->setToValue(0.0);
            fade->setTimingFunction(Platform::MediaTimingFunction::functionWithName(Platform::kCAMediaTimingFunctionEaseIn));
            fade->setDuration(kRemoveAnimationSeconds);
            fade->setRemovedOnCompletion(false);
            fade->setDelegate(this);
            // The layer's own opacity is set to the value the fade ends on, so the picture does
            // not flash back if the animation is taken off.
            previous->setOpacity(0);
            previous->addAnimation(fade.get(), removeAnimationKey);
        } else {
            previous->removeFromSuperlayer();
        }
    }
    Platform::Transaction::commit();
    return true;
}

void SlideshowView::animationDidStop(Platform::Animation*, bool)
{
    // Fades end in the order they began.
    if (layersCurrentlyRemoving_.isEmpty()) return;
    // Taking the front entry works because each fade lasts the same 2 seconds; fades of different
    // lengths would remove the wrong picture. The local ref keeps the layer alive until it has
    // left its parent.
    Platform::Ref<SlideshowPictureLayer> oldest = layersCurrentlyRemoving_.takeFirst();
    Platform::Transaction::begin();
    Platform::Transaction::setDisableActions(true);
    oldest->removeFromSuperlayer();
    Platform::Transaction::commit();
}

QVariant SlideshowView::actionForLayer(Platform::Layer* layer, QString key)
{
    using namespace SlideshowViewDetail;
    // Three answers are possible: the null action when animation is off, an empty value for
    // changes other than the insertion of the current picture, and the animation group for that
    // insertion.
    if (!animateSlideshow_) return Platform::Layer::nullAction();
    if (!layer || layer != currentLayer_.get() || key != orderInKey) return {};

    // The starting tilt runs from -0.5 to 0.49 radians; a remainder of 75, for example, gives
    // 0.25.
    QMatrix4x4 start = rotationAboutZ((randomInteger() % 100) / 100.0 - 0.5);
    start.scale(2, 2);
    // Matrix steps added later act on the picture first, so this offset is doubled by the scale
    // and then turned. With a view 1000 high, 200 becomes 400.
    start.translate(0, float(bounds().height() / 5));

    auto move = Platform::BasicAnimation::animationWithKeyPath(QStringLiteral("transform"));
    move->setFromValue(QVariant::fromValue(start));
    // The move ends on the tilt that showObject gave the layer before inserting it, so there is no
    // jump when the animation ends.
    move->setToValue(QVariant::fromValue(layer->transform()));
    move->setTimingFunction(Platform::MediaTimingFunction::functionWithName(Platform::kCAMediaTimingFunctionEaseOut));
    move->setDuration(kEntryAnimationSeconds);

    auto appear = Platform::BasicAnimation::animationWithKeyPath(QStringLiteral("opacity"));
    appear->setFromValue(0.0);
    appear->setToValue(1.0);
    appear->setTimingFunction(Platform::MediaTimingFunction::functionWithName(Platform::kCAMediaTimingFunctionEaseOut));
    // The picture is opaque after 0.5 seconds, a third of the way through its 1.5 second move.
    appear->setDuration(0.5);

    auto group = Platform::AnimationGroup::animation();
    group->setAnimations({Platform::Ref<Platform::Animation>(move.get()), Platform::Ref<Platform::Animation>(appear.get())});
    group->setDuration(kEntryAnimationSeconds);
    return Platform::toVariant(group);
}

// MARK: - Timers

void SlideshowView::startNextObjectTimer()
{
    using namespace SlideshowViewDetail;
    // Stopping first keeps it to one timer. When the call comes from the timer's own callback
    // through showNextObject, the firing timer is replaced by a new one.
    stopNextObjectTimer();
    double interval = secondsToNextObject_;
    // The finite test is needed for NaN, which compares false with the minimum and would slip
    // through. An interval of 0.2 becomes 0.5, while 4 stays as it is.
    if (!std::isfinite(interval) || interval < minimumSecondsToNextObject) interval = minimumSecondsToNextObject;
    nextObjectTimer_ = Platform::RunLoop::main().scheduleTimer(this, interval, true, [this](Platform::Timer&) {
        showNextObject();
    });
    updateControllerLayer();
}

void SlideshowView::stopNextObjectTimer()
{
    if (nextObjectTimer_) {
        nextObjectTimer_->invalidate();
        nextObjectTimer_.reset();
    }
    // The refresh follows the reset because isPaused reads the timer pointer; done earlier, the
    // box would still find the show playing.
    updateControllerLayer();
}

void SlideshowView::resetTimeToHideControllerLayerTimer()
{
    stopTimeToHideControllerLayerTimer();
    if (!controllerLayer_) return;
    hideControllerCall_ = Platform::RunLoop::main().performAfterDelay(this, kHideControllerSeconds, [this] {
        // The call has been used up, so its number is cleared before hiding; a later stop then has
        // nothing to cancel.
        hideControllerCall_ = 0;
        hideControllerLayer();
    });
}

void SlideshowView::stopTimeToHideControllerLayerTimer()
{
    if (hideControllerCall_) Platform::RunLoop::main().cancel(hideControllerCall_);
    hideControllerCall_ = 0;
}

void SlideshowView::hideControllerLayer()
{
    if (!controllerLayer_ || controllerHidden_) return;
    controllerHidden_ = true;
    // The number tells one hiding from the next. Hide, show and hide again give 1, 2 and 3; the
    // completion of the first fade still carries 1 and does nothing, although the box counts as
    // hidden once more.
    const quint64 generation = ++controllerVisibilityGeneration_;
    QPointer<SlideshowView> self(this);
    // The box fades out; once gone it no longer takes clicks.
    Platform::Transaction::begin();
    Platform::Transaction::setAnimationDuration(kHideControllerAnimationSeconds);
    Platform::Transaction::setCompletionBlock([self, generation] {
        if (self && self->controllerHidden_ && self->controllerVisibilityGeneration_ == generation)
            self->controllerLayer_->setHidden(true);
    });
    controllerLayer_->setOpacity(0);
    Platform::Transaction::commit();
}

void SlideshowView::showControllerLayer()
{
    if (!controllerLayer_ || !controllerHidden_) return;
    controllerHidden_ = false;
    ++controllerVisibilityGeneration_;
    Platform::Transaction::begin();
    Platform::Transaction::setDisableActions(true);
    // A fade still running would go on covering the new opacity, so it is removed before the box
    // is made visible and opaque.
    controllerLayer_->removeAnimationForKey(QStringLiteral("opacity"));
    controllerLayer_->setHidden(false);
    controllerLayer_->setOpacity(1);
    Platform::Transaction::commit();
}

void SlideshowView::updateControllerLayer()
{
    if (controllerLayer_) controllerLayer_->update();
}

void SlideshowView::resizeSubviewsWithOldSize(const QSizeF& oldSize)
{
    // The base class goes first so that the container already has its new size. Pictures that are
    // fading out are still sublayers and are resized too.
    BaseCALayerNSView::resizeSubviewsWithOldSize(oldSize);
    if (!container_) return;
    const QRectF area = container_->bounds();
    Platform::Transaction::begin();
    Platform::Transaction::setDisableActions(true);
    for (const Platform::Ref<Platform::Layer>& layer : container_->sublayers()) {
        layer->setBounds(QRectF(QPointF(0, 0), area.size()));
        layer->setPosition(area.center());
    }
    Platform::Transaction::commit();
}

// MARK: - Events

void SlideshowView::keyDown(const Platform::Event& event)
{
    switch (event.keyCode()) {
    case Platform::KeyCodeRightArrow:
    case Platform::KeyCodeDownArrow:
        showNextObject();
        break;
    case Platform::KeyCodeLeftArrow:
    case Platform::KeyCodeUpArrow:
        showPreviousObject();
        break;
    case Platform::KeyCodeEscape:
        closeFullscreenWindow();
        break;
    default:
        break;
    }
}

void SlideshowView::mouseMoved(const Platform::Event& event)
{
    resetTimeToHideControllerLayerTimer();
    showControllerLayer();
    BaseCALayerNSView::mouseMoved(event);
}

// MARK: - Full screen

bool SlideshowView::openInFullscreenWindow()
{
    using namespace SlideshowViewDetail;
    if (windowForFullScreen_) return true;
    std::exception_ptr failure;
    {
        ScreenFadeScope fade;
        // Errors are held back instead of leaving the scope, so that the window can be dropped
        // while the screens are dark and the fade back still runs. The log entry is written after
        // that.
        try {
            auto* window = new SlideshowViewFullscreenWindow(nullptr, Platform::ScreenSaverWindowLevel);
            // The window is recorded before anything else is done with it, so that
            // dropFullscreenWindow can find it when a later step throws.
            windowForFullScreen_ = window;
            window->setContentView(this);
            window->makeKeyAndOrderFront();
            window->makeFirstResponder(this);
            window->installEventFilter(new WindowCloseFilter(this, window));
            window->update();
            setNeedsDisplay(true);
            fullscreenTransitionWhileFaded(true);
            settle(kFullscreenSettleSeconds);
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) dropFullscreenWindow();
        fade.fadeBack();
    }
    if (failure) {
        Platform::log(QStringLiteral("Slideshow: the full-screen window could not be opened (%1); the screens were faded back.")
                          .arg(describe(failure)));
        return false;
    }
    return true;
}

void SlideshowView::closeFullscreenWindow()
{
    using namespace SlideshowViewDetail;
    if (!windowForFullScreen_) return;
    stopNextObjectTimer();
    stopTimeToHideControllerLayerTimer();
    std::exception_ptr failure;
    {
        ScreenFadeScope fade;
        try {
            fullscreenTransitionWhileFaded(false);
        } catch (...) {
            failure = std::current_exception();
        }
        // The window goes in any case: the slideshow ends with it.
        if (SlideshowViewFullscreenWindow* window = windowForFullScreen_.data()) {
            // Clearing the pointer first makes a repeated call return early. Deletion is deferred
            // because the call may come from the view's own key handler or from the window's event
            // filter.
            windowForFullScreen_ = nullptr;
            window->closeWindow();
            window->deleteLater(); // the view with it, after this event
        }
        fade.fadeBack();
    }
    if (failure)
        Platform::log(QStringLiteral("Slideshow: leaving full screen failed (%1); the screens were faded back.")
                          .arg(describe(failure)));
}

void SlideshowView::dropFullscreenWindow()
{
    // Used when opening fails. Unlike closeFullscreenWindow it has to leave the view alive, so the
    // view is detached before the window is deleted on the spot.
    SlideshowViewFullscreenWindow* window = windowForFullScreen_.data();
    windowForFullScreen_ = nullptr;
    if (!window) return;
    // The caller keeps the view: take it out before the window goes.
    if (parentWidget()) setParent(nullptr);
    window->closeWindow();
    delete window;
}

#include "moc_SlideshowView.cpp"
