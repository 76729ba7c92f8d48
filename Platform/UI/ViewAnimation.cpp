/*
 * Animates a view's alpha, frame origin and frame size from a run-loop timer. The animator proxy
 * and the setter hooks both hand a target value to one engine, which reads the current value,
 * records a run and writes interpolated values back through the view's own setters. Timing and
 * permission for implicit animation come from a stack of groups kept in step with Transaction's
 * nesting. Each run counts as pending in every transaction open when it started, and gives that
 * count back when it ends. While the engine writes to a view, the hooks step aside for it.
 */
#include "Platform/UI/ViewAnimation.h"

#include "Platform/Base/RunLoop.h"
#include "Platform/UI/Layer.h"
#include "Platform/UI/View.h"

#include <QObject>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

namespace Platform {

namespace ViewAnimationFile {

using ViewAnimation::Property;

// The settings a group keeps beside its transaction.
struct Frame {
    // An empty optional means "not set in this group", which sends lookup() on to the next group
    // out. Duration and completion handler have no field here because Transaction holds them.
    std::optional<MediaTimingFunction> timing;
    std::optional<bool> allowsImplicitAnimation;
};

struct Groups {
    // Innermost group last. beginGrouping() and endGrouping() push and pop here together with
    // Transaction's begin and commit, so the two stacks must not be changed separately.
    std::vector<Frame> explicitFrames;
    std::optional<Frame> implicitFrame; // the pass's settings outside any group
    // The implicit transaction those settings belong to: they end with it
    // (at the end of the pass, or when the transactions are reset).
    std::weak_ptr<Transaction::Completion> implicitTransaction;
};

Groups& groups()
{
    static Groups g;
    return g;
}

QObject* runLoopContext()
{
    static QObject* object = new QObject;
    return object;
}

// The settings are live only while the transaction they were bound to is still the outermost open
// one. A weak pointer is enough to tell: once that transaction is gone, or another has taken its
// place at the front, the stale settings are discarded here rather than leaking into a later pass.
bool implicitFrameIsLive()
{
    Groups& g = groups();
    if (!g.implicitFrame) return false;
    const auto open = Transaction::openCompletions();
    const auto bound = g.implicitTransaction.lock();
    if (!bound || open.empty() || open.front() != bound) {
        g.implicitFrame.reset();
        return false;
    }
    return true;
}

// The settings outside any group hold as long as the pass's implicit transaction.
Frame& implicitFrame()
{
    Groups& g = groups();
    if (!implicitFrameIsLive()) {
        // An implicit transaction must exist before front() is read. currentFrame() comes here
        // only when no explicit group is open, so the front entry is the one to bind to.
        Transaction::ensureOpen();
        g.implicitFrame.emplace();
        g.implicitTransaction = Transaction::openCompletions().front();
    }
    return *g.implicitFrame;
}

// Where setters write: the innermost group, or the pass's own settings when no group is open.
// Readers use lookup() instead, since this may open a transaction.
Frame& currentFrame()
{
    Groups& g = groups();
    return g.explicitFrames.empty() ? implicitFrame() : g.explicitFrames.back();
}

// Finds one setting by walking from the innermost group outwards, then to the implicit settings.
// Each setting is resolved separately: if the outer group set only a timing and the inner one only
// allowsImplicitAnimation, a reader in the inner group gets both.
template <class T, class Get>
std::optional<T> lookup(Get get)
{
    const Groups& g = groups();
    // The test is for presence, not for truth: an inner group that set allowsImplicitAnimation to
    // false ends the search with false, even if an outer group set true.
    for (auto it = g.explicitFrames.rbegin(); it != g.explicitFrames.rend(); ++it)
        if (auto value = get(*it)) return value;
    if (implicitFrameIsLive()) return get(*g.implicitFrame);
    return std::nullopt;
}

struct Running {
    quint64 id = 0;
    const View* key = nullptr;   // identity only: the view may be gone
    QPointer<View> view;
    Property property = Property::AlphaValue;
    // Both hold the type that goes with property: double for alpha, QPointF for the origin, QSizeF
    // for the size.
    QVariant from, to;
    double start = 0;
    double duration = 0;
    MediaTimingFunction timing;
    // Outermost first. Each had its pending count raised by one for this run, so a run that leaves
    // the list must go through finish() to lower it again.
    std::vector<std::shared_ptr<Transaction::Completion>> completions;
};

constexpr double tickInterval = 1.0 / 60.0;

class Engine {
public:
    static Engine& shared()
    {
        static Engine engine;
        return engine;
    }

