/*
 * Checks layer animations by moving a test clock and comparing what a layer shows with what its
 * model holds. The fixture builds a root with a display request handler and one sublayer. Each
 * layer test changes a property or adds an animation, moves the clock with Testing::advance, then
 * reads the presentation layer, the attached keys, the delegate events or the completion counts.
 * Transactions and the complete-immediately switch are static state, so SetUp resets both and
 * TearDown puts the switch back. Curves, interpolation and value rules are also tested directly,
 * without a layer.
 */
#include "Platform/Base/RunLoop.h"
#include "Platform/UI/Animation.h"
#include "Platform/UI/Layer.h"

#include "tests/support/TestSupport.h"

#include <QColor>
#include <QMatrix4x4>
#include <QObject>
#include <gtest/gtest.h>

using Platform::Animation;
using Platform::BasicAnimation;
using Platform::FillMode;
using Platform::KeyframeAnimation;
using Platform::Layer;
using Platform::MediaTimingFunction;
using Platform::Ref;
using Platform::Transaction;

namespace AnimationTest {

// Records what an animation delegate hears.
class Listener : public QObject {
    Q_OBJECT
public:
    QStringList events;
    Q_INVOKABLE void animationDidStart(Platform::Animation* animation)
    {
        events << QStringLiteral("start %1").arg(keyOf(animation));
    }
    Q_INVOKABLE void animationDidStop(Platform::Animation* animation, bool finished)
    {
        events << QStringLiteral("stop %1 %2").arg(keyOf(animation), finished ? "finished" : "cut");
    }

private:
    // Gives the key path, not the key the animation was added under. An animation that is not a
    // PropertyAnimation, such as a group, fails the cast and gives an empty string, so its events
    // read "start " and "stop  finished" with two spaces.
    static QString keyOf(Animation* animation)
    {
        auto* property = dynamic_cast<Platform::PropertyAnimation*>(animation);
        return property ? property->keyPath() : QString();
    }
};

// A layer delegate that vetoes or replaces actions by key.
class ActionDelegate : public QObject {
    Q_OBJECT
public:
    // Keys in the order they were asked for, including suppressed ones, because the key is logged
    // before any answer is chosen.
    QStringList asked;
    QString suppress;
    QString replace;
    // Gives one of three answers: the null action for the suppressed key, a two second animation
    // for the replaced key, and an invalid QVariant for other keys. Suppression is tested first,
    // so it wins if both fields name the same key.
    Q_INVOKABLE QVariant actionForLayer(Platform::Layer*, QString key)
    {
        asked << key;
        if (key == suppress) return Layer::nullAction();
        if (key == replace) {
            Ref<BasicAnimation> animation = BasicAnimation::animationWithKeyPath(key);
            animation->setDuration(2);
            // A default-constructed timing function is linear. The test that uses this animation
            // relies on it when it expects exactly half the distance at half the time.
            animation->setTimingFunction(MediaTimingFunction());
            return Platform::toVariant(animation);
        }
        return {};
    }
};

class AnimationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Transaction::reset();
        // Must be read before the next line changes the switch, or TearDown would restore false
        // instead of the value found on entry.
        wasImmediate = Layer::animationsCompleteImmediately();
        Layer::setAnimationsCompleteImmediately(false);
        root = Layer::layer();
        root->setDisplayRequestHandler([this] { ++displayRequests; });
        root->setBounds(QRectF(0, 0, 200, 200));
        layer = Layer::layer();
        root->addSublayer(layer.get());
        Transaction::flush(); // set-up changes are done with
    }
    void TearDown() override { Layer::setAnimationsCompleteImmediately(wasImmediate); }

    // The clock that Testing::advance moves. Tests step to a fixed moment with advance(start + at
    // - now()), so the length of one step does not shift the later ones.
    double now() const { return Platform::RunLoop::main().now(); }

    Ref<Layer> root;
    Ref<Layer> layer;
    int displayRequests = 0;
    bool wasImmediate = false;
};

