#include "Platform/UI/ViewAnimation.h"

#include "Platform/Base/RunLoop.h"
#include "Platform/UI/Layer.h"
#include "Platform/UI/View.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>

using namespace Platform;

namespace ViewAnimationTestFile {

// One tick of the animation timer late at most.
constexpr double animationTickTolerance = 0.03;

double easedFraction(double fraction)
{
    return MediaTimingFunction::functionWithName(kCAMediaTimingFunctionEaseInEaseOut).valueAt(fraction);
}

// Animations run on the virtual clock instead of finishing at once.
class ViewAnimationTimed : public ::testing::Test {
protected:
    void SetUp() override
    {
        wasImmediate_ = Layer::animationsCompleteImmediately();
        Layer::setAnimationsCompleteImmediately(false);
    }
    void TearDown() override { Layer::setAnimationsCompleteImmediately(wasImmediate_); }

private:
    bool wasImmediate_ = true;
};

} // namespace ViewAnimationTestFile

using namespace ViewAnimationTestFile;

TEST_F(ViewAnimationTimed, AlphaAndFrameMoveOnTheVirtualClockAndEndExactly)
{
    View view(QRectF(0, 0, 100, 40));
    int completions = 0;
    AnimationContext::runAnimationGroup(
        [&](AnimationContext& context) {
            context.setDuration(1.0);
            view.animator().setAlphaValue(0.0);
            animator(&view).setFrame(QRectF(100, 60, 300, 40));
        },
        [&] { ++completions; });
    // Nothing has moved yet; the alpha to be is the animation's end.
    EXPECT_EQ(view.alphaValue(), 1.0);
    EXPECT_EQ(ViewAnimation::targetAlphaValue(&view), 0.0);
    EXPECT_EQ(view.frame(), QRectF(0, 0, 100, 40));
    EXPECT_TRUE(ViewAnimation::isAnimating(&view, ViewAnimation::Property::AlphaValue));

    Testing::advance(0.5);
    const double half = easedFraction(0.5);
    EXPECT_NEAR(view.alphaValue(), 1.0 - half, animationTickTolerance);
    EXPECT_NEAR(view.frame().x(), 100 * half, 100 * animationTickTolerance);
    EXPECT_NEAR(view.frame().width(), 100 + 200 * half, 200 * animationTickTolerance);
    EXPECT_EQ(view.frame().height(), 40);
    EXPECT_EQ(completions, 0);

    Testing::advance(0.6);
    EXPECT_EQ(view.alphaValue(), 0.0);
    EXPECT_EQ(view.frame(), QRectF(100, 60, 300, 40));
    EXPECT_EQ(completions, 1);
    view.setAlphaValue(0.4);
    EXPECT_EQ(ViewAnimation::targetAlphaValue(&view), 0.4) << "without an animation, the alpha now";
    EXPECT_EQ(ViewAnimation::runningCount(), 0);
    // The timer stops with the last animation.
    RunLoop::main().flushEndOfPass();
    EXPECT_EQ(RunLoop::main().pendingCount(), 0);
}

TEST_F(ViewAnimationTimed, ANewAnimationOfThePropertyStartsWhereTheOldOneStands)
{
    View view(QRectF(0, 0, 10, 10));
    QStringList ended;
    AnimationContext::runAnimationGroup(
        [&](AnimationContext& context) {
            context.setDuration(1.0);
            view.animator().setAlphaValue(0.0);
        },
        [&] { ended << QStringLiteral("fade out"); });
    Testing::advance(0.5);
    const double reached = view.alphaValue();
    ASSERT_NEAR(reached, 0.5, animationTickTolerance);

    AnimationContext::runAnimationGroup(
        [&](AnimationContext& context) {
            context.setDuration(1.0);
            view.animator().setAlphaValue(1.0);
        },
        [&] { ended << QStringLiteral("fade in"); });
    // The replaced animation has ended: its group completes now.
    EXPECT_EQ(ended, QStringList{QStringLiteral("fade out")});
    EXPECT_EQ(view.alphaValue(), reached);

    Testing::advance(0.5);
    EXPECT_NEAR(view.alphaValue(), reached + (1.0 - reached) * easedFraction(0.5), animationTickTolerance);
    Testing::advance(0.6);
    EXPECT_EQ(view.alphaValue(), 1.0);
    EXPECT_EQ(ended, (QStringList{QStringLiteral("fade out"), QStringLiteral("fade in")}));
}