    // The run loop dropped the timer (tests reset it between cases): the
    // animations left are dropped too, their handlers never run.
    void dropIfRunLoopWasReset()
    {
        if (timer_ && !timer_->isValid()) {
            running_.clear();
            timer_.reset();
        }
    }

    bool isAnimating(const View* view, Property property)
    {
        dropIfRunLoopWasReset();
        return std::any_of(running_.begin(), running_.end(),
                           [&](const Running& r) { return r.key == view && r.property == property; });
    }
    // The value a running animation of property ends at, or invalid.
    QVariant target(const View* view, Property property)
    {
        dropIfRunLoopWasReset();
        for (const Running& r : running_)
            if (r.key == view && r.property == property) return r.to;
        return {};
    }
    int count()
    {
        dropIfRunLoopWasReset();
        return int(running_.size());
    }
    bool isDriving(const View* view) const { return driving_ && driving_ == view; }

    // Replaces whatever animation the property had. That one is stopped first, so the new run
    // starts from the value the view shows at this moment: a fade caught at 0.4 and sent to 1 runs
    // from 0.4, without a jump.
    void start(View* view, Property property, const QVariant& to)
    {
        dropIfRunLoopWasReset();
        stop(view, property);
        const double duration = AnimationContext::currentContext().duration();
        const QVariant from = valueOf(view, property);
        // Nothing to play, so the value is set directly and no transaction is made to wait for it.
        if (Layer::animationsCompleteImmediately() || duration <= 0 || from == to) {
            apply(view, property, to);
            return;
        }
        // Joins the open groups (the implicit transaction included) like a layer animation.
        Transaction::ensureOpen();
        // Duration and timing are copied into the run, so later changes to the group's settings
        // don't affect it.
        Running run;
        run.id = ++lastId_;
        run.key = view;
        run.view = view;
        run.property = property;
        run.from = from;
        run.to = to;
        run.start = RunLoop::main().now();
        run.duration = duration;
        run.timing = AnimationContext::currentContext().timingFunction();
        run.completions = Transaction::openCompletions();
        for (auto& completion : run.completions) ++completion->pending;
        running_.push_back(std::move(run));
        schedule();
    }

    // Sets the value at once, ending the property's animation.
    void setNow(View* view, Property property, const QVariant& value)
    {
        stop(view, property);
        apply(view, property, value);
    }

    // Ends the property's animation where it stands.
    void stop(const View* view, Property property)
    {
        auto it = std::find_if(running_.begin(), running_.end(),
                               [&](const Running& r) { return r.key == view && r.property == property; });
        if (it == running_.end()) return;
        // Taken out of the list before finish(), because a completion handler may start or stop
        // animations and so change running_.
        Running ended = std::move(*it);
        running_.erase(it);
        finish(ended);
    }

private:
    static QVariant valueOf(const View* view, Property property)
    {
        switch (property) {
        case Property::AlphaValue: return double(view->alphaValue());
        case Property::FrameOrigin: return view->frame().topLeft();
        case Property::FrameSize: return view->frame().size();
        }
        return QVariant();
    }

    // Writes through the view's public setter with the view marked as driven, so that the hooks
    // return false instead of animating or stopping the very value being written.
    void apply(View* view, Property property, const QVariant& value)
    {
        // Setting a value can lead to another apply() on a different view. Restoring the outer
        // view, rather than clearing the mark, keeps the interrupted write marked.
        const View* outer = driving_;
        driving_ = view;
        switch (property) {
        case Property::AlphaValue: view->setAlphaValue(value.toDouble()); break;
        case Property::FrameOrigin: view->setFrameOrigin(value.toPointF()); break;
        case Property::FrameSize: view->setFrameSize(value.toSizeF()); break;
        }
        driving_ = outer;
    }

    // Nested groups complete before the groups around them.
    static void finish(Running& ended)
    {
        // All counts go down before the first check(), so a handler run by one group already sees
        // the others without this run.
        for (auto& completion : ended.completions) --completion->pending;
        for (auto it = ended.completions.rbegin(); it != ended.completions.rend(); ++it) (*it)->check();
    }