TEST_F(AnimationTest, TimingFunctionsUseTheStandardControlPoints)
{
    // atHalf is the curve's height where its horizontal coordinate is 0.5, not at curve parameter
    // 0.5. For easeIn the parameter 0.5 lies at x = 0.6575 with height 0.5, while the height at x
    // = 0.5 is 0.3153. easeIn and easeOut mirror each other, so their two values add up to 1.
    struct Case { QString name; QPointF c1, c2; double atHalf; };
    const Case cases[] = {
        {"linear", {0, 0}, {1, 1}, 0.5},
        {"easeIn", {0.42, 0}, {1, 1}, 0.3153},
        {"easeOut", {0, 0}, {0.58, 1}, 0.6847},
        {"easeInEaseOut", {0.42, 0}, {0.58, 1}, 0.5},
        {"default", {0.25, 0.1}, {0.25, 1}, 0.8024},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const MediaTimingFunction f = MediaTimingFunction::functionWithName(c.name);
        EXPECT_EQ(f.controlPoint(1), c.c1);
        EXPECT_EQ(f.controlPoint(2), c.c2);
        EXPECT_DOUBLE_EQ(f.valueAt(0), 0);
        EXPECT_NEAR(f.valueAt(1), 1, 1e-9);
        EXPECT_NEAR(f.valueAt(0.5), c.atHalf, 1e-3);
        EXPECT_DOUBLE_EQ(f.valueAt(-1), 0); // clamped
    }
}

TEST_F(AnimationTest, InterpolatesEveryAnimatableType)
{
    using Platform::Interpolation::interpolate;
    // A quarter of the way from 2 to 4 is 2 + 0.25 * 2 = 2.5.
    EXPECT_DOUBLE_EQ(interpolate(2.0, 4.0, 0.25).toDouble(), 2.5);
    EXPECT_EQ(interpolate(QPointF(0, 10), QPointF(10, 0), 0.5).toPointF(), QPointF(5, 5));
    EXPECT_EQ(interpolate(QSizeF(10, 20), QSizeF(20, 40), 0.5).toSizeF(), QSizeF(15, 30));
    // Origin and size both move: x 0 to 10 gives 5, y 0 to 20 gives 10, width 10 to 30 gives 20,
    // height 10 to 50 gives 30.
    EXPECT_EQ(interpolate(QRectF(0, 0, 10, 10), QRectF(10, 20, 30, 50), 0.5).toRectF(), QRectF(5, 10, 20, 30));
    // The white end is fully transparent and still counts for half of the red. Mixing
    // premultiplied components would give no red at all. The tolerance leaves room for the
    // rounding of stored colour components.
    const QColor mid = interpolate(QColor(Qt::black), QColor(255, 255, 255, 0), 0.5).value<QColor>();
    EXPECT_NEAR(mid.redF(), 0.5, 0.01);
    EXPECT_NEAR(mid.alphaF(), 0.5, 0.01);
    QMatrix4x4 scaled;
    scaled.scale(3);
    const QMatrix4x4 half = interpolate(QMatrix4x4(), scaled, 0.5).value<QMatrix4x4>();
    // The matrices are mixed element by element: the diagonal goes from 1 to 3 and is 2 halfway,
    // while the corner element is 1 in both and stays 1.
    EXPECT_FLOAT_EQ(half(0, 0), 2);
    EXPECT_FLOAT_EQ(half(3, 3), 1);
    // Values that cannot be mixed switch at the end.
    EXPECT_EQ(interpolate(QString("a"), QString("b"), 0.99).toString(), "a");
    EXPECT_EQ(interpolate(QString("a"), QString("b"), 1.0).toString(), "b");
}

