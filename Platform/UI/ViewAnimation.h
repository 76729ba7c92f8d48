#pragma once

#include "Platform/UI/Animation.h"

#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QSizeF>

#include <functional>

namespace Platform {

class View;

// Groups of view animations, as the classic toolkit's animation context. A
// group is a layer transaction (Transaction) with a few settings of its own,
// so layer animations added inside a group take its duration and count for
// its completion handler, and view animations count for the transaction's
// completion block. Groups and transactions must nest properly.
//
// Outside any group the current context is the pass's implicit one: its
// settings hold until the end of the run-loop pass, and its completion
// handler runs once the animations started during the pass have ended.
//
// Settings are read from the innermost group that set them:
// - duration: 0.25 seconds unless set; 0 or less changes at once;
// - timing function: ease in, ease out unless set;
// - allowsImplicitAnimation: off unless set; while on, setting a view's
//   alphaValue or frame directly animates it as the animator would.
//
// A completion handler runs once, when every animation started while its
// group was open (in it or in groups nested in it) has ended — finished,
// replaced, stopped by a direct change or gone with its view — or at the end
// of the group when there were none or all had ended. When one animation
// ends several groups, the nested group's handler runs first. Main thread only.
class AnimationContext {
public:
    static void beginGrouping();
    // Ends the innermost group; without an open group it does nothing.
    static void endGrouping();
    // The innermost group, or the pass's implicit context.
    static AnimationContext& currentContext();
    // Opens a group, runs changes with its context, sets completion as its
    // handler and ends it.
    static void runAnimationGroup(const std::function<void(AnimationContext& context)>& changes,
                                  std::function<void()> completionHandler = {});

    double duration() const;
    void setDuration(double seconds);
    MediaTimingFunction timingFunction() const;
    void setTimingFunction(const MediaTimingFunction& function);
    bool allowsImplicitAnimation() const;
    void setAllowsImplicitAnimation(bool on);
    // Replaces the group's handler.
    void setCompletionHandler(std::function<void()> handler);

    // Open groups (not counting the implicit context).
    static int groupingLevel();

private:
    AnimationContext() = default;
};

// The animator proxy of a view: what it is asked to set, it animates from
// the present value to the new one over the current context's duration and
// timing, on a common-mode run-loop timer of about 60 Hz that runs only
// while some view animates. The view's own getters answer the value of the
// moment; the final value is exact.
//
// A new animation of the same property of the same view replaces the running
// one, starting from the value of the moment. Setting the property directly
// (not through the animator) stops its animation where it stands (the origin
// and the size of a frame are separate properties: a direct change of one
// leaves the other's animation running). A view deleted while animating ends
// its animations without being touched; completion handlers still run.
//
// With Layer::animationsCompleteImmediately() on (the tests' setting) every
// value is set at once and completion handlers run at the end of their group.
//
// A proxy holds its view weakly: one kept after the view is gone does nothing.
class ViewAnimator {
public:
    explicit ViewAnimator(View* view) : view_(view) {}
    View* view() const { return view_.data(); }

    void setAlphaValue(qreal alpha);
    void setFrame(const QRectF& frame);
    void setFrameOrigin(const QPointF& origin);
    void setFrameSize(const QSizeF& size);
    // Adds subview to the view and fades it in from transparent to the alpha
    // it had.
    void addSubview(View* subview);
    // Replaces a subview as View::replaceSubview does, shown by the view's
    // subviews transition: with a push, newView (at the frame it was given)
    // starts one bounds width to the left (PushFromLeft) or right of its
    // place and slides there while oldView slides out by the same distance
    // the other way; once the slide has ended oldView is removed and gets
    // back the origin it had. Without a transition, or when the change is
    // immediate (no duration, or the tests' setting), it is replaced at once.
    void replaceSubview(View* oldView, View* newView);

private:
    QPointer<View> view_;
};

ViewAnimator animator(View* view);

// Internal to View and for callers that follow animations.
namespace ViewAnimation {

enum class Property { AlphaValue, FrameOrigin, FrameSize };

bool isAnimating(const View* view, Property property);
// The alpha the view will have: the end of its running alpha animation, else
// its alpha now. Rules such as "fade in when below 1" test this value, so an
// exit that follows an enter before the fade has moved still fades back.
qreal targetAlphaValue(const View* view);
// Every view animation now running.
int runningCount();

// Called by View before a direct change of its alpha or frame: stops the
// property's animation, or, while the current context allows implicit
// animation, starts one to the new value and answers true (the caller then
// leaves the value alone). Calls made while the animator sets the view's
// values pass through.
bool viewWillSetAlphaValue(View* view, qreal alpha);
bool viewWillSetFrame(View* view, const QRectF& frame);

} // namespace ViewAnimation

} // namespace Platform