TEST_F(ViewAnimationTimed, AGroupCompletesOnceAfterItsLongestAnimationIncludingNestedGroups)
{
    View short_(QRectF(0, 0, 10, 10)), long_(QRectF(0, 0, 10, 10));
    QStringList log;
    AnimationContext::beginGrouping();
    AnimationContext::currentContext().setDuration(0.5);
    AnimationContext::currentContext().setCompletionHandler([&] { log << QStringLiteral("outer"); });
    short_.animator().setAlphaValue(0.0);
    AnimationContext::runAnimationGroup(
        [&](AnimationContext& context) {
            context.setDuration(1.0);
            long_.animator().setAlphaValue(0.0);
        },
        [&] { log << QStringLiteral("inner"); });
    // The nested group's setting does not leak out.
    EXPECT_EQ(AnimationContext::currentContext().duration(), 0.5);
    AnimationContext::endGrouping();
    EXPECT_TRUE(log.isEmpty());

    Testing::advance(0.6);
    EXPECT_EQ(short_.alphaValue(), 0.0);
    EXPECT_TRUE(log.isEmpty());
    Testing::advance(0.5);
    EXPECT_EQ(log, (QStringList{QStringLiteral("inner"), QStringLiteral("outer")}));
    Testing::advance(1.0);
    EXPECT_EQ(log.size(), 2);

    // A group without animations completes as it ends.
    bool emptyDone = false;
    AnimationContext::runAnimationGroup([](AnimationContext&) {}, [&] { emptyDone = true; });
    EXPECT_TRUE(emptyDone);
}