TEST_F(AnimationTest, ImplicitAnimationUsesTheDefaultDurationAndEndsAtTheModel)
{
    layer->setOpacity(0.2);
    Animation* animation = layer->animationForKey("opacity");
    ASSERT_NE(animation, nullptr);
    // No transaction set a duration, so the default of a quarter second applies.
    EXPECT_DOUBLE_EQ(animation->effectiveDuration(), 0.25);
    EXPECT_DOUBLE_EQ(layer->opacity(), 0.2);                        // the model at once
    EXPECT_DOUBLE_EQ(layer->presentationLayer()->opacity(), 1.0);   // nothing has moved yet
    Testing::advance(0.125);
    // Checked only to lie between the two ends, so the test does not depend on the shape of the
    // default curve.
    const double halfway = layer->presentationLayer()->opacity();
    EXPECT_LT(halfway, 1.0);
    EXPECT_GT(halfway, 0.2);
    EXPECT_GT(displayRequests, 0); // the clock asks the host to redraw
    // The clock is now 0.325 s past the change, beyond the 0.25 s duration. The animation has been
    // removed and the presentation shows the model value.
    Testing::advance(0.2);
    EXPECT_TRUE(layer->animationKeys().isEmpty());
    EXPECT_DOUBLE_EQ(layer->presentationLayer()->opacity(), 0.2);
}

TEST_F(AnimationTest, TransactionSetsDurationAndTiming)
{
    Transaction::begin();
    Transaction::setAnimationDuration(1.0);
    Transaction::setAnimationTimingFunction(MediaTimingFunction::functionWithName("linear"));
    // The change has to be made between begin and commit to pick up this transaction's duration
    // and timing. With a linear curve over one second from x = 0 to 100, half a second later the
    // layer shows 50.
    layer->setPosition(QPointF(100, 0));
    Transaction::commit();
    ASSERT_NE(layer->animationForKey("position"), nullptr);
    EXPECT_DOUBLE_EQ(layer->animationForKey("position")->duration(), 1.0);
    Testing::advance(0.5);
    EXPECT_NEAR(layer->presentationLayer()->position().x(), 50, 1e-6);
    // Outside the transaction the default is back.
    Transaction::flush();
    EXPECT_DOUBLE_EQ(Transaction::animationDuration(), 0.25);
}

TEST_F(AnimationTest, ActionsAreSuppressedByTheTransactionAndByTheDelegate)
{
    Transaction::begin();
    Transaction::setDisableActions(true);
    layer->setOpacity(0.5);
    Transaction::begin(); // nested transactions inherit the setting
    layer->setZPosition(3);
    Transaction::commit();
    Transaction::commit();
    EXPECT_TRUE(layer->animationKeys().isEmpty());
    // Without an animation the presentation equals the model at once, with no need to advance the
    // clock.
    EXPECT_DOUBLE_EQ(layer->presentationLayer()->opacity(), 0.5);

    ActionDelegate delegate;
    delegate.suppress = "opacity";
    delegate.replace = "position";
    layer->setDelegate(&delegate);
    layer->setOpacity(0.1);
    layer->setPosition(QPointF(10, 10));
    layer->setContents(QImage(4, 4, QImage::Format_ARGB32)); // never asked: not animatable
    EXPECT_EQ(delegate.asked, QStringList({"opacity", "position"}));
    // Only the replaced key leaves an animation. The null action for opacity stops the implicit
    // one from being added.
    EXPECT_EQ(layer->animationKeys(), QStringList({"position"}));
    EXPECT_DOUBLE_EQ(layer->animationForKey("position")->duration(), 2.0); // the delegate's own
    Testing::advance(1.0);
    // One second of the delegate's two, from x = 0 to 10 on a linear curve, gives 5.
    EXPECT_NEAR(layer->presentationLayer()->position().x(), 5, 1e-6); // from the old value, linear

    // A layer outside a hosted tree changes without animation.
    Ref<Layer> loose = Layer::layer();
    loose->setOpacity(0.3);
    EXPECT_TRUE(loose->animationKeys().isEmpty());
}

TEST_F(AnimationTest, CompletionBlockRunsOnceAtCommitWithoutAnimations)
{
    int runs = 0;
    Transaction::begin();
    Transaction::setDisableActions(true);
    Transaction::setCompletionBlock([&] { ++runs; });
    layer->setOpacity(0.5);
    EXPECT_EQ(runs, 0);
    // Disabled actions mean the opacity change added no animation, so the block has nothing to
    // wait for and runs inside commit itself.
    Transaction::commit();
    EXPECT_EQ(runs, 1);
    Testing::advance(1);
    EXPECT_EQ(runs, 1);

    // The implicit transaction commits at the end of the pass.
    Transaction::setCompletionBlock([&] { ++runs; });
    EXPECT_EQ(runs, 1);
    // Advancing by zero runs a pass without moving the time, and that is enough to commit the
    // implicit transaction.
    Testing::advance(0);
    EXPECT_EQ(runs, 2);
}

