#pragma once

#include "Platform/Base/Object.h"

#include <QList>
#include <QPointer>
#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>
#include <limits>
#include <memory>
#include <vector>

namespace Platform {

class Layer;

// A timing curve: the cubic Bézier from (0, 0) to (1, 1) with two control
// points, mapping the elapsed fraction of an animation to its progress.
class MediaTimingFunction {
public:
    MediaTimingFunction(); // linear
    MediaTimingFunction(double c1x, double c1y, double c2x, double c2y);
    // "linear", "easeIn", "easeOut", "easeInEaseOut", "default"; an unknown
    // name gives linear.
    static MediaTimingFunction functionWithName(const QString& name);

    QPointF controlPoint(int index) const; // 0 (0,0), 1, 2, 3 (1,1)
    double valueAt(double fraction) const;  // fraction clamped to 0...1
    bool operator==(const MediaTimingFunction& other) const;

private:
    double c1x_ = 0, c1y_ = 0, c2x_ = 1, c2y_ = 1;
};

inline const QString kCAMediaTimingFunctionLinear = QStringLiteral("linear");
inline const QString kCAMediaTimingFunctionEaseIn = QStringLiteral("easeIn");
inline const QString kCAMediaTimingFunctionEaseOut = QStringLiteral("easeOut");
inline const QString kCAMediaTimingFunctionEaseInEaseOut = QStringLiteral("easeInEaseOut");
inline const QString kCAMediaTimingFunctionDefault = QStringLiteral("default");

// What an animation shows outside its active time while it stays on the layer.
enum class FillMode { Removed, Forwards, Backwards, Both };

// Interpolation and arithmetic of animatable values: double (and the other
// numbers), QPointF, QSizeF, QRectF, QColor (component-wise, in RGB),
// QMatrix4x4 (element-wise). Other types switch from a to b at the end.
namespace Interpolation {
QVariant interpolate(const QVariant& a, const QVariant& b, double fraction);
QVariant add(const QVariant& a, const QVariant& b);
QVariant subtract(const QVariant& a, const QVariant& b);
} // namespace Interpolation

// The base of animations (intrusively reference-counted). Layer::addAnimation
// copies the animation, so changing one after adding it changes nothing on
// the layer; the delegate is shared by the copies and receives the copy.
//
// Delegate: a QObject answering, each optionally,
//   Q_INVOKABLE void animationDidStart(Platform::Animation* animation);
//   Q_INVOKABLE void animationDidStop(Platform::Animation* animation, bool finished);
class Animation : public Object {
public:
    Animation() = default;
    virtual Ref<Animation> copy() const = 0;

    // 0 means the default of 0.25 seconds.
    double duration() const { return duration_; }
    void setDuration(double seconds) { duration_ = seconds; }
    double effectiveDuration() const { return duration_ > 0 ? duration_ : 0.25; }
    // On RunLoop::main()'s clock; 0 when added means "now".
    double beginTime() const { return beginTime_; }
    void setBeginTime(double time) { beginTime_ = time; }
    const MediaTimingFunction& timingFunction() const { return timing_; }
    void setTimingFunction(const MediaTimingFunction& function) { timing_ = function; }
    // 0 plays once; fractions play part of the last cycle; infinity repeats forever.
    double repeatCount() const { return repeatCount_; }
    void setRepeatCount(double count) { repeatCount_ = count; }
    bool autoreverses() const { return autoreverses_; }
    void setAutoreverses(bool on) { autoreverses_ = on; }
    bool isRemovedOnCompletion() const { return removedOnCompletion_; }
    void setRemovedOnCompletion(bool on) { removedOnCompletion_ = on; }
    FillMode fillMode() const { return fillMode_; }
    void setFillMode(FillMode mode) { fillMode_ = mode; }
    QObject* delegate() const { return delegate_; }
    void setDelegate(QObject* delegate) { delegate_ = delegate; }

    // Seconds from the begin time to the end of the last repetition
    // (infinity for an endless one).
    double activeDuration() const;