TEST_F(ViewAnimationTimed, ADirectChangeOrTheViewsDeletionEndsTheAnimation)
{
    struct Case {
        const char* label;
        std::function<void(std::unique_ptr<View>&)> interrupt;
        double alphaAfter; // -1: the view is gone
    };
    const Case cases[] = {
        {"alpha set directly", [](std::unique_ptr<View>& v) { v->setAlphaValue(0.8); }, 0.8},
        {"view deleted", [](std::unique_ptr<View>& v) { v.reset(); }, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        auto view = std::make_unique<View>(QRectF(0, 0, 10, 10));
        bool done = false;
        AnimationContext::runAnimationGroup(
            [&](AnimationContext& context) {
                context.setDuration(1.0);
                view->animator().setAlphaValue(0.0);
                view->animator().setFrameOrigin(QPointF(50, 0));
            },
            [&] { done = true; });
        Testing::advance(0.3);
        c.interrupt(view);
        if (view) {
            EXPECT_FALSE(ViewAnimation::isAnimating(view.get(), ViewAnimation::Property::AlphaValue));
            // The origin was not changed directly: it goes on.
            EXPECT_TRUE(ViewAnimation::isAnimating(view.get(), ViewAnimation::Property::FrameOrigin));
        }
        Testing::advance(1.0);
        EXPECT_TRUE(done);
        EXPECT_EQ(ViewAnimation::runningCount(), 0);
        if (view) {
            EXPECT_EQ(view->alphaValue(), c.alphaAfter);
            EXPECT_EQ(view->frame().topLeft(), QPointF(50, 0));
        }
    }
}

TEST_F(ViewAnimationTimed, ImplicitAnimationAndFadingInANewSubview)
{
    View superview(QRectF(0, 0, 200, 200));
    View* moved = new View(QRectF(0, 0, 20, 20), &superview);
    auto* added = new View(QRectF(10, 10, 20, 20));
    added->setAlphaValue(0.9);
    AnimationContext::runAnimationGroup([&](AnimationContext& context) {
        context.setDuration(1.0);
        context.setAllowsImplicitAnimation(true);
        moved->setFrameOrigin(QPointF(100, 0));
        superview.animator().addSubview(added);
    });
    EXPECT_EQ(moved->frame().topLeft(), QPointF(0, 0));
    EXPECT_EQ(added->superview(), &superview);
    EXPECT_EQ(added->alphaValue(), 0.0);
    // Outside the group a direct set is direct again.
    moved->setAlphaValue(0.5);
    EXPECT_EQ(moved->alphaValue(), 0.5);

    Testing::advance(0.5);
    EXPECT_NEAR(moved->frame().x(), 100 * easedFraction(0.5), 100 * animationTickTolerance);
    EXPECT_NEAR(added->alphaValue(), 0.9 * easedFraction(0.5), animationTickTolerance);
    Testing::advance(0.6);
    EXPECT_EQ(moved->frame().topLeft(), QPointF(100, 0));
    EXPECT_EQ(added->alphaValue(), 0.9);
    // Outside any group the setting holds for the rest of the pass only.
    AnimationContext::currentContext().setAllowsImplicitAnimation(true);
    moved->setAlphaValue(0.0);
    EXPECT_EQ(moved->alphaValue(), 0.5);
    RunLoop::main().flushEndOfPass();
    moved->setAlphaValue(0.2);
    EXPECT_EQ(moved->alphaValue(), 0.2);
    EXPECT_FALSE(ViewAnimation::isAnimating(moved, ViewAnimation::Property::AlphaValue));
}

TEST(ViewAnimation, UnderTheTestSettingsEverythingEndsAtOnceAndHandlersAtTheGroupsEnd)
{
    ASSERT_TRUE(Layer::animationsCompleteImmediately());
    View view(QRectF(0, 0, 10, 10));
    bool done = false;
    AnimationContext::beginGrouping();
    AnimationContext::currentContext().setCompletionHandler([&] { done = true; });
    view.animator().setAlphaValue(0.25);
    view.animator().setFrame(QRectF(5, 5, 30, 30));
    EXPECT_EQ(view.alphaValue(), 0.25);
    EXPECT_EQ(view.frame(), QRectF(5, 5, 30, 30));
    EXPECT_FALSE(done);
    AnimationContext::endGrouping();
    EXPECT_TRUE(done);
    EXPECT_EQ(ViewAnimation::runningCount(), 0);

    // Outside any group the default duration applies and the pass's context completes at its end.
    EXPECT_EQ(AnimationContext::currentContext().duration(), 0.25);
    bool passDone = false;
    AnimationContext::currentContext().setCompletionHandler([&] { passDone = true; });
    view.animator().setAlphaValue(1.0);
    EXPECT_EQ(view.alphaValue(), 1.0);
    RunLoop::main().flushEndOfPass();
    EXPECT_TRUE(passDone);
}

namespace ViewAnimationTestFile {

// A container of 300 by 200 points holding [before, old, after]; the new
// view is given a frame of its own before it replaces old.
struct ReplaceFixture {
    ReplaceFixture(SubviewsTransition transition) : container(QRectF(0, 0, 300, 200))
    {
        container.setSubviewsTransition(transition);
        before = new View(QRectF(0, 0, 10, 10));
        old = new View(QRectF(0, 0, 300, 200));
        after = new View(QRectF(290, 190, 10, 10));
        container.addSubview(before);
        container.addSubview(old);
        container.addSubview(after);
        replacement = new View(QRectF(10, 20, 280, 160));
    }
    ~ReplaceFixture()
    {
        // Removed views belong to the test.
        if (!old->superview()) delete old;
        if (!replacement->superview()) delete replacement;
    }
    View container;
    View* before = nullptr;
    View* old = nullptr;
    View* after = nullptr;
    View* replacement = nullptr;
};

} // namespace ViewAnimationTestFile

// Under the tests' settings the replacement is immediate whatever the
// transition: the new view takes old's place in the order at its own frame,
// and old leaves with its frame unchanged.
TEST(ViewAnimation, ReplaceSubviewLeavesOnlyTheNewViewAtItsFrame)
{
    ASSERT_TRUE(Layer::animationsCompleteImmediately());
    for (const SubviewsTransition transition :
         {SubviewsTransition::PushFromLeft, SubviewsTransition::PushFromRight, SubviewsTransition::None}) {
        SCOPED_TRACE(int(transition));
        ReplaceFixture f(transition);
        f.container.animator().replaceSubview(f.old, f.replacement);
        EXPECT_EQ(f.container.subviews(), (QList<View*>{f.before, f.replacement, f.after}));
        EXPECT_EQ(f.replacement->frame(), QRectF(10, 20, 280, 160));
        EXPECT_EQ(f.old->superview(), nullptr);
        EXPECT_EQ(f.old->frame(), QRectF(0, 0, 300, 200));
        EXPECT_EQ(ViewAnimation::runningCount(), 0);
    }
}

// On the clock, a push slides the new view in from the side the transition
// names while old slides out the other way, one container width; at the end
// old is gone with its origin back and the new view is exactly at its frame.
TEST_F(ViewAnimationTimed, ReplaceSubviewPushesFromTheNamedSide)
{
    struct Case {
        SubviewsTransition transition;
        qreal sign;   // where the new view comes from: -1 the left, +1 the right
    };
    for (const Case& c : {Case{SubviewsTransition::PushFromLeft, -1}, Case{SubviewsTransition::PushFromRight, 1}}) {
        SCOPED_TRACE(int(c.transition));
        ReplaceFixture f(c.transition);
        bool completed = false;
        AnimationContext::runAnimationGroup(
            [&](AnimationContext& context) {
                context.setDuration(1.0);
                f.container.animator().replaceSubview(f.old, f.replacement);
            },
            [&] { completed = true; });
        // At the start the new view stands one width off to its side.
        EXPECT_EQ(f.replacement->frame(), QRectF(10 + c.sign * 300, 20, 280, 160));
        EXPECT_EQ(f.container.subviews(), (QList<View*>{f.before, f.old, f.replacement, f.after}));

        Testing::advance(0.5);
        const qreal moved = 300 * easedFraction(0.5);
        EXPECT_NEAR(f.replacement->frame().x(), 10 + c.sign * (300 - moved), 300 * animationTickTolerance);
        EXPECT_NEAR(f.old->frame().x(), -c.sign * moved, 300 * animationTickTolerance);
        EXPECT_EQ(f.replacement->frame().y(), 20);
        EXPECT_EQ(f.old->superview(), &f.container);
        EXPECT_FALSE(completed);

        Testing::advance(0.6);
        EXPECT_EQ(f.container.subviews(), (QList<View*>{f.before, f.replacement, f.after}));
        EXPECT_EQ(f.replacement->frame(), QRectF(10, 20, 280, 160));
        EXPECT_EQ(f.old->superview(), nullptr);
        EXPECT_EQ(f.old->frame(), QRectF(0, 0, 300, 200));
        EXPECT_TRUE(completed);
    }
}