    // Called for each new run; a valid timer is kept, so all runs share one.
    void schedule()
    {
        if (timer_ && timer_->isValid()) return;
        timer_ = RunLoop::main().scheduleTimer(runLoopContext(), tickInterval, true, [this](Timer&) { tick(); },
                                               RunLoopMode::Common);
    }

    // Each entry is found anew by its id: setting a value may start, replace
    // or stop animations, or delete views.
    void tick()
    {
        const double now = RunLoop::main().now();
        std::vector<quint64> ids;
        // Runs started during this tick are not in the list and get their first step on the next
        // one.
        for (const Running& r : running_) ids.push_back(r.id);
        for (quint64 id : ids) {
            auto it = std::find_if(running_.begin(), running_.end(), [id](const Running& r) { return r.id == id; });
            if (it == running_.end()) continue;
            // Progress comes from the clock, not from counting ticks, so a late tick skips ahead
            // instead of stretching the animation. A run started at 10.0 with duration 0.5 is at
            // 0.25 when now is 10.125.
            const double fraction = it->duration > 0 ? (now - it->start) / it->duration : 1;
            // A run whose view is gone ends here too: it writes nothing but still goes through
            // finish(), so its groups don't wait for it forever.
            if (!it->view || fraction >= 1) {
                Running ended = std::move(*it);
                running_.erase(it);
                // Writes the exact end value, free of interpolation rounding.
                if (View* view = ended.view.data()) apply(view, ended.property, ended.to);
                finish(ended);
                continue;
            }
            const QVariant value = Interpolation::interpolate(it->from, it->to, it->timing.valueAt(fraction));
            // The last use of the iterator: the setter may change running_ and invalidate it.
            apply(it->view, it->property, value);
        }
        // No timer runs while nothing animates; the next start() schedules a new one.
        if (running_.empty() && timer_) {
            timer_->invalidate();
            timer_.reset();
        }
    }