TEST_F(AnimationTest, CompletionBlocksWaitForTheirAnimationsAcrossNesting)
{
    QStringList order;
    Transaction::begin();
    Transaction::setCompletionBlock([&] { order << "outer"; });
    Transaction::setAnimationDuration(1.0);
    layer->setOpacity(0.5);
    Transaction::begin();
    Transaction::setCompletionBlock([&] { order << "inner"; });
    // The inner duration applies to the position change alone. The opacity change was made earlier
    // under the outer one and keeps its full second.
    Transaction::setAnimationDuration(0.5);
    layer->setPosition(QPointF(20, 20));
    Transaction::commit();
    Transaction::commit();
    EXPECT_TRUE(order.isEmpty());
    // At 0.6 s the position animation of 0.5 s has ended and the opacity animation of 1 s has not,
    // so only the inner block has run. The next step reaches 1.1 s and releases the outer one.
    Testing::advance(0.6);
    EXPECT_EQ(order, QStringList({"inner"}));
    Testing::advance(0.5);
    EXPECT_EQ(order, QStringList({"inner", "outer"}));
    // Further time must not run either block a second time.
    Testing::advance(2);
    EXPECT_EQ(order.size(), 2);
}

TEST_F(AnimationTest, RemovedAnimationStopsUnfinishedAndStillReleasesTheCompletion)
{
    Listener listener;
    int runs = 0;
    Transaction::begin();
    Transaction::setCompletionBlock([&] { ++runs; });
    Ref<BasicAnimation> animation = BasicAnimation::animationWithKeyPath("opacity");
    animation->setFromValue(0.0);
    animation->setToValue(1.0);
    animation->setDuration(10);
    animation->setDelegate(&listener);
    // The key "fade" names the attachment and the key path "opacity" names the property. Removal
    // uses the first, the listener's events show the second. An explicit animation added inside
    // the transaction holds back its completion block just as an implicit one does.
    layer->addAnimation(animation.get(), "fade");
    Transaction::commit();
    // Gives the animation a pass in which to start. An animation removed before the clock runs
    // reports a stop without a start, as the test on replacing by key shows.
    Testing::advance(0.1);
    EXPECT_EQ(runs, 0);
    layer->removeAnimationForKey("fade");
    EXPECT_EQ(listener.events, QStringList({"start opacity", "stop opacity cut"}));
    // The block runs during the removal, not on the next pass: it waits for the animation to end,
    // whether finished or cut.
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(layer->animationForKey("fade"), nullptr);
}

TEST_F(AnimationTest, RepeatsAndAutoreversesAtChosenTimes)
{
    Ref<BasicAnimation> animation = BasicAnimation::animationWithKeyPath("position.x");
    animation->setFromValue(0.0);
    animation->setToValue(100.0);
    animation->setDuration(1.0);
    // With autoreverse one repeat is a second forward and a second back, so two repeats last four
    // seconds in all.
    animation->setRepeatCount(2);
    animation->setAutoreverses(true);
    const double start = now();
    layer->addAnimation(animation.get(), "move");
    animation->setToValue(1000.0); // the layer holds its own copy

    struct Case { double at; double x; };
    // Times are folded into the two second cycle. 2.25 is 0.25 into the second cycle and gives 25.
    // 3.5 is 1.5 into it, halfway back, and gives 50. 3.9 is 0.1 s from the end and gives 10.
    const Case cases[] = {
        {0.25, 25}, {1.0, 100}, {1.5, 50}, {2.25, 25}, {3.5, 50}, {3.9, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.at);
        Testing::advance(start + c.at - now());
        EXPECT_NEAR(layer->presentationLayer()->position().x(), c.x, 1e-6);
        EXPECT_NE(layer->animationForKey("move"), nullptr);
    }
    Testing::advance(start + 4.1 - now());
    EXPECT_EQ(layer->animationForKey("move"), nullptr);
    EXPECT_DOUBLE_EQ(layer->presentationLayer()->position().x(), 0); // back to the model
}