    // The state at a time on the run loop's clock: whether it has an effect
    // on the layer then, whether its active time is over, and the timed
    // progress (0...1, after the timing function) when it has an effect.
    struct State {
        bool hasEffect = false;
        bool finished = false;
        double progress = 0;
        double localTime = 0; // seconds into the cycle, before timing (what a group's children see)
    };
    State stateAt(double time) const;

protected:
    Animation(const Animation& other);

private:
    double duration_ = 0;
    double beginTime_ = 0;
    MediaTimingFunction timing_;
    double repeatCount_ = 0;
    bool autoreverses_ = false;
    bool removedOnCompletion_ = true;
    FillMode fillMode_ = FillMode::Removed;
    QPointer<QObject> delegate_;
};

// An animation of one key path of a layer ("position", "bounds.size",
// "opacity", "transform.scale" ...).
class PropertyAnimation : public Animation {
public:
    const QString& keyPath() const { return keyPath_; }
    void setKeyPath(const QString& keyPath) { keyPath_ = keyPath; }
    // The value at a progress, given the layer's model value of the key path.
    virtual QVariant valueAt(double progress, const QVariant& modelValue) const = 0;

protected:
    PropertyAnimation() = default;
    explicit PropertyAnimation(const QString& keyPath) : keyPath_(keyPath) {}
    PropertyAnimation(const PropertyAnimation&) = default;

private:
    QString keyPath_;
};

// From one value to another, as CABasicAnimation: from+to, from+by (to =
// from + by), by+to (from = to − by), from alone (to the model value), to
// alone (from the model value), by alone (model to model + by); none
// animates nothing visible (model to model).
class BasicAnimation : public PropertyAnimation {
public:
    BasicAnimation() = default;
    explicit BasicAnimation(const QString& keyPath) : PropertyAnimation(keyPath) {}
    static Ref<BasicAnimation> animationWithKeyPath(const QString& keyPath);
    Ref<Animation> copy() const override;

    const QVariant& fromValue() const { return from_; }
    void setFromValue(const QVariant& value) { from_ = value; }
    const QVariant& toValue() const { return to_; }
    void setToValue(const QVariant& value) { to_ = value; }
    const QVariant& byValue() const { return by_; }
    void setByValue(const QVariant& value) { by_ = value; }

    QVariant valueAt(double progress, const QVariant& modelValue) const override;

private:
    QVariant from_, to_, by_;
};

// Through a list of values at key times (fractions 0...1, one per value;
// evenly spaced when not given), with an optional timing function per segment.
class KeyframeAnimation : public PropertyAnimation {
public:
    KeyframeAnimation() = default;
    explicit KeyframeAnimation(const QString& keyPath) : PropertyAnimation(keyPath) {}
    static Ref<KeyframeAnimation> animationWithKeyPath(const QString& keyPath);
    Ref<Animation> copy() const override;

    const QVariantList& values() const { return values_; }
    void setValues(const QVariantList& values) { values_ = values; }
    const QList<double>& keyTimes() const { return keyTimes_; }
    void setKeyTimes(const QList<double>& times) { keyTimes_ = times; }
    const QList<MediaTimingFunction>& timingFunctions() const { return timingFunctions_; }
    void setTimingFunctions(const QList<MediaTimingFunction>& functions) { timingFunctions_ = functions; }

    QVariant valueAt(double progress, const QVariant& modelValue) const override;

private:
    QVariantList values_;
    QList<double> keyTimes_;
    QList<MediaTimingFunction> timingFunctions_;
};

// Runs animations together: their begin times count from the group's start
// (and its repeats and reversal), a duration of 0 takes the group's; each is
// cut off at the group's duration. Delegates hear of the group only.
class AnimationGroup : public Animation {
public:
    AnimationGroup() = default;
    static Ref<AnimationGroup> animation() { return make<AnimationGroup>(); }
    Ref<Animation> copy() const override;
    const QList<Ref<Animation>>& animations() const { return animations_; }
    void setAnimations(const QList<Ref<Animation>>& animations) { animations_ = animations; }

private:
    QList<Ref<Animation>> animations_;
};

// Groups changes to layers, as CATransaction: begin/commit nest; a change made
// outside any opens an implicit transaction committed at the end of the
// run-loop pass. Settings are read from the innermost transaction that set
// them. The completion block of a transaction runs once, when every
// animation added while it was open (in it or in transactions nested in it)
// has stopped, or at commit when there are none (or all stopped already).
class Transaction {
public:
    static void begin();
    static void commit();
    // Commits the implicit transaction now (explicit ones stay open).
    static void flush();

    static bool disableActions();
    static void setDisableActions(bool disable);
    static double animationDuration(); // 0.25 unless set
    static void setAnimationDuration(double seconds);
    static MediaTimingFunction animationTimingFunction(); // "default" unless set
    static void setAnimationTimingFunction(const MediaTimingFunction& function);
    static void setCompletionBlock(std::function<void()> block);

    // Open transactions (explicit and implicit).
    static int depth();

    // Internal to layers: opens the implicit transaction if none is open,
    // and the completion trackers an added animation joins.
    struct Completion {
        std::function<void()> block;
        int pending = 0;
        bool committed = false;
        bool ran = false;
        void check();
    };
    static void ensureOpen();
    static std::vector<std::shared_ptr<Completion>> openCompletions();
    // Drops every open transaction without committing (tests reset).
    static void reset();
};

} // namespace Platform