    std::vector<Running> running_;
    std::shared_ptr<Timer> timer_;
    const View* driving_ = nullptr; // the view whose values the animator is setting
    quint64 lastId_ = 0;
};

// Tells the hooks whether a plain setter should animate. Leftover implicit settings from an
// earlier pass get past the quick test, but lookup() then discards them and the answer is false.
bool allowsImplicitAnimationNow()
{
    const Groups& g = groups();
    if (g.explicitFrames.empty() && !g.implicitFrame) return false; // the common case, at no cost
    return AnimationContext::currentContext().allowsImplicitAnimation();
}

} // namespace ViewAnimationFile

// --- AnimationContext ------------------------------------------------------------

void AnimationContext::beginGrouping()
{
    Transaction::begin();
    ViewAnimationFile::groups().explicitFrames.emplace_back();
}

void AnimationContext::endGrouping()
{
    auto& frames = ViewAnimationFile::groups().explicitFrames;
    // An unmatched call must not reach commit(), which would close a transaction that no group
    // here opened.
    if (frames.empty()) return;
    // Popped before the commit, so that code the commit may run sees the surrounding group's
    // settings.
    frames.pop_back();
    Transaction::commit();
}

// The object holds no settings, so a reference kept after its group has ended acts on whichever
// group is innermost then.
AnimationContext& AnimationContext::currentContext()
{
    // One object stands for whichever group is innermost: its calls act on that group.
    static AnimationContext context;
    return context;
}

void AnimationContext::runAnimationGroup(const std::function<void(AnimationContext&)>& changes,
                                         std::function<void()> completionHandler)
{
    beginGrouping();
    AnimationContext& context = currentContext();
    if (changes) changes(context);
    // The handler can be set after the changes because the runs they started are already counted
    // as pending in the open transaction.
    if (completionHandler) context.setCompletionHandler(std::move(completionHandler));
    endGrouping();
}

int AnimationContext::groupingLevel()
{
    return int(ViewAnimationFile::groups().explicitFrames.size());
}

double AnimationContext::duration() const
{
    return Transaction::animationDuration();
}

void AnimationContext::setDuration(double seconds)
{
    Transaction::setAnimationDuration(seconds);
}

MediaTimingFunction AnimationContext::timingFunction() const
{
    return ViewAnimationFile::lookup<MediaTimingFunction>([](const ViewAnimationFile::Frame& f) { return f.timing; })
        .value_or(MediaTimingFunction::functionWithName(kCAMediaTimingFunctionEaseInEaseOut));
}

void AnimationContext::setTimingFunction(const MediaTimingFunction& function)
{
    // With no group open, currentFrame() first makes sure the implicit transaction exists, so the
    // call below finds one to act on. timingFunction() reads the frame's copy.
    ViewAnimationFile::currentFrame().timing = function;
    Transaction::setAnimationTimingFunction(function);
}

bool AnimationContext::allowsImplicitAnimation() const
{
    return ViewAnimationFile::lookup<bool>([](const ViewAnimationFile::Frame& f) { return f.allowsImplicitAnimation; })
        .value_or(false);
}

void AnimationContext::setAllowsImplicitAnimation(bool on)
{
    ViewAnimationFile::currentFrame().allowsImplicitAnimation = on;
}

void AnimationContext::setCompletionHandler(std::function<void()> handler)
{
    Transaction::setCompletionBlock(std::move(handler));
}

// --- ViewAnimator ------------------------------------------------------------------

void ViewAnimator::setAlphaValue(qreal alpha)
{
    // Clamped before it becomes a target: asking for 1.5 on a view at 1 gives from == to, and no
    // run is started.
    if (View* view = view_.data()) ViewAnimationFile::Engine::shared().start(view, ViewAnimation::Property::AlphaValue, double(std::clamp<qreal>(alpha, 0, 1)));
}

// Origin and size are separate runs. Going from (0, 0, 100, 50) to (20, 0, 100, 50) animates the
// origin only, since the size already matches its target.
void ViewAnimator::setFrame(const QRectF& frame)
{
    setFrameOrigin(frame.topLeft());
    setFrameSize(frame.size());
}

void ViewAnimator::setFrameOrigin(const QPointF& origin)
{
    if (View* view = view_.data()) ViewAnimationFile::Engine::shared().start(view, ViewAnimation::Property::FrameOrigin, origin);
}

void ViewAnimator::setFrameSize(const QSizeF& size)
{
    if (View* view = view_.data()) ViewAnimationFile::Engine::shared().start(view, ViewAnimation::Property::FrameSize, size);
}

void ViewAnimator::addSubview(View* subview)
{
    View* view = view_.data();
    if (!view || !subview) return;
    const qreal alpha = subview->alphaValue();
    const bool animates = !Layer::animationsCompleteImmediately() && AnimationContext::currentContext().duration() > 0;
    // Made transparent before it is added, so it never shows at full strength first. A subview
    // with alpha 0.8 goes to 0, is inserted, then fades up to 0.8.
    if (animates) ViewAnimationFile::Engine::shared().setNow(subview, ViewAnimation::Property::AlphaValue, 0.0);
    view->addSubview(subview);
    if (animates) ViewAnimationFile::Engine::shared().start(subview, ViewAnimation::Property::AlphaValue, double(alpha));
}

// Slides the new view in while the old one slides out, for the push transitions. Both are subviews
// until the slide ends, and only then is the old one removed.
void ViewAnimator::replaceSubview(View* oldView, View* newView)
{
    View* view = view_.data();
    if (!view) return;
    const SubviewsTransition transition = view->subviewsTransition();
    const bool pushes = transition == SubviewsTransition::PushFromLeft || transition == SubviewsTransition::PushFromRight;
    const bool animates = pushes && !Layer::animationsCompleteImmediately()
        && AnimationContext::currentContext().duration() > 0;
    // Whatever can't be slid goes to the plain replacement with its arguments untouched: null
    // views, an old view that isn't a child here, the same view twice, or a new view that contains
    // this one.
    if (!animates || !oldView || oldView->superview() != view || !newView || newView == oldView
        || newView->isAncestorOf(view) || newView == view) {
        view->replaceSubview(oldView, newView);
        return;
    }
    ViewAnimationFile::Engine& engine = ViewAnimationFile::Engine::shared();
    // The new view's place is where it is headed when it is already moving.
    const QVariant headed = engine.target(newView, ViewAnimation::Property::FrameOrigin);
    const QPointF newOrigin = headed.isValid() ? headed.toPointF() : newView->frame().topLeft();
    const QVariant oldHeaded = engine.target(oldView, ViewAnimation::Property::FrameOrigin);
    // An old view still sliding in may stand at x = -120 while headed for 0. The place to measure
    // from, and to restore later, is 0.
    const QPointF oldOrigin = oldHeaded.isValid() ? oldHeaded.toPointF() : oldView->frame().topLeft();
    // With a container 300 wide, PushFromLeft gives a shift of -300: a new view headed for x = 0
    // starts at -300, and an old one at 0 leaves for 300. PushFromRight mirrors this.
    const QPointF shift(transition == SubviewsTransition::PushFromLeft ? -view->bounds().width()
                                                                        : view->bounds().width(),
                        0);
    // Moved to its starting place before insertion, so it doesn't appear at its final place first.
    // Going through the engine keeps an implicit-animation group from animating this jump.
    engine.setNow(newView, ViewAnimation::Property::FrameOrigin, newOrigin + shift);
    view->addSubview(newView, WindowOrderingMode::Above, oldView);

    QPointer<View> leaving(oldView);
    QPointer<View> container(view);
    // The first function runs before this call returns, so it may capture by reference. The second
    // can run after the slide, when either view may be gone, so it holds guarded pointers and a
    // copy of the origin.
    AnimationContext::runAnimationGroup(
        [&](AnimationContext&) {
            engine.start(newView, ViewAnimation::Property::FrameOrigin, newOrigin);
            engine.start(oldView, ViewAnimation::Property::FrameOrigin, oldOrigin - shift);
        },
        [leaving, container, oldOrigin] {
            // Unless something else has taken the old view meanwhile.
            if (!leaving || !container || leaving->superview() != container) return;
            // Removed first, so the move back isn't seen in the container. Restoring the origin
            // leaves the view ready to be used again at its old place.
            leaving->removeFromSuperview();
            leaving->setFrameOrigin(oldOrigin);
        });
}

ViewAnimator animator(View* view)
{
    return ViewAnimator(view);
}

ViewAnimator View::animator()
{
    return ViewAnimator(this);
}

// --- hooks ---------------------------------------------------------------------------

namespace ViewAnimation {

bool isAnimating(const View* view, Property property)
{
    return ViewAnimationFile::Engine::shared().isAnimating(view, property);
}

// The alpha a fade is headed for, or the current one when none runs: a view at 0.3 fading out
// reports 0.
qreal targetAlphaValue(const View* view)
{
    if (!view) return 0;
    const QVariant to = ViewAnimationFile::Engine::shared().target(view, Property::AlphaValue);
    return to.isValid() ? to.toReal() : view->alphaValue();
}

int runningCount()
{
    return ViewAnimationFile::Engine::shared().count();
}

// Returns true when the engine has taken over the change, so the setter must not store the value
// itself, and false when the setter should go on. If start() applies the value at once, the setter
// is entered again, and the driven mark then yields false.
bool viewWillSetAlphaValue(View* view, qreal alpha)
{
    ViewAnimationFile::Engine& engine = ViewAnimationFile::Engine::shared();
    if (engine.isDriving(view)) return false;
    if (ViewAnimationFile::allowsImplicitAnimationNow()) {
        engine.start(view, ViewAnimation::Property::AlphaValue, double(std::clamp<qreal>(alpha, 0, 1)));
        return true;
    }
    // A plain set wins over a running fade; left running, the fade would overwrite the new value
    // on its next tick.
    if (engine.count() > 0) engine.stop(view, ViewAnimation::Property::AlphaValue);
    return false;
}

bool viewWillSetFrame(View* view, const QRectF& frame)
{
    ViewAnimationFile::Engine& engine = ViewAnimationFile::Engine::shared();
    // The mark covers the whole view, so a step of the origin's run doesn't stop the size's run,
    // or the reverse.
    if (engine.isDriving(view)) return false;
    if (ViewAnimationFile::allowsImplicitAnimationNow()) {
        engine.start(view, ViewAnimation::Property::FrameOrigin, frame.topLeft());
        engine.start(view, ViewAnimation::Property::FrameSize, frame.size());
        return true;
    }
    if (engine.count() == 0) return false;
    const QRectF current = view->frame();
    // Only the part that changes loses its animation. Resizing a sliding view from 100 to 200 wide
    // at its present origin ends a size run but lets the slide go on.
    if (frame.topLeft() != current.topLeft()) engine.stop(view, ViewAnimation::Property::FrameOrigin);
    if (frame.size() != current.size()) engine.stop(view, ViewAnimation::Property::FrameSize);
    return false;
}

} // namespace ViewAnimation

} // namespace Platform