TEST_F(AnimationTest, FillModesHoldValuesOutsideTheActiveTime)
{
    Ref<BasicAnimation> animation = BasicAnimation::animationWithKeyPath("opacity");
    animation->setFromValue(0.2);
    animation->setToValue(0.6);
    animation->setDuration(1.0);
    // The begin time is an absolute time on the layer's clock here, unlike that of an animation
    // inside a group, which counts from the group's start.
    animation->setBeginTime(now() + 1.0);
    animation->setFillMode(FillMode::Both);
    animation->setRemovedOnCompletion(false);
    layer->addAnimation(animation.get(), "fade");
    EXPECT_DOUBLE_EQ(layer->presentationLayer()->opacity(), 0.2); // backwards fill before it begins
    Testing::advance(1.5);
    // 1.5 s after adding, the animation is 0.5 s into its run: 0.2 + 0.5 * 0.4 = 0.4.
    EXPECT_NEAR(layer->presentationLayer()->opacity(), 0.4, 1e-6);
    // Reaches 2.5 s, half a second past the end. Both settings matter: without removal turned off
    // the animation would be gone, and the fill is what supplies 0.6 after the end.
    Testing::advance(1.0);
    EXPECT_NE(layer->animationForKey("fade"), nullptr);
    EXPECT_DOUBLE_EQ(layer->presentationLayer()->opacity(), 0.6); // forwards fill, kept
    EXPECT_DOUBLE_EQ(layer->opacity(), 1.0);

    // Without a fill the model shows before the begin time.
    Ref<BasicAnimation> later = BasicAnimation::animationWithKeyPath("zPosition");
    later->setToValue(10.0);
    later->setBeginTime(now() + 1.0);
    layer->addAnimation(later.get(), "z");
    EXPECT_DOUBLE_EQ(layer->presentationLayer()->zPosition(), 0);
}

TEST_F(AnimationTest, BasicAnimationCombinesFromToAndBy)
{
    // An invalid QVariant stands for a value that was not set.
    struct Case { const char* name; QVariant from, to, by; double atHalf; };
    // The model value is 10.
    const Case cases[] = {
        {"from-to", 0.0, 20.0, {}, 10},
        {"from-by", 0.0, {}, 4.0, 2},
        {"by-to", {}, 20.0, 4.0, 18},
        {"from", 30.0, {}, {}, 20},
        {"to", {}, 30.0, {}, 20},
        {"by", {}, {}, 6.0, 13},
    };
    // The missing end is worked out from the others or from the model value 10. "by-to" runs from
    // 20 - 4 = 16 to 20 and gives 18, "from" runs from 30 to the model and gives 20, "by" runs
    // from 10 to 16 and gives 13.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BasicAnimation animation("zPosition");
        animation.setFromValue(c.from);
        animation.setToValue(c.to);
        animation.setByValue(c.by);
        EXPECT_DOUBLE_EQ(animation.valueAt(0.5, 10.0).toDouble(), c.atHalf);
    }
}

TEST_F(AnimationTest, KeyframesFollowKeyTimesAndSegmentTiming)
{
    Ref<KeyframeAnimation> animation = KeyframeAnimation::animationWithKeyPath("zPosition");
    animation->setValues({0.0, 20.0, 20.0, 0.0});
    animation->setKeyTimes({0, 0.3, 0.7, 1});
    // 0.15 is the middle of the first segment, 0 to 0.3, so the value is halfway from 0 to 20. The
    // second argument is the model value, which must not show through when keyframes supply the
    // values.
    EXPECT_DOUBLE_EQ(animation->valueAt(0.15, 5.0).toDouble(), 10);
    // Falls in the segment from 0.3 to 0.7, whose two ends are both 20.
    EXPECT_DOUBLE_EQ(animation->valueAt(0.5, 5.0).toDouble(), 20);
    EXPECT_NEAR(animation->valueAt(0.85, 5.0).toDouble(), 10, 1e-9);
    EXPECT_DOUBLE_EQ(animation->valueAt(1.0, 5.0).toDouble(), 0);
    animation->setTimingFunctions({MediaTimingFunction::functionWithName("easeIn")});
    // The function shapes time within the segment: easeIn gives about 0.315 at its middle, so the
    // value is near 6.3 instead of 10.
    EXPECT_LT(animation->valueAt(0.15, 5.0).toDouble(), 10);

    animation->setDuration(2);
    const double start = now();
    layer->addAnimation(animation.get(), "zoom");
    Testing::advance(start + 1.0 - now());
    // One second of two is progress 0.5, which is in the flat segment, so the easing set above has
    // no effect on the result.
    EXPECT_DOUBLE_EQ(layer->presentationLayer()->zPosition(), 20);
    // Evenly spaced without key times.
    animation->setKeyTimes({});
    // Four values without key times sit at 0, 1/3, 2/3 and 1, so one third is exactly the second
    // value.
    EXPECT_DOUBLE_EQ(animation->valueAt(1.0 / 3.0, 5.0).toDouble(), 20);
}

TEST_F(AnimationTest, GroupRunsItsAnimationsOnItsOwnTime)
{
    Ref<BasicAnimation> move = BasicAnimation::animationWithKeyPath("position.x");
    move->setFromValue(0.0);
    move->setToValue(100.0); // duration 0: the group's
    Ref<BasicAnimation> fade = BasicAnimation::animationWithKeyPath("opacity");
    fade->setFromValue(0.0);
    fade->setToValue(0.5);
    fade->setBeginTime(1.0); // one second into the group
    fade->setDuration(0.5);
    Ref<Platform::AnimationGroup> group = Platform::AnimationGroup::animation();
    group->setAnimations({move, fade});
    group->setDuration(2.0);
    Listener listener;
    group->setDelegate(&listener);
    const double start = now();
    layer->addAnimation(group.get(), "both");

    struct Case { double at; double x; double opacity; };
    // The move takes the group's two seconds: 0.5 s gives 25 and 1.25 s gives 62.5. The fade runs
    // from 1.0 to 1.5 s, so 1.25 s is its middle and gives 0.25. Before and after that it has no
    // fill and the model opacity of 1 shows.
    const Case cases[] = {{0.5, 25, 1.0}, {1.25, 62.5, 0.25}, {1.75, 87.5, 1.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.at);
        Testing::advance(start + c.at - now());
        // One snapshot serves both checks, so position and opacity belong to the same moment.
        const Ref<Layer> shown = layer->presentationLayer();
        EXPECT_NEAR(shown->position().x(), c.x, 1e-6);
        EXPECT_NEAR(shown->opacity(), c.opacity, 1e-6);
    }
    Testing::advance(0.5);
    EXPECT_EQ(layer->animationForKey("both"), nullptr);
    // Only the group has a delegate, so its two animations add no events, and the group has no key
    // path to print.
    EXPECT_EQ(listener.events, QStringList({"start ", "stop  finished"}));
}

TEST_F(AnimationTest, GlobalSwitchFinishesEveryAnimationAtOnce)
{
    Layer::setAnimationsCompleteImmediately(true);
    Listener listener;
    int runs = 0;
    Transaction::begin();
    Transaction::setCompletionBlock([&] { ++runs; });
    layer->setOpacity(0.3); // implicit
    Ref<BasicAnimation> animation = BasicAnimation::animationWithKeyPath("position");
    animation->setToValue(QPointF(50, 50));
    animation->setDuration(5);
    animation->setDelegate(&listener);
    layer->addAnimation(animation.get(), "move");
    // Start and stop are both heard before addAnimation returns, while the transaction is still
    // open.
    EXPECT_EQ(listener.events, QStringList({"start position", "stop position finished"}));
    EXPECT_TRUE(layer->animationKeys().isEmpty());
    EXPECT_DOUBLE_EQ(layer->presentationLayer()->opacity(), 0.3);
    // Even when every animation has already finished, the completion block waits for the commit.
    EXPECT_EQ(runs, 0);
    Transaction::commit();
    EXPECT_EQ(runs, 1);
    Testing::advance(10);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(listener.events.size(), 2);

    // A kept animation with a fill shows its end.
    animation->setRemovedOnCompletion(false);
    animation->setFillMode(FillMode::Forwards);
    layer->addAnimation(animation.get(), "move");
    // The switch is still on, so the end value shows without advancing the clock. It comes from
    // the forwards fill, since the model position was not changed.
    EXPECT_EQ(layer->presentationLayer()->position(), QPointF(50, 50));
}

TEST_F(AnimationTest, ReplacingAnAnimationByKeyStopsTheOldOne)
{
    Listener listener;
    Ref<BasicAnimation> first = BasicAnimation::animationWithKeyPath("opacity");
    first->setToValue(0.0);
    first->setDelegate(&listener);
    layer->addAnimation(first.get(), "fade");
    Ref<BasicAnimation> second = BasicAnimation::animationWithKeyPath("zPosition");
    second->setToValue(5.0);
    second->setDelegate(&listener);
    layer->addAnimation(second.get(), "fade");
    // The key alone decides what is replaced, although the two animations drive different
    // properties. The first was stopped before the clock ran, so no start was heard.
    EXPECT_EQ(listener.events, QStringList({"stop opacity cut"}));
    EXPECT_EQ(layer->animationKeys(), QStringList({"fade"}));
    layer->removeAllAnimations();
    EXPECT_EQ(listener.events, QStringList({"stop opacity cut", "stop zPosition cut"}));
}

TEST_F(AnimationTest, PresentationAndRunningStateAreReadAtAGivenTime)
{
    const double start = now();
    Transaction::begin();
    Transaction::setAnimationDuration(1.0);
    Transaction::setAnimationTimingFunction(MediaTimingFunction::functionWithName("linear"));
    layer->setOpacity(0);
    Transaction::commit();
    // Read ahead of the clock, which stays where it is.
    EXPECT_DOUBLE_EQ(layer->presentationValuesAtTime(start + 0.25).opacity, 0.75);
    // After the end of the run the model value answers, which is also 0.
    EXPECT_DOUBLE_EQ(layer->presentationValuesAtTime(start + 2).opacity, 0);
    // Without a time the current clock is used. It has not moved since the change, so the old
    // opacity still shows.
    EXPECT_DOUBLE_EQ(layer->presentationValues().opacity, 1);
    EXPECT_TRUE(layer->hasRunningAnimationsAtTime(start + 0.5));
    EXPECT_FALSE(layer->hasRunningAnimationsAtTime(start + 1.5));
    EXPECT_FALSE(root->hasRunningAnimationsAtTime(start + 0.5)); // the sublayer's are not the root's
    Testing::advance(1.5);
    // The time asked about lies within the run, but a removed animation no longer counts for any
    // time.
    EXPECT_FALSE(layer->hasRunningAnimationsAtTime(start));  // removed when it finished
}

TEST_F(AnimationTest, RedrawRequestsAreCountedButValueChangesAreNot)
{
    // The counter is compared with this starting value, so draws requested during set-up do not
    // matter.
    const quint64 before = layer->displayCount();
    layer->setOpacity(0.5);
    layer->setBounds(QRectF(0, 0, 40, 40));
    EXPECT_EQ(layer->displayCount(), before);
    layer->setNeedsDisplay();
    EXPECT_EQ(layer->displayCount(), before + 1);
    layer->display(); // clears needsDisplay, which then says nothing of it
    EXPECT_FALSE(layer->needsDisplay());
    EXPECT_EQ(layer->displayCount(), before + 2);
    layer->displayIfNeeded(); // nothing needed
    EXPECT_EQ(layer->displayCount(), before + 2);
}

} // namespace AnimationTest

#include "AnimationTest.moc"
